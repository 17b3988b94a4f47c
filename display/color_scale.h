#pragma once

// The colour scale shared by all pictures: 16 band colours with their
// brushes, the three pens and the plain surface colour.
#include <QBrush>
#include <QColor>
#include <QPen>
#include <array>

#include "display/quantities.h"

namespace aerostep {

struct ColorScale {
    std::array<QRgb, LevelCount> ColorTable{};   // band k's colour, 0xffRRGGBB
    std::array<QBrush, LevelCount> BandBrushes;  // solid, ColorTable[k]
    QPen OutlinePen;                             // black, width 1: quad outlines
    QPen AxisPen;                                // RGB(200, 0, 0), width 2: base axes
    QPen ZeroAxisPen;                            // RGB(0, 150, 0), width 2: zero-level axes
    QRgb SurfaceColor = qRgb(100, 200, 255);     // quad fill with the colour toggle off
};

// Fills the colour table (red for low values through yellow and green to
// blue for high ones), the band brushes and the pens.
void BuildColorScale(ColorScale& scale);

// The band of `value` for quantity Jg: the smallest k with value <= levels[k][Jg],
// or -1 when there is none (above the maximum, or not a number).
int BandIndex(const LevelTable& levels, double value, int Jg);

}  // namespace aerostep
