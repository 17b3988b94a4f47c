#pragma once

// The arithmetic of the Window menu's arrangements: where n windows go in an
// area, independent of any widget.
#include <QRect>
#include <QSize>
#include <vector>

namespace aerostep {

enum class TileOrientation { Horizontal, Vertical };

// Rectangles of n tiled windows in `area`, in list order. With r the integer
// square root of n and c = n / r, vertical tiling makes c columns of r
// windows and horizontal tiling r columns of c windows; the windows fill the
// columns from the left, each column from the top, and the last column takes
// all the windows left over and shares the height among them. Columns and
// rows divide the area exactly (their edges are rounded down), so the
// rectangles cover it without gaps or overlaps.
std::vector<QRect> TileLayout(int n, const QRect& area, TileOrientation orientation);

// Rectangles of n cascaded windows in `area`, in list order (the last one is
// meant to be in front). All have the same size, two thirds of the area's
// width and height but at least `minimum`, and never more than the area.
// Each is offset from the one before by `step` down and to the right; a
// window that would leave the area starts again at its top left corner.
std::vector<QRect> CascadeLayout(int n, const QRect& area, int step, const QSize& minimum);

// The place of a new window of `size` (cut to the area) in `area`, beside
// the windows already there (`taken`, the last one opened last). The places
// tried are `preferred` and those that touch the area's edges or the taken
// windows' edges, all kept inside the area. The one chosen covers the least
// of the taken windows; among equals, the least of the last one (a new
// window never hides the one opened just before it when another place
// does not), then the one nearest `preferred`.
QRect FreePlace(const QSize& size, const QRect& area, const std::vector<QRect>& taken,
                const QPoint& preferred);

}  // namespace aerostep
