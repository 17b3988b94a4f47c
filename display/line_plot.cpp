#include "display/line_plot.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

#include "display/format_g.h"

namespace aerostep {

namespace {

// Margins of the plotting area: tick values on the left, tick values and the
// axis name below, the title above.
constexpr int kLeft = 72, kRight = 18, kTop = 30, kBottom = 40;
// Pixel coordinates are kept within this, far outside any picture.
constexpr double kPixelLimit = 1e6;

constexpr QRgb kAxisColor = 0xff000000u;
constexpr QRgb kGridColor = 0xffdcdcdcu;

double ClampPixel(double p) {
    return p > kPixelLimit ? kPixelLimit : (p < -kPixelLimit ? -kPixelLimit : p);
}

// [lo, hi] widened as the frame's comment says; (lo, hi) = (inf, -inf) for
// no values gives [0, 1].
void Widen(double& lo, double& hi) {
    if (!(lo <= hi)) {
        lo = 0.0, hi = 1.0;
        return;
    }
    const double span = hi - lo;
    if (span == 0) {
        const double d = lo == 0 ? 1.0 : std::fabs(lo) / 20;
        lo -= d, hi += d;
    } else if (std::isfinite(span)) {
        lo -= span / 20, hi += span / 20;
    }
}

bool HaveFonts() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

QString Number(double v) {
    char text[48];
    FormatG(v, text, sizeof text);
    return QString::fromLatin1(text);
}

}  // namespace

double PlotFrame::X(double s) const {
    const double t = (s - sFrom) / (sTo - sFrom);
    return ClampPixel(area.left() + t * (area.width() - 1));
}

double PlotFrame::Y(double v) const {
    const double t = (v - vFrom) / (vTo - vFrom);
    return ClampPixel(area.bottom() - t * (area.height() - 1));
}

PlotFrame LayoutLinePlot(int W, int H, const LinePlot& plot, const PlotSeries& series) {
    PlotFrame f;
    f.area = QRect(kLeft, kTop, std::max(0, W - kLeft - kRight), std::max(0, H - kTop - kBottom));
    constexpr double inf = std::numeric_limits<double>::infinity();
    double sLo = inf, sHi = -inf, vLo = inf, vHi = -inf;
    const std::size_t n = std::min(series.s.size(), series.v.size());
    for (std::size_t k = 0; k < n; ++k) {
        const double s = series.s[k], v = series.v[k];
        if (!std::isfinite(s) || !std::isfinite(v)) continue;
        sLo = std::min(sLo, s), sHi = std::max(sHi, s);
        vLo = std::min(vLo, v), vHi = std::max(vHi, v);
    }
    if (std::isfinite(plot.reference))
        vLo = std::min(vLo, plot.reference), vHi = std::max(vHi, plot.reference);
    if (std::isfinite(plot.from) && std::isfinite(plot.to) && plot.from < plot.to) {
        sLo = plot.from, sHi = plot.to;
    } else if (sLo == sHi) {
        Widen(sLo, sHi);
    } else if (!(sLo <= sHi)) {
        sLo = 0.0, sHi = 1.0;
    }
    Widen(vLo, vHi);
    f.sFrom = sLo, f.sTo = sHi, f.vFrom = vLo, f.vTo = vHi;
    return f;
}

std::vector<double> PlotTicks(double lo, double hi, int count) {
    std::vector<double> ticks;
    const double span = hi - lo;
    if (!(span > 0) || !std::isfinite(span) || count < 1) return ticks;
    const double raw = span / count;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double r = raw / magnitude;
    const double step = (r < 1.5 ? 1.0 : r < 3.0 ? 2.0 : r < 7.0 ? 5.0 : 10.0) * magnitude;
    const double first = std::ceil(lo / step), last = std::floor(hi / step);
    if (!(first <= last) || last - first > 4.0 * count + 4) return ticks;
    // A span of a few rounding steps of its values (a uniform flow up to
    // rounding) has ticks numbered beyond 2^52, where k += 1 stops counting.
    constexpr double kExact = 4503599627370496.0;  // 2^52
    if (!(std::fabs(first) < kExact && std::fabs(last) < kExact)) return ticks;
    for (double k = first; k <= last; k += 1.0) {
        const double v = k * step;
        // A tick that lands a rounding away from zero is zero.
        ticks.push_back(std::fabs(v) < step * 1e-9 ? 0.0 : v);
    }
    return ticks;
}

PlotFrame DrawLinePlot(QImage& picture, int W, int H, const LinePlot& plot,
                       const PlotSeries& series) {
    const PlotFrame f = LayoutLinePlot(W, H, plot, series);
    if (picture.isNull() || W <= 0 || H <= 0) return f;
    QPainter p(&picture);
    p.setClipRect(QRect(0, 0, W, H));
    p.fillRect(QRect(0, 0, W, H), Qt::white);
    const bool fonts = HaveFonts();
    const QRect& a = f.area;
    if (fonts && !plot.title.isEmpty() && plot.fitTitle) {
        const QFontMetrics fm = p.fontMetrics();
        const int left = plot.valueLabel.isEmpty() ? 4 : 12 + fm.horizontalAdvance(plot.valueLabel);
        const QRect room(left, 0, W - 4 - left, kTop - 4);
        if (room.width() > 0)
            p.drawText(room, Qt::AlignHCenter | Qt::AlignBottom,
                       fm.elidedText(plot.title, Qt::ElideRight, room.width()));
    } else if (fonts && !plot.title.isEmpty()) {
        p.drawText(QRect(0, 0, W, kTop - 4), Qt::AlignHCenter | Qt::AlignBottom, plot.title);
    }
    if (a.width() < 2 || a.height() < 2) return f;

    // The shaded span, under everything else.
    if (plot.shadeFrom < plot.shadeTo) {
        const double x0 = std::max<double>(a.left(), f.X(plot.shadeFrom));
        const double x1 = std::min<double>(a.right() + 1, f.X(plot.shadeTo));
        if (x0 < x1) {
            const QRectF band(x0, a.top(), x1 - x0, a.height());
            p.fillRect(band, QColor::fromRgb(kPlotShadeColor));
            if (fonts && !plot.shadeLabel.isEmpty()) {
                p.setPen(Qt::gray);
                p.drawText(band.adjusted(2, 0, -2, -4), Qt::AlignHCenter | Qt::AlignBottom,
                           plot.shadeLabel);
            }
        }
    }

    // Grid lines and ticks with their values.
    const std::vector<double> sTicks = PlotTicks(f.sFrom, f.sTo, std::max(2, a.width() / 90));
    const std::vector<double> vTicks = PlotTicks(f.vFrom, f.vTo, std::max(2, a.height() / 50));
    p.setPen(QColor::fromRgb(kGridColor));
    for (double s : sTicks) p.drawLine(QPointF(f.X(s), a.top()), QPointF(f.X(s), a.bottom()));
    for (double v : vTicks) p.drawLine(QPointF(a.left(), f.Y(v)), QPointF(a.right(), f.Y(v)));
    p.setPen(QColor::fromRgb(kAxisColor));
    p.drawRect(a.adjusted(0, 0, -1, -1));
    const int fh = fonts ? p.fontMetrics().height() : 0;
    for (double s : sTicks) {
        const double x = f.X(s);
        p.drawLine(QPointF(x, a.bottom()), QPointF(x, a.bottom() + 4));
        if (fonts)
            p.drawText(QRectF(x - 40, a.bottom() + 5, 80, fh), Qt::AlignHCenter | Qt::AlignTop,
                       Number(s));
    }
    for (double v : vTicks) {
        const double y = f.Y(v);
        p.drawLine(QPointF(a.left() - 4, y), QPointF(a.left(), y));
        if (fonts)
            p.drawText(QRectF(0, y - fh / 2.0, a.left() - 6, fh), Qt::AlignRight | Qt::AlignVCenter,
                       Number(v));
    }
    if (fonts) {
        p.drawText(QRect(a.left(), a.bottom() + 5 + fh, a.width(), fh), Qt::AlignRight,
                   plot.axisLabel);
        p.drawText(QRect(4, 2, kLeft - 8, kTop - 4), Qt::AlignLeft | Qt::AlignBottom,
                   plot.valueLabel);
    }

    p.setClipRect(a);
    if (std::isfinite(plot.reference)) {
        QPen dashed(QColor::fromRgb(kPlotReferenceColor));
        dashed.setStyle(Qt::DashLine);
        p.setPen(dashed);
        const double y = f.Y(plot.reference);
        p.drawLine(QPointF(a.left(), y), QPointF(a.right(), y));
        // The label above the line, or below it where the top is near.
        const double labelTop = y - fh - 1 < a.top() ? y + 2 : y - fh - 1;
        if (fonts && !plot.referenceLabel.isEmpty())
            p.drawText(QRectF(a.left(), labelTop, a.width() - 4, fh),
                       Qt::AlignRight | Qt::AlignVCenter, plot.referenceLabel);
    }

    // The polyline, one piece between two breaks. With more points than
    // twice the pixel columns, each column keeps its first, lowest, highest
    // and last point: the piece keeps its extent in every column and the
    // joins between columns.
    const std::size_t n = std::min(series.s.size(), series.v.size());
    const bool thin = n > 2 * static_cast<std::size_t>(a.width());
    // One-pixel lines (a wide pen would stroke a zigzag as one polygon,
    // slowly); a piece of few points is drawn once more one pixel right and
    // once one pixel down, two pixels wide at every slope. Dense columns are
    // a solid band anyway. On a picture of a device pixel ratio k the lines
    // are one device pixel wide, and the copies move by each device pixel up
    // to two window pixels.
    p.setPen(QPen(QColor::fromRgb(kPlotLineColor), 0));
    const double k = picture.devicePixelRatio() > 0 ? picture.devicePixelRatio() : 1.0;
    const int shifts = std::max(1, static_cast<int>(std::ceil(2 * k)) - 1);
    QPolygonF piece;
    piece.reserve(static_cast<qsizetype>(thin ? 4 * a.width() + 8 : n));
    const auto flush = [&] {
        const int copies = thin ? 1 : 1 + 2 * shifts;
        for (int c = 0; c < copies; ++c) {
            const double by = ((c - 1) % shifts + 1) / k;
            const QPointF shift(c >= 1 && c <= shifts ? by : 0.0, c > shifts ? by : 0.0);
            if (c > 0) p.translate(shift);
            if (piece.size() == 1)
                p.drawPoint(piece[0]);
            else if (piece.size() > 1)
                p.drawPolyline(piece);
            if (c > 0) p.translate(-shift);
        }
        piece.clear();
    };
    bool open = false;  // a column is being gathered
    double column = 0, first = 0, low = 0, high = 0, last = 0;
    const auto closeColumn = [&] {
        if (!open) return;
        piece << QPointF(column, first);
        if (low != first) piece << QPointF(column, low);
        if (high != low) piece << QPointF(column, high);
        if (last != high) piece << QPointF(column, last);
        open = false;
    };
    for (std::size_t k = 0; k < n; ++k) {
        const double s = series.s[k], v = series.v[k];
        if (!std::isfinite(s) || !std::isfinite(v)) {
            closeColumn();
            flush();
            continue;
        }
        const double x = f.X(s), y = f.Y(v);
        if (!thin) {
            piece << QPointF(x, y);
            continue;
        }
        const double c = std::floor(x);
        if (open && c == column) {
            low = std::max(low, y), high = std::min(high, y), last = y;  // pixels grow downward
        } else {
            closeColumn();
            open = true, column = c, first = low = high = last = y;
        }
    }
    closeColumn();
    flush();
    return f;
}

}  // namespace aerostep
