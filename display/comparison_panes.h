#pragma once

// The panes of a comparison of schemes: one instant of every solver as
// display data on one colour scale (the range over all schemes), and the
// pictures of a scheme's pane (titled with the scheme, Jt and Time) and of the
// difference pane (scheme A minus scheme B).
#include <QImage>
#include <array>
#include <memory>

#include "display/color_scale.h"
#include "display/difference_map.h"
#include "display/profiles.h"
#include "display/quantities.h"
#include "display/surface.h"
#include "display/view_settings.h"
#include "solver/comparison.h"

namespace aerostep {

// Height of the title strip above the picture of a pane, in window pixels.
inline constexpr int kComparePaneTitle = 22;

struct ComparisonSnapshot {
    int count = 0;
    // Each scheme's display data with the ranges and levels shared by all.
    std::array<std::unique_ptr<DisplayData>, kMaxCompared> data;
    std::array<int, kMaxCompared> method{}, Jt{}, OutIndex{};
    std::array<double, kMaxCompared> Time{};
    std::array<bool, kMaxCompared> failed{};
};

// Fills `out` from the comparison's states; call it while they hold still
// (ComparisonLink::UpdateAllPictures). Reuses the display data it holds.
void TakeSnapshot(const Comparison& c, ComparisonSnapshot& out);

// Draws scheme k's pane, W x H, title strip included: isolines or a surface
// of quantity Jg with the default view settings. pixelRatio: picture pixels
// per window pixel; the title strip, the texts and the layout's distances
// grow by it, so that a pane is drawn in the device pixels of a
// high-density screen.
void DrawSchemePane(QImage& picture, const ComparisonSnapshot& s, int k, ViewKind kind, int Jg,
                    int W, int H, const ColorScale& scale, NodePlane& nodes,
                    double pixelRatio = 1.0);

// Draws the difference pane of schemes a minus b of quantity Jg, W x H, title
// strip included, at pixelRatio as DrawSchemePane; `scratch` receives the
// difference.
void DrawDifferencePane(QImage& picture, const ComparisonSnapshot& s, int a, int b, int Jg, int W,
                        int H, DifferenceField& scratch, double pixelRatio = 1.0);

// The colour of a scheme's line in a profile plot of the comparison.
QRgb SchemeLineColor(int method);

// One plot of quantity Jg along the line of cells through `axis` = `at`
// (display/profiles.h), a line per scheme in its own colour, the schemes
// named in a legend at the plot's top right, the free stream dashed; W x H
// at the top-left corner of `picture`. The vertical range holds every
// scheme's values. A picture that carries a device pixel ratio is drawn in
// its logical pixels (W x H of them), sharp at that ratio.
void DrawProfilesPane(QImage& picture, const ComparisonSnapshot& s, LineAxis axis, double at,
                      int Jg, const QString& quantityTitle, int W, int H);

}  // namespace aerostep
