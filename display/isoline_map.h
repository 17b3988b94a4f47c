#pragma once

// The isoline map: every grid quad filled with its band colour, the 16
// isolines as black pixels, the colour legend and the min/max texts.
#include <QImage>
#include <vector>

#include "display/color_scale.h"
#include "display/quantities.h"
#include "display/raster.h"

namespace aerostep {

// Draws the map of quantity Jg into the W x H area at the top-left corner of
// `picture` (the map rests on row H). The caller has filled that area with
// the window background. A null picture draws nothing. The picture should be
// QImage::Format_RGB32 (or ARGB32_Premultiplied); any other format is
// converted once. Call it with the display lock held.
void DrawIsolineMap(QImage& picture, int W, int H, int Jg, const DisplayData& d,
                    const ColorScale& scale);

// DrawIsolineMap in two parts, for a map drawn in bands of rows on several
// threads at once with the pixels of one drawing: DrawIsolineRows draws the
// quads and the legend within one band (Rows of raster::Canvas(picture, W,
// H), made on one thread), FinishIsolineMap the texts once every band is
// drawn.
// pixelRatio: picture pixels per window pixel (see IsolineMapLayout).
void DrawIsolineRows(const raster::Canvas& band, int W, int H, int Jg, const DisplayData& d,
                     const ColorScale& scale, double pixelRatio = 1.0);
void FinishIsolineMap(QImage& picture, int W, int H, int Jg, const DisplayData& d,
                      double pixelRatio = 1.0);

// Cuts rows 0 .. H - 1 of a W x H map into `count` bands (at least one) of
// about equal rows of quads; band k is rows cuts[k] <= y < cuts[k + 1].
std::vector<int> IsolineBandCuts(int W, int H, const DisplayData& d, int count);

// Draws one quad: x0 < x1, y0 < y1 are its map coordinates in pixels (y up
// from row H), f00..f11 the values at (x0, y0), (x1, y0), (x0, y1), (x1, y1).
// Fills its band colour, then sets the pixels where the levels cross the
// bilinear interpolant along each pixel row and column. Pixels outside the
// W x H area are left alone.
// Where DrawIsolineMap puts things in a W x H picture. Node (i, j), the
// centre of cell (i, j) of the whole array, ghosts included, sits at map point
// (s i, s j) with y up from row H: the map fills the width or the height,
// whichever gives the smaller spacing s. The legend's LevelCount square boxes
// of `box` pixels stand on the bottom edge from column legendX (none when box
// <= 0). The min/max texts start at (W - 120, H - 40) and (W - 120, H - 20)
// where those places hold no flow; else they stand smaller, with fewer
// digits, below the step's top (always within that corner), or are left out
// when even that does not fit. In a picture of pixelRatio picture pixels per
// window pixel, those distances from the edges (120, 40, 20 and the legend's
// 10) and the texts' font grow by that ratio.
struct IsolineLayout {
    double s = 0.0;  // pixels per grid spacing; 0 when nothing is drawn
    int legendX = 0;
    int box = 0;
};
IsolineLayout IsolineMapLayout(int W, int H, const DisplayGrid& g, double pixelRatio = 1.0);

// The stride of the node lattice (node_lattice.h) a W x H map of grid g is
// drawn from: 1 (every node) for a grid of no more quads than the dialog's
// largest, or when its quads are at least about kMapQuadPixels pixels wide;
// else the least stride that makes the drawn quads about that wide.
inline constexpr double kMapQuadPixels = 4.5;
int IsolineMapStride(int W, int H, const DisplayGrid& g);

// A flow cell under the pointer: its indices, the physical coordinates of its
// centre and the value of the quantity there.
struct MapPoint {
    int i = 0, j = 0;
    double x = 0.0, y = 0.0;
    double value = 0.0;
};

// The cell whose node lies nearest the centre of pixel (px, py) of a W x H
// picture that DrawIsolineMap drew of quantity Jg from `d`. False when the
// pixel lies outside the picture or on the legend or the texts, or the
// nearest node is a ghost cell or one of the step's cells (the map shows no
// flow there). The centre of cell (i, j) is at ((i - 1.5) Lx / Nx,
// (j - 1.5) Ly / Ny).
bool IsolinePointAt(int W, int H, int Jg, const DisplayData& d, int px, int py, MapPoint& out,
                    double pixelRatio = 1.0);

void DrawIsolineCell(QImage& picture, int W, int H, double x0, double x1, double y0, double y1,
                     double f00, double f10, double f01, double f11, int Jg,
                     const LevelTable& levels, const ColorScale& scale);

}  // namespace aerostep
