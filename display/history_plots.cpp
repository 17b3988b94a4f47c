/*
 * Turns the rows of a run's history into a grid of small line plots, two across, and paints them
 * into one picture. For each pane one quantity is pulled out of the rows into a series, paired
 * with its titles, drawn into an image of its own and copied into place. The series buffer is
 * shared by the panes, so each must be drawn before the next is filled.
 */
#include "display/history_plots.h"

#include <QPainter>
#include <cmath>

#include "display/raster.h"

namespace aerostep {

void RunHistorySeries(const std::vector<HistoryRow>& rows, HistoryValue value, PlotSeries& out) {
    out.Clear();
    for (const HistoryRow& r : rows) {
        double v = 0.0;
        switch (value) {
            case HistoryValue::ResidualL1:
                // Zero, negative and NaN residuals have no usable logarithm and enter the series
                // as NaN, so the row keeps its Jt; 0.001 gives -3.
                v = r.residualL1 > 0 ? std::log10(r.residualL1) : NAN;
                break;
            case HistoryValue::ResidualMax:
                v = r.residualMax > 0 ? std::log10(r.residualMax) : NAN;
                break;
            case HistoryValue::Mass:
                v = r.mass;
                break;
            case HistoryValue::Energy:
                v = r.energy;
                break;
        }
        out.Add(r.Jt, v);
    }
}

// The "lg" in the residual titles must match the log10 taken in RunHistorySeries.
LinePlot RunHistoryPlot(HistoryValue value) {
    LinePlot p;
    p.axisLabel = QStringLiteral("Jt");
    p.fitTitle = true;
    switch (value) {
        case HistoryValue::ResidualL1:
            p.title = QString::fromUtf8("Средняя |ΔR|/dt, lg");
            p.valueLabel = QStringLiteral("lg");
            break;
        case HistoryValue::ResidualMax:
            p.title = QString::fromUtf8("Наибольшая |ΔR|/dt, lg");
            p.valueLabel = QStringLiteral("lg");
            break;
        case HistoryValue::Mass:
            p.title = QString::fromUtf8("Масса газа в канале");
            p.valueLabel = QStringLiteral("m");
            break;
        case HistoryValue::Energy:
            p.title = QString::fromUtf8("Полная энергия газа");
            p.valueLabel = QStringLiteral("E");
            break;
    }
    return p;
}

void DrawRunHistory(QImage& picture, int W, int H, const std::vector<HistoryRow>& rows,
                    PlotSeries& scratch) {
    if (picture.isNull() || W <= 0 || H <= 0) return;
    const int halfW = W / 2, halfH = H / 2;
    QPainter painter(&picture);
    painter.fillRect(0, 0, W, H, Qt::white);
    for (int k = 0; k < kHistoryPlots; ++k) {
        const int x = (k % 2) * halfW, y = (k / 2) * halfH;
        // The right column and bottom row take the odd pixel: W = 101 gives widths 50 and 51.
        const int w = k % 2 ? W - halfW : halfW, h = k / 2 ? H - halfH : halfH;
        if (w <= 0 || h <= 0) continue;
        // At the picture's pixel density, so that it is painted pixel for pixel.
        const qreal ratio = picture.devicePixelRatio();
        // Rounded up so that a fractional ratio loses no edge: 51 at 1.5 gives 77 pixels.
        QImage pane(raster::ClampTrunc(std::ceil(w * ratio)),
                    raster::ClampTrunc(std::ceil(h * ratio)), QImage::Format_RGB32);
        pane.setDevicePixelRatio(ratio);
        // The pane number is the enumerator's value, so reordering HistoryValue moves the plots.
        const auto value = static_cast<HistoryValue>(k);
        RunHistorySeries(rows, value, scratch);
        DrawLinePlot(pane, w, h, RunHistoryPlot(value), scratch);
        painter.drawImage(x, y, pane);
    }
}

QSize RunHistoryPicture::Draw(QImage& picture, int W, int H, const DisplayData&) {
    // Held through the drawing too, because m_copy and m_series are reused by every call.
    std::lock_guard lock(m_mutex);
    m_history.Read(m_copy);
    DrawRunHistory(picture, W, H, m_copy.rows, m_series);
    return {W, H};
}

}  // namespace aerostep
