/*
 * Computes window rectangles for tiling and cascading from a count and an area alone. Both
 * functions return one rectangle per window, or an empty list when the count is not positive.
 */
#include "ui/window_layout.h"

#include <algorithm>

namespace aerostep {

namespace {

int IntegerSquareRoot(int n) {
    int r = 0;
    while ((r + 1) * (r + 1) <= n) ++r;
    return r;
}

// The k-th of `parts` equal divisions of [start, start + length).
int Edge(int start, int length, int k, int parts) {
    return start + int(static_cast<long long>(length) * k / parts);
}

}  // namespace

std::vector<QRect> TileLayout(int n, const QRect& area, TileOrientation orientation) {
    std::vector<QRect> rects;
    if (n <= 0) return rects;
    const int r = IntegerSquareRoot(n);
    // n is at least 1 here, so r is too. For n = 7, r = 2 and c = 3: vertical tiling gives columns
    // of 2, 2 and 3 windows.
    const int c = n / r;
    const int columns = orientation == TileOrientation::Vertical ? c : r;
    const int rows = orientation == TileOrientation::Vertical ? r : c;
    rects.reserve(n);
    for (int col = 0; col < columns; ++col) {
        const int left = Edge(area.left(), area.width(), col, columns);
        // This is the next column's left edge, so rounding leaves no gap: a width of 100 in three
        // columns gives 33, 33 and 34.
        const int right = Edge(area.left(), area.width(), col + 1, columns);
        // columns · rows ≤ n, so the last column has at least `rows` windows.
        const int inColumn = col + 1 < columns ? rows : n - rows * (columns - 1);
        for (int row = 0; row < inColumn; ++row) {
            const int top = Edge(area.top(), area.height(), row, inColumn);
            const int bottom = Edge(area.top(), area.height(), row + 1, inColumn);
            rects.emplace_back(left, top, right - left, bottom - top);
        }
    }
    return rects;
}

std::vector<QRect> CascadeLayout(int n, const QRect& area, int step, const QSize& minimum) {
    std::vector<QRect> rects;
    if (n <= 0) return rects;
    const int w = std::min(std::max(area.width() * 2 / 3, minimum.width()), area.width());
    const int h = std::min(std::max(area.height() * 2 / 3, minimum.height()), area.height());
    const auto fits = [&](int offset) {
        return offset + w <= area.width() && offset + h <= area.height();
    };
    rects.reserve(n);
    int offset = 0;
    for (int k = 0; k < n; ++k) {
        // Offset 0 fits because w and h never exceed the area. With 900 x 600, step 30 and a small
        // minimum, windows are 600 x 400; offsets run to 180, and the eighth window restarts at 0.
        if (!fits(offset)) offset = 0;
        rects.emplace_back(area.left() + offset, area.top() + offset, w, h);
        offset += std::max(step, 0);
    }
    return rects;
}

}  // namespace aerostep
