/*
 * Computes window rectangles for tiling, cascading and placing one new window, using only the
 * arguments passed in. Tiling and cascading return one rectangle per window in list order, and
 * none when n is not positive. FreePlace instead tries a set of candidate corners and keeps the
 * best.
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
    // Multiplying before dividing spreads the rounding: a length of 100 in 3 parts has edges at 0,
    // 33, 66 and 100. Neighbours compute their common edge alike, so no gap opens. The product is
    // 64-bit to avoid overflow.
    return start + int(static_cast<long long>(length) * k / parts);
}

}  // namespace

std::vector<QRect> TileLayout(int n, const QRect& area, TileOrientation orientation) {
    std::vector<QRect> rects;
    if (n <= 0) return rects;
    // n is at least 1 here, so r is too and the division is valid. For n = 7, r = 2 and c = 3:
    // vertical tiling gives columns of 2, 2 and 3 windows, horizontal tiling columns of 3 and 4.
    const int r = IntegerSquareRoot(n);
    const int c = n / r;
    const int columns = orientation == TileOrientation::Vertical ? c : r;
    const int rows = orientation == TileOrientation::Vertical ? r : c;
    rects.reserve(n);
    for (int col = 0; col < columns; ++col) {
        const int left = Edge(area.left(), area.width(), col, columns);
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
    // The outer min comes last, so the area wins over a larger minimum. An area of 900 by 600 with
    // a small minimum gives windows of 600 by 400; at step 30 the offsets run from 0 to 180, and
    // the eighth window starts again at 0.
    const int w = std::min(std::max(area.width() * 2 / 3, minimum.width()), area.width());
    const int h = std::min(std::max(area.height() * 2 / 3, minimum.height()), area.height());
    const auto fits = [&](int offset) {
        return offset + w <= area.width() && offset + h <= area.height();
    };
    rects.reserve(n);
    int offset = 0;
    for (int k = 0; k < n; ++k) {
        if (!fits(offset)) offset = 0;
        rects.emplace_back(area.left() + offset, area.top() + offset, w, h);
        offset += std::max(step, 0);
    }
    return rects;
}

QRect FreePlace(const QSize& size, const QRect& area, const std::vector<QRect>& taken,
                const QPoint& preferred) {
    // Cutting the size to the area also keeps the bounds of the later clamps in order.
    const int w = std::clamp(size.width(), 0, std::max(area.width(), 0));
    const int h = std::clamp(size.height(), 0, std::max(area.height(), 0));
    // Left edges and top edges to try, each kept inside the area.
    std::vector<int> xs{preferred.x(), area.left(), area.left() + area.width() - w};
    std::vector<int> ys{preferred.y(), area.top(), area.top() + area.height() - h};
    for (const QRect& r : taken) {
        // These put the new window just right of a taken one, just left of it, or level with its
        // left edge. Left plus width is used because QRect::right() is one less.
        xs.insert(xs.end(), {r.left() + r.width(), r.left() - w, r.left()});
        ys.insert(ys.end(), {r.top() + r.height(), r.top() - h, r.top()});
    }
    const auto overlap = [](const QRect& a, const QRect& b) {
        const QRect c = a.intersected(b);
        return c.isEmpty() ? 0LL : static_cast<long long>(c.width()) * c.height();
    };
    QRect best;
    long long bestAll = 0, bestLast = 0, bestDistance = 0;
    bool found = false;
    for (int x : xs)
        for (int y : ys) {
            const QRect r(std::clamp(x, area.left(), area.left() + area.width() - w),
                          std::clamp(y, area.top(), area.top() + area.height() - h), w, h);
            long long all = 0;
            for (const QRect& t : taken) all += overlap(r, t);
            const long long last = taken.empty() ? 0 : overlap(r, taken.back());
            const long long dx = r.left() - preferred.x(), dy = r.top() - preferred.y();
            const long long distance = dx * dx + dy * dy;
            // The strict comparisons keep the earlier candidate on a full tie.
            if (!found || all < bestAll || (all == bestAll && last < bestLast) ||
                (all == bestAll && last == bestLast && distance < bestDistance)) {
                best = r, bestAll = all, bestLast = last, bestDistance = distance;
                found = true;
            }
        }
    return best;
}

}  // namespace aerostep
