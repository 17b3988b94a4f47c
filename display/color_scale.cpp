/*
 * Fills the colour table from integer ramps over the band index, copies it into the brushes, and
 * finds a value's band by a linear search through one quantity's levels.
 */
#include "display/color_scale.h"

namespace aerostep {

void BuildColorScale(ColorScale& scale) {
    constexpr int N = LevelCount;
    const int s1 = static_cast<int>(0.3 * N), s2 = static_cast<int>(0.5 * N),
              s3 = static_cast<int>(0.7 * N);
    for (int k = 0; k < N; ++k) {
        int r = 0, g = 0, b = 0;
        if (k < s1) {  // red to orange
            r = 255, g = 255 * k / s1;
        } else if (k < s2) {  // yellow to yellow-green; the low byte of -1 is 255
            // With 16 bands the limits are 4, 8 and 11: k = 4 gives 0 - 1, masked to 255, and k =
            // 5 gives -37 - 1 = -38, masked to 218.
            r = ((-150 * (k - s1)) / (s2 - s1) - 1) & 0xff, g = 255;
        } else if (k == s2) {  // green
            g = 255;
        } else if (k < s3) {  // green to aquamarine
            g = 255, b = 150 * (k - s2) / (s3 - s2) + 105;
        } else {  // cyan to blue
            g = (255 * (N - k) / (N - s3) - 1) & 0xff, b = 255;
        }
        scale.ColorTable[k] = qRgb(r, g, b);
    }
    for (int k = 0; k < N; ++k) scale.BandBrushes[k] = QBrush(QColor(scale.ColorTable[k]));
    scale.OutlinePen = QPen(QColor(0, 0, 0), 1);
    scale.AxisPen = QPen(QColor(200, 0, 0), 2);
    scale.ZeroAxisPen = QPen(QColor(0, 150, 0), 2);
}

int BandIndex(const LevelTable& levels, double value, int Jg) {
    for (int k = 0; k < LevelCount; ++k)
        if (value <= levels[k][Jg]) return k;
    return -1;
}

}  // namespace aerostep
