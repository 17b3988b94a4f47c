/*
 * Pure functions that turn mouse positions, drags and command presses into new view values, each
 * result kept within fixed limits.
 */
#include "ui/view_math.h"

namespace aerostep {

namespace {
constexpr int kDragLimit = 1 << 20;
}

int MouseRegionOf(int x, int y, int hx, int hy) {
    const long long dx = static_cast<long long>(x) - hx;
    const long long dy = static_cast<long long>(y) - hy;
    const bool belowFalling = dy > dx;  // below the diagonal y - hy = x - hx
    const bool belowRising = dy > -dx;  // below the diagonal y - hy = -(x - hx)
    if (!belowFalling && !belowRising) return 1;
    if (belowFalling && !belowRising) return 2;
    if (!belowFalling && belowRising) return 3;
    return 4;
}

int RescaleDrag(int drag, int newExtent, int oldExtent) {
    if (oldExtent <= 0) return drag;
    // Multiplies before dividing, in 64 bits so the product cannot overflow: a drag of 30 at width
    // 600 becomes 45 at width 900.
    const long long scaled = static_cast<long long>(drag) * newExtent / oldExtent;
    if (scaled > kDragLimit) return kDragLimit;
    if (scaled < -kDragLimit) return -kDragLimit;
    return static_cast<int>(scaled);
}

int AddDrag(int drag, int delta) {
    const long long sum = static_cast<long long>(drag) + delta;
    if (sum > kDragLimit) return kDragLimit;
    if (sum < -kDragLimit) return -kDragLimit;
    return static_cast<int>(sum);
}

int AngleUp(int angle) {
    angle += 5;
    // 360 itself is kept: 355 gives 360, and the next press gives 5.
    return angle > 360 ? 5 : angle;
}

int AngleDown(int angle) {
    angle -= 5;
    // 0 is kept too: 5 gives 0, then 355.
    return angle < 0 ? 355 : angle;
}

double ZoomUp(double zoom) {
    zoom += 0.1;
    return zoom > 5.0 ? 5.0 : zoom;
}

double ZoomDown(double zoom) {
    zoom -= 0.1;
    return zoom < 0.1 ? 0.1 : zoom;
}

}  // namespace aerostep
