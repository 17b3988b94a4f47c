/*
 * Draws the panes of a comparison between schemes: one scheme's field, the difference of two, and
 * the profiles of all in one plot. TakeSnapshot has to run first; the drawing functions then read
 * the schemes' data from the snapshot and not from the Comparison. Scheme and difference panes are
 * built alike, the body through DrawBelowTitle and then the title strip above it. The profile pane
 * lets DrawLinePlot lay out the axes and adds the schemes' lines and a legend through the returned
 * frame.
 */
#include "display/comparison_panes.h"

#include <QPainter>
#include <QString>
#include <cmath>

#include "display/instrument_plots.h"
#include "display/isoline_map.h"
#include "display/line_plot.h"
#include "display/raster.h"

namespace aerostep {

namespace {

// The title strip's height in a picture of k picture pixels per window pixel.
int TitleHeight(double k) {
    // The strip, the height left for the body and the body's offset all use this one rounded
    // value, so they meet without a gap or an overlap.
    return raster::Scaled(kComparePaneTitle, k);
}

// Must follow DrawBelowTitle, which may replace the picture and paints it white throughout.
void DrawTitle(QImage& picture, int W, const QString& title, double k) {
    QPainter p(&picture);
    p.setFont(raster::ScaledFont(k));
    p.fillRect(0, 0, W, TitleHeight(k), Qt::white);
    p.setPen(Qt::black);
    p.drawText(QRect(raster::Scaled(6, k), 0, W - raster::Scaled(12, k), TitleHeight(k)),
               Qt::AlignVCenter | Qt::AlignLeft, title);
}

// The picture below the title strip, drawn by draw(pane, w, h).
template <class Draw>
void DrawBelowTitle(QImage& picture, int W, int H, double k, Draw&& draw) {
    // A picture that is already large enough is reused, so it can be larger than W x H. The lower
    // bound of 1 avoids a null image, on which nothing can be painted.
    if (picture.width() < W || picture.height() < H || picture.format() != QImage::Format_RGB32)
        picture = QImage(std::max(W, 1), std::max(H, 1), QImage::Format_RGB32);
    picture.fill(Qt::white);
    const int h = H - TitleHeight(k);
    // No room for a body: the picture stays white, and the caller still draws its title.
    if (W <= 0 || h <= 0) return;
    // The body gets an image of its own, so that `draw` can count from (0, 0) and cannot paint
    // over the title strip.
    QImage pane(W, h, QImage::Format_RGB32);
    pane.fill(Qt::white);
    draw(pane, W, h);
    // The temporary painter ends with this statement; DrawTitle can then open its own, as an image
    // takes one active painter at a time.
    QPainter(&picture).drawImage(0, TitleHeight(k), pane);
}

}  // namespace

// The count must not exceed kMaxCompared, the size of the pointer array.
void TakeSnapshot(const Comparison& c, ComparisonSnapshot& out) {
    out.count = c.Count();
    DisplayData* data[kMaxCompared] = {};
    for (int k = 0; k < out.count; ++k) {
        // Display data is allocated the first time a slot is used and overwritten afterwards.
        // Slots past `count` may still hold an earlier snapshot, so readers must check `count`.
        if (!out.data[k]) out.data[k] = std::make_unique<DisplayData>();
        const FlowState& s = c.State(k);
        CalcDisplayData(s, *out.data[k]);
        data[k] = out.data[k].get();
        out.method[k] = c.Method(k);
        out.Jt[k] = s.Jt;
        out.OutIndex[k] = s.OutIndex;
        out.Time[k] = s.Time;
        out.failed[k] = c.Failed(k);
    }
    // Needs the display data of all schemes, hence after the loop.
    ShareRanges(data, out.count);
}

void DrawSchemePane(QImage& picture, const ComparisonSnapshot& s, int k, ViewKind kind, int Jg,
                    int W, int H, const ColorScale& scale, NodePlane& nodes, double pixelRatio) {
    // An index outside the snapshot leaves the picture as it was.
    if (k < 0 || k >= s.count) return;
    DrawBelowTitle(picture, W, H, pixelRatio, [&](QImage& pane, int w, int h) {
        const DisplayData& d = *s.data[k];
        if (kind == Surface) {
            // A local copy: the centre and pixel ratio set below do not reach the shared settings.
            ViewSettings view = SharedViewSettings().Load();
            // A pane is wider than high: the surface in its middle.
            view.centre = QPoint(w / 2, h / 2);
            view.pixelRatio = pixelRatio;
            DrawSurface(pane, w, h, Jg, Surface, 0, view, d, scale, nodes);
        } else if (IsolineMapLayout(w, h, d.grid, pixelRatio).s > 0) {
            DrawIsolineRows(raster::Canvas(pane, w, h), w, h, Jg, d, scale, pixelRatio);
            FinishIsolineMap(pane, w, h, Jg, d, pixelRatio);
        }
    });
    DrawTitle(picture, W,
              QString::fromUtf8(MethodName(s.method[k])) +
                  QString("   Jt=%1   Time=%2").arg(s.Jt[k]).arg(s.Time[k], 0, 'g', 6) +
                  (s.failed[k] ? QString::fromUtf8("   (ошибка)") : QString()),
              pixelRatio);
}

void DrawDifferencePane(QImage& picture, const ComparisonSnapshot& s, int a, int b, int Jg, int W,
                        int H, DifferenceField& scratch, double pixelRatio) {
    // Tested before anything is written, so a bad index leaves both `scratch` and the picture
    // unchanged.
    if (a < 0 || b < 0 || a >= s.count || b >= s.count) return;
    CalcDifference(*s.data[a], *s.data[b], Jg, scratch);
    DrawBelowTitle(picture, W, H, pixelRatio, [&](QImage& pane, int w, int h) {
        DrawDifferenceMap(pane, w, h, scratch, pixelRatio);
    });
    DrawTitle(picture, W,
              QString::fromUtf8("%1: %2 − %3")
                  .arg(QString::fromUtf8(QuantitySymbol(Jg)))
                  .arg(QString::fromUtf8(MethodName(s.method[a])))
                  .arg(QString::fromUtf8(MethodName(s.method[b]))),
              pixelRatio);
}

// Lines and legend both take their colour from here, which keeps them matched.
QRgb SchemeLineColor(int method) {
    switch (method) {
        case Godunov:
            return kPlotLineColor;  // the plots' own blue
        case Harten:
            return qRgb(0, 140, 0);
        default:
            return qRgb(230, 120, 0);
    }
}

void DrawProfilesPane(QImage& picture, const ComparisonSnapshot& s, LineAxis axis, double at,
                      int Jg, const QString& quantityTitle, int W, int H) {
    if (s.count <= 0 || W <= 0 || H <= 0) return;
    // W x H logical pixels: the picture's ratio times as many of its own each way.
    const qreal ratio = picture.devicePixelRatio();
    // Rounded up so that a fractional ratio loses no edge: W = 333 at ratio 1.5 is 499.5, so 500
    // pixels.
    const int w = raster::ClampTrunc(std::ceil(W * ratio)),
              h = raster::ClampTrunc(std::ceil(H * ratio));
    // A new QImage starts with ratio 1, so the ratio read above is set again; without it the
    // logical coordinates below would cover just part of the picture.
    if (picture.width() < w || picture.height() < h || picture.format() != QImage::Format_RGB32) {
        picture = QImage(w, h, QImage::Format_RGB32);
        picture.setDevicePixelRatio(ratio);
    }
    std::array<Profile, kMaxCompared> profiles;
    std::array<PlotSeries, kMaxCompared> series;
    // The plot's ranges from the lowest and the highest point of all
    // schemes, kept apart by a break, so that only the schemes' own lines
    // are drawn; both lie on those lines.
    PlotSeries range;
    double lo = 0, hi = 0, sLo = 0, sHi = 0;
    // Lets the first finite point set both ends. Otherwise the starting zeros would count as data:
    // values 2, 5, 3 would give the range 0 to 5 instead of 2 to 5.
    bool any = false;
    for (int k = 0; k < s.count; ++k) {
        ExtractProfileAt(*s.data[k], axis, at, profiles[k]);
        ProfileSeries(profiles[k], Jg, series[k]);
        for (std::size_t i = 0; i < series[k].s.size(); ++i) {
            const double v = series[k].v[i];
            if (!std::isfinite(v) || !std::isfinite(series[k].s[i])) continue;
            if (!any || v < lo) lo = v, sLo = series[k].s[i];
            if (!any || v > hi) hi = v, sHi = series[k].s[i];
            any = true;
        }
    }
    // Without a finite point the range series stays empty.
    if (any) {
        range.Add(sLo, lo);
        range.Break();
        range.Add(sHi, hi);
    }
    // Taken from the first scheme, which exists because an empty snapshot returned above; the test
    // on Jg keeps the index inside the array.
    const double freeStream = Jg >= 0 && Jg < kQuantityCount ? s.data[0]->freeStream[Jg] : 0.0;
    const PlotFrame frame =
        DrawLinePlot(picture, W, H, ProfilePlot(profiles[0], Jg, quantityTitle, freeStream), range);
    // Each scheme's line in its own colour; a point that is not finite, or a
    // gap between nodes (the series' breaks), interrupts it.
    QPainter p(&picture);
    // One pixel wider than the plot area, so that a line of width 2 running along the border is
    // not cut.
    p.setClipRect(frame.area.adjusted(-1, -1, 1, 1));
    for (int k = 0; k < s.count; ++k) {
        p.setPen(QPen(QColor::fromRgb(SchemeLineColor(s.method[k])), 2));
        const PlotSeries& line = series[k];
        // A segment needs two finite ends: with a break at the third of five points, 1-2 and 4-5
        // are drawn and the two segments between are skipped. A series of fewer than two points
        // draws nothing.
        for (std::size_t i = 1; i < line.s.size(); ++i) {
            const double s0 = line.s[i - 1], v0 = line.v[i - 1], s1 = line.s[i], v1 = line.v[i];
            if (!std::isfinite(s0) || !std::isfinite(v0) || !std::isfinite(s1) ||
                !std::isfinite(v1))
                continue;
            p.drawLine(QPointF(frame.X(s0), frame.Y(v0)), QPointF(frame.X(s1), frame.Y(v1)));
        }
    }
    // The legend: a short line and the scheme's name, one row each.
    p.setClipping(false);
    // Hung from the top right corner of the plot area, with rows 18 pixels apart: the third starts
    // 44 below the top.
    const int x = frame.area.right() - 190, y0 = frame.area.top() + 8;
    for (int k = 0; k < s.count; ++k) {
        const int y = y0 + 18 * k;
        // The white ground hides curves that pass behind the row, so the legend has to come after
        // the lines.
        p.fillRect(x - 4, y - 2, 194, 18, Qt::white);
        p.setPen(QPen(QColor::fromRgb(SchemeLineColor(s.method[k])), 2));
        p.drawLine(x, y + 7, x + 24, y + 7);
        p.setPen(Qt::black);
        p.drawText(QRect(x + 30, y - 2, 160, 18), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromUtf8(MethodName(s.method[k])));
    }
}

}  // namespace aerostep
