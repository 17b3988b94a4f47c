#pragma once

// The isoline map: every grid quad filled with its band colour, the 16
// isolines as black pixels, the colour legend and the min/max texts.
#include <QImage>

#include "display/color_scale.h"
#include "display/quantities.h"

namespace aerostep {

// Draws the map of quantity Jg into the W x H area at the top-left corner of
// `picture` (the map rests on row H). The caller has filled that area with
// the window background. A null picture draws nothing. The picture should be
// QImage::Format_RGB32 (or ARGB32_Premultiplied); any other format is
// converted once. Call it with the display lock held.
void DrawIsolineMap(QImage& picture, int W, int H, int Jg, const DisplayData& d,
                    const ColorScale& scale);

// Draws one quad: x0 < x1, y0 < y1 are its map coordinates in pixels (y up
// from row H), f00..f11 the values at (x0, y0), (x1, y0), (x0, y1), (x1, y1).
// Fills its band colour, then sets the pixels where the levels cross the
// bilinear interpolant along each pixel row and column. Pixels outside the
// W x H area are left alone.
void DrawIsolineCell(QImage& picture, int W, int H, double x0, double x1, double y0, double y1,
                     double f00, double f10, double f01, double f11, int Jg,
                     const LevelTable& levels, const ColorScale& scale);

}  // namespace aerostep
