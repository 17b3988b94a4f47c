/*
 * Turns a map id and a position between 0 and 1 into a colour, and builds the band scale that
 * pictures are drawn with. ColorMapColor clamps the position, then takes one of three ways: bands
 * of the design palette, computed grey levels, or a table lookup through TableOf. The scale
 * builder samples that same function once per band. Unknown ids end up at the design palette,
 * whether they come through ColorMapOf or reach ColorMapColor directly.
 */
#include "display/color_maps.h"

#include <algorithm>
#include <cmath>

#include "display/color_map_tables.h"

namespace aerostep {

namespace {

const ColorMapTable* TableOf(ColorMapId map) {
    switch (map) {
        case ColorMapId::Viridis:
            return &kViridis;
        case ColorMapId::Cividis:
            return &kCividis;
        case ColorMapId::Coolwarm:
            return &kCoolwarm;
        default:
            return nullptr;
    }
}

}  // namespace

const char* ColorMapName(ColorMapId map) {
    switch (map) {
        case ColorMapId::Design:
            return "design";
        case ColorMapId::Viridis:
            return "viridis";
        case ColorMapId::Cividis:
            return "cividis";
        case ColorMapId::Coolwarm:
            return "coolwarm";
        case ColorMapId::Grey:
            return "grey";
    }
    return "";
}

bool ParseColorMapName(std::string_view name, ColorMapId& out) {
    // Relies on the ids running from 0 to kColorMapCount - 1 without gaps. On failure `out` keeps
    // its old value.
    for (int k = 0; k < kColorMapCount; ++k)
        if (name == ColorMapName(static_cast<ColorMapId>(k))) {
            out = static_cast<ColorMapId>(k);
            return true;
        }
    if (name == "gray") {
        out = ColorMapId::Grey;
        return true;
    }
    return false;
}

ColorMapId ColorMapOf(int value) {
    return value >= 0 && value < kColorMapCount ? static_cast<ColorMapId>(value)
                                                : ColorMapId::Design;
}

QRgb ColorMapColor(ColorMapId map, double t) {
    if (!(t >= 0)) t = 0;  // also NaN
    t = std::min(t, 1.0);
    if (map == ColorMapId::Design) {
        // Built on the first call and kept, so later colours of this map cost one array read.
        static const ColorScale design = [] {
            ColorScale d;
            BuildColorScale(d);
            return d;
        }();
        // With 16 levels t = 0.5 gives band 8; t = 1 gives 16, one past the end, and is cut to 15.
        return design.ColorTable[std::min(static_cast<int>(t * LevelCount), LevelCount - 1)];
    }
    const int k = static_cast<int>(std::lround(255 * t));
    if (map == ColorMapId::Grey) return qRgb(k, k, k);
    const ColorMapTable* table = TableOf(map);
    if (!table) return ColorMapColor(ColorMapId::Design, t);
    const auto& c = (*table)[static_cast<std::size_t>(k)];
    return qRgb(c[0], c[1], c[2]);
}

void BuildColorScale(ColorScale& scale, ColorMapId map) {
    BuildColorScale(scale);
    if (map == ColorMapId::Design) return;
    for (int k = 0; k < LevelCount; ++k) {
        // The division must be in double: as integers all bands but the last would get 0. With 16
        // levels band 5 has t = 1/3, table entry 85.
        scale.ColorTable[k] = ColorMapColor(map, k / double(LevelCount - 1));
        scale.BandBrushes[k] = QBrush(QColor(scale.ColorTable[k]));
    }
}

}  // namespace aerostep
