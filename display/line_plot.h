#pragma once

// The line plot: a quantity against a coordinate (a profile along x or y, a
// probe's history against Time) as a polyline, with both axes labelled and
// ticked, the title above and a dashed reference line (the free stream).
// Qt Gui only: drawn with QPainter into the caller's picture.
#include <QImage>
#include <QRect>
#include <QString>
#include <limits>
#include <vector>

namespace aerostep {

// Colours of the polyline (2 pixels wide) and of the dashed reference line.
inline constexpr QRgb kPlotLineColor = 0xff0000c0u;
inline constexpr QRgb kPlotReferenceColor = 0xffc00000u;
inline constexpr QRgb kPlotShadeColor = 0xffe8e8e8u;

// The points of one plot. A point whose s or v is not finite is not drawn
// and breaks the polyline there.
struct PlotSeries {
    std::vector<double> s, v;
    void Clear() { s.clear(), v.clear(); }
    void Add(double sk, double vk) { s.push_back(sk), v.push_back(vk); }
    void Break() { Add(0.0, std::numeric_limits<double>::quiet_NaN()); }
};

struct LinePlot {
    QString title;  // above the plot
    // The title kept right of the value label, and shortened with "…" where
    // it does not fit: for plots set side by side in one picture.
    bool fitTitle = false;
    QString axisLabel;   // at the end of the horizontal axis: "x", "y", "Time"
    QString valueLabel;  // at the top of the vertical axis: the quantity's symbol
    // The horizontal range; from >= to (or not finite) takes the range of the
    // series' finite points.
    double from = 0.0, to = 0.0;
    // The dashed line and its label; not finite: none.
    double reference = std::numeric_limits<double>::quiet_NaN();
    QString referenceLabel;
    // A span of the horizontal axis shaded grey, with its label (the step
    // across a profile); none unless shadeFrom < shadeTo.
    double shadeFrom = 0.0, shadeTo = 0.0;
    QString shadeLabel;
};

// Where a plot goes: the plotting area in pixels and the ranges it spans
// (s from sFrom at its left edge to sTo at its right, v from vFrom at its
// bottom to vTo at its top). The vertical range holds every finite value and
// the reference, widened by a twentieth on each side, or by 1 (or a
// twentieth of the value) when it is a single value.
struct PlotFrame {
    QRect area;
    double sFrom = 0.0, sTo = 1.0, vFrom = 0.0, vTo = 1.0;
    // The pixel of (s, v); values far outside are clamped.
    double X(double s) const;
    double Y(double v) const;
};
PlotFrame LayoutLinePlot(int W, int H, const LinePlot& plot, const PlotSeries& series);

// Tick values for [lo, hi]: multiples of 1, 2 or 5 times a power of ten,
// about `count` of them, inside the range. Empty for a range that is not
// finite or not increasing.
std::vector<double> PlotTicks(double lo, double hi, int count);

// Fills the W x H area at the top-left corner of `picture` with white and
// draws the plot into it. A series of many points is drawn column by column
// of pixels (the lowest and highest value of each), so the cost grows with
// the points only linearly. Returns the frame drawn. A null picture or an
// empty area draws nothing.
PlotFrame DrawLinePlot(QImage& picture, int W, int H, const LinePlot& plot,
                       const PlotSeries& series);

}  // namespace aerostep
