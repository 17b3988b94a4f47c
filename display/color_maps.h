#pragma once

// The colour maps a picture may be drawn with. The design's own palette (red
// for low values through yellow and green to blue for high ones) is the
// default; the others run from the low end to the high end as published:
// viridis and cividis (perceptually uniform), coolwarm (diverging: blue
// below the middle, red above, as the difference map) and grey (black to
// white).
#include <QRgb>
#include <string_view>

#include "display/color_scale.h"

namespace aerostep {

enum class ColorMapId : int { Design = 0, Viridis = 1, Cividis = 2, Coolwarm = 3, Grey = 4 };
inline constexpr int kColorMapCount = 5;

// "design", "viridis", "cividis", "coolwarm", "grey"; "" outside the enumeration.
const char* ColorMapName(ColorMapId map);
// The map of a name as ColorMapName gives it (also "gray"); false for any other text.
bool ParseColorMapName(std::string_view name, ColorMapId& out);
// A valid map for any int (Design outside the enumeration).
ColorMapId ColorMapOf(int value);

// The colour of t in 0..1 (clamped; NaN gives the low end) on a tabled map:
// entry round(255 t). For the design's palette, the band that t falls in
// when 0..1 is cut into LevelCount equal bands.
QRgb ColorMapColor(ColorMapId map, double t);

// The colour scale drawn with `map`: band k has the colour at
// k / (LevelCount - 1), so the lowest band shows the map's low end and the
// highest its high end; the pens and the plain surface colour are those of
// BuildColorScale. The design's palette gives BuildColorScale's scale.
void BuildColorScale(ColorScale& scale, ColorMapId map);

}  // namespace aerostep
