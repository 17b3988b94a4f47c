// The arithmetic of tiling and cascading, without windows.
#include "ui/window_layout.h"

#include <gtest/gtest.h>

#include <QRegion>

namespace aerostep {

void PrintTo(const QRect& r, std::ostream* os) {
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}

namespace {

using Rects = std::vector<QRect>;
constexpr auto H = TileOrientation::Horizontal;
constexpr auto V = TileOrientation::Vertical;

// The rule behind the table: r is the integer square root of n and c = n / r. Vertical tiling
// makes c columns of r windows, horizontal r columns of c, and the last column also takes the n -
// r * c left over. For 7, r = 2 and c = 3, so horizontally the columns hold 3 and 4 windows, the
// latter 900 / 4 = 225 high.
TEST(TileLayoutTest, ColumnsAndRowsFromTheIntegerSquareRoot) {
    struct Case {
        int n;
        TileOrientation orientation;
        // The order counts: down each column, then on to the next column at the right.
        Rects expected;  // in a 1200 x 900 area
    };
    // 1200 x 900 divides evenly by every column and row count used here, so no expected value
    // depends on rounding.
    const Case cases[] = {
        {1, H, {{0, 0, 1200, 900}}},
        {1, V, {{0, 0, 1200, 900}}},
        // r = 1, c = n: side by side (vertical) or one above the other (horizontal).
        {2, V, {{0, 0, 600, 900}, {600, 0, 600, 900}}},
        {2, H, {{0, 0, 1200, 450}, {0, 450, 1200, 450}}},
        {3, V, {{0, 0, 400, 900}, {400, 0, 400, 900}, {800, 0, 400, 900}}},
        {3, H, {{0, 0, 1200, 300}, {0, 300, 1200, 300}, {0, 600, 1200, 300}}},
        // 2 x 2, filled column by column.
        {4, H, {{0, 0, 600, 450}, {0, 450, 600, 450}, {600, 0, 600, 450}, {600, 450, 600, 450}}},
        {4, V, {{0, 0, 600, 450}, {0, 450, 600, 450}, {600, 0, 600, 450}, {600, 450, 600, 450}}},
        // r = c = 2: the last column takes the fifth window.
        {5,
         H,
         {{0, 0, 600, 450},
          {0, 450, 600, 450},
          {600, 0, 600, 300},
          {600, 300, 600, 300},
          {600, 600, 600, 300}}},
        {5,
         V,
         {{0, 0, 600, 450},
          {0, 450, 600, 450},
          {600, 0, 600, 300},
          {600, 300, 600, 300},
          {600, 600, 600, 300}}},
        // r = 2, c = 3: vertical 3 columns of 2, horizontal 2 columns of 3.
        {6,
         V,
         {{0, 0, 400, 450},
          {0, 450, 400, 450},
          {400, 0, 400, 450},
          {400, 450, 400, 450},
          {800, 0, 400, 450},
          {800, 450, 400, 450}}},
        {6,
         H,
         {{0, 0, 600, 300},
          {0, 300, 600, 300},
          {0, 600, 600, 300},
          {600, 0, 600, 300},
          {600, 300, 600, 300},
          {600, 600, 600, 300}}},
        // Remainder column: 2 columns of 3 rows, the last with 4 windows.
        {7,
         H,
         {{0, 0, 600, 300},
          {0, 300, 600, 300},
          {0, 600, 600, 300},
          {600, 0, 600, 225},
          {600, 225, 600, 225},
          {600, 450, 600, 225},
          {600, 675, 600, 225}}},
        {9,
         H,
         {{0, 0, 400, 300},
          {0, 300, 400, 300},
          {0, 600, 400, 300},
          {400, 0, 400, 300},
          {400, 300, 400, 300},
          {400, 600, 400, 300},
          {800, 0, 400, 300},
          {800, 300, 400, 300},
          {800, 600, 400, 300}}},
        {9,
         V,
         {{0, 0, 400, 300},
          {0, 300, 400, 300},
          {0, 600, 400, 300},
          {400, 0, 400, 300},
          {400, 300, 400, 300},
          {400, 600, 400, 300},
          {800, 0, 400, 300},
          {800, 300, 400, 300},
          {800, 600, 400, 300}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TileLayout(c.n, QRect(0, 0, 1200, 900), c.orientation), c.expected)
            << c.n << (c.orientation == H ? " horizontally" : " vertically");
}

// Checks properties instead of listed rectangles: inside the area, disjoint and without gaps. At a
// width of 1001 two columns cannot be equally wide, so the odd pixel has to go to one of them.
TEST(TileLayoutTest, RectanglesCoverTheAreaExactlyWhateverItsSize) {
    // An area that no count divides evenly, away from the origin.
    const QRect area(7, 13, 1001, 701);
    // The range takes in the full squares up to 25 as well as counts with a remainder. By the rule
    // above, 27 gives r = c = 5 and a last column of 7.
    for (int n = 1; n <= 27; ++n)
        for (TileOrientation o : {H, V}) {
            const Rects rects = TileLayout(n, area, o);
            ASSERT_EQ(int(rects.size()), n);
            QRegion covered;
            long long sum = 0;
            for (const QRect& r : rects) {
                EXPECT_TRUE(area.contains(r)) << n;
                // Tested before r is added, since afterwards it would always meet itself.
                EXPECT_FALSE(covered.intersects(r)) << n << ": rectangles overlap";
                covered += r;
                sum += static_cast<long long>(r.width()) * r.height();
            }
            EXPECT_EQ(sum, static_cast<long long>(area.width()) * area.height()) << n;
            EXPECT_EQ(covered, QRegion(area)) << n;
        }
    // No windows is a valid request and gives an empty list, although the square root, and with it
    // the divisor, would be 0.
    EXPECT_TRUE(TileLayout(0, area, H).empty());
}

// The size is two thirds of the area, raised to the minimum and then cut to the area. Windows step
// down the diagonal while they still fit, and the first that would not goes back to the corner.
TEST(CascadeLayoutTest, SameSizeStepByStepAndBackToTheCorner) {
    struct Case {
        QRect area;
        int n;
        QSize size;                // of every window
        // One number serves for both x and y.
        std::vector<int> offsets;  // of each window from the area's corner
    };
    const QSize minimum(400, 300);
    // In the first row 900 - 600 leaves 300 below, ten steps of 30, so eleven windows fit before
    // the wrap. In the 500 x 350 area two thirds would be 333 x 233; the minimum of 400 x 300
    // leaves 50 below, room for one step.
    const Case cases[] = {
        // Two thirds of 1500 x 900; ten steps of 30 fit below, the twelfth wraps.
        {{0, 0, 1500, 900}, 12, {1000, 600}, {0, 30, 60, 90, 120, 150, 180, 210, 240, 270, 300, 0}},
        // Away from the origin.
        {{20, 40, 1500, 900}, 3, {1000, 600}, {0, 30, 60}},
        // Two thirds would be smaller than the minimum: the minimum, so
        // fewer steps fit.
        {{0, 0, 500, 350}, 4, {400, 300}, {0, 30, 0, 30}},
        // An area smaller than the minimum: the windows fill it and stay put.
        {{0, 0, 300, 200}, 3, {300, 200}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Rects rects = CascadeLayout(c.n, c.area, 30, minimum);
        // Stops the test on a wrong count, because the loop indexes offsets by the positions of
        // rects.
        ASSERT_EQ(rects.size(), c.offsets.size());
        for (size_t k = 0; k < rects.size(); ++k) {
            // Offsets count from the area's own corner: in the area at (20, 40) the second window
            // stands at (50, 70).
            const QRect expected(c.area.topLeft() + QPoint(c.offsets[k], c.offsets[k]), c.size);
            EXPECT_EQ(rects[k], expected)
                << "window " << k << " in " << c.area.width() << " x " << c.area.height();
            EXPECT_TRUE(c.area.contains(rects[k]));
        }
    }
}

// The place that covers the least of the windows already there wins, and among equal places the
// one nearest the preferred point.
TEST(FreePlaceTest, ANewWindowGoesWhereItHidesTheLeast) {
    struct Case {
        const char* what;
        QRect area;
        Rects taken;
        QSize size;
        QRect expected;
    };
    // Given in the same coordinates as the areas, so it can lie outside one: x = 50 is left of the
    // area that begins at 100, and the window there ends up at x = 100.
    const QPoint preferred(50, 10);
    // In the second row the free place below is 300 from the preferred point and the one at the
    // right 400, so below wins. In the tiled row every place hides the same 400 x 300, so the
    // preferred point decides. In the 500 x 400 area the far corner (100, 100) still overlaps by
    // 300 x 200, the least possible.
    const Case cases[] = {
        {"an empty area: the preferred place",
         {0, 0, 1200, 900},
         {},
         {400, 300},
         {50, 10, 400, 300}},
        {"beside the one there, nearest the preferred place",
         {0, 0, 1200, 900},
         {{50, 10, 400, 300}},
         {400, 300},
         {50, 310, 400, 300}},
        {"a tiled area: not over the last window",
         {0, 0, 1200, 900},
         {{0, 0, 600, 900}, {600, 0, 600, 900}},
         {400, 300},
         {50, 10, 400, 300}},
        {"no free place: inside the area, off the other as far as it goes",
         {0, 0, 500, 400},
         {{0, 0, 400, 300}},
         {400, 300},
         {100, 100, 400, 300}},
        {"taller than the area: cut to it, never below its edge",
         {0, 0, 1200, 250},
         {},
         {400, 300},
         {50, 0, 400, 250}},
        {"an area away from the origin",
         {100, 200, 800, 600},
         {{100, 200, 800, 300}},
         {400, 300},
         {100, 500, 400, 300}},
    };
    for (const Case& c : cases) {
        const QRect r = FreePlace(c.size, c.area, c.taken, preferred);
        EXPECT_EQ(r, c.expected) << c.what;
        // Holds even for a window larger than the area, which is why the size may come back
        // smaller than asked.
        EXPECT_TRUE(c.area.contains(r)) << c.what;
    }
}

}  // namespace
}  // namespace aerostep
