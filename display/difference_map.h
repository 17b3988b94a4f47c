#pragma once

// The difference picture of two schemes: scheme A minus scheme B of one
// quantity, every grid quad filled with a diverging colour centred on zero
// (blue below, white at zero, red above), scaled by the largest |A - B|, with
// its own legend and the min/max texts.
#include <QImage>
#include <array>

#include "display/quantities.h"

namespace aerostep {

// A - B of one quantity at every node of the grid, with its range.
struct DifferenceField {
    GridExtent extent;  // the layout of values, that of the display data
    QuantityArray values{};
    DisplayGrid grid;
    double min = 0.0, max = 0.0;  // over the finite differences; 0, 0 when none
    double scale = 0.0;           // max(|min|, |max|): the colour ends
};

// Computes A - B of quantity Jg from two display data of the same grid (the
// grid of `a` is taken). About 0.2 MB: allocate `out` on the heap.
void CalcDifference(const DisplayData& a, const DisplayData& b, int Jg, DifferenceField& out);

// Colour of t in -1 .. 1: blue at -1, white at 0, red at +1 (clamped; NaN
// gives white).
QRgb DivergingColor(double t);

// The colour band of a difference: LevelCount bands of equal width over
// -scale .. scale, the middle two meeting at zero and drawn white (so a zero
// difference is white); -1 when d is not finite.
int DifferenceBand(double d, double scale);

// Draws the map into the W x H area at the top-left corner of `picture`,
// laid out as the isoline map (node (i, j) at (s i, s j), y up from row H);
// the caller has filled the area with the window background. Quads are filled
// with the band colour of their mean; a quad with a non-finite corner is left
// unfilled. Legend: LevelCount boxes from -scale to +scale on the bottom
// edge; texts "max=" and "min=" of A - B. In a picture of pixelRatio picture
// pixels per window pixel the legend's and the texts' distances from the
// edges and the texts' font grow by that ratio.
void DrawDifferenceMap(QImage& picture, int W, int H, const DifferenceField& d,
                       double pixelRatio = 1.0);

}  // namespace aerostep
