// Labelled figures: round tick values, the title, the colour bar's ends and
// ticks, and the map's axes where its scale puts them.
#include "display/figure_labels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "display_fixture.h"

namespace aerostep::testing {
namespace {

// `most` limits the gaps between ticks rather than the ticks themselves: 0 .. 3 with 6 gives seven
// ticks, 0.5 apart. Ticks need not touch the ends, as in 0.115837 .. 6.93744, and an empty range
// or a NaN end gives none.
TEST(AxisTicksTest, RoundStepsWithinTheRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double lo, hi;
        int most;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {0, 3, 6, {0, 0.5, 1, 1.5, 2, 2.5, 3}},
        {0, 1, 6, {0, 0.2, 0.4, 0.6, 0.8, 1}},
        {0.115837, 6.93744, 3, {2, 4, 6}},
        {-1, 1, 4, {-1, -0.5, 0, 0.5, 1}},
        {101.3, 101.9, 3, {101.4, 101.6, 101.8}},
        {5, 5, 4, {}},
        {nan, 1, 4, {}},
    };
    for (const Case& c : cases) {
        const std::vector<double> ticks = AxisTicks(c.lo, c.hi, c.most);
        // The loop below indexes `expected` by the size of `ticks`, so a mismatch has to end the
        // test here.
        ASSERT_EQ(ticks.size(), c.expected.size()) << c.lo << " .. " << c.hi;
        for (size_t k = 0; k < ticks.size(); ++k) EXPECT_NEAR(ticks[k], c.expected[k], 1e-12);
    }
}

// GoogleTest builds a new fixture for each test, so fields, ranges and instant set in one test
// don't reach the next.
class LabelledMapTest : public ::testing::Test, public DisplayFixture {
  protected:
    static constexpr int W = 800, H = 400;
    // R jumps from 1 to 2 at node column `i0` (x) or node row `j0` (y).
    QImage Draw(int i0, int j0) {
        // A negative `i0` selects the row jump. Fill also recomputes the ranges, so R spans
        // exactly 1 .. 2 as long as the jump lies inside the grid; the bar checks count on that.
        Fill(QR, [&](int x, int y) { return (i0 >= 0 ? x >= i0 : y >= j0) ? 2.0 : 1.0; });
        QImage picture = WhitePicture(W, H);
        DrawLabelledMap(picture, W, H, QR, *data, scale, {"Плотность R", "изолинии"});
        return picture;
    }
    // Computed from the data as they stand at the call, so call it after Draw to get the layout of
    // the picture just drawn.
    FigureLayout Layout() const { return LabelledMapLayout(W, H, QR, *data); }
};

TEST_F(LabelledMapTest, TitleSaysQuantityPresentationSchemeAndInstant) {
    // Set before Draw, because the title is made from these members.
    data->Jt = 1234, data->Time = 0.5, data->method = Godunov;
    EXPECT_EQ(FigureTitle({"Плотность R", "изолинии"}, *data).toStdString(),
              "Плотность R — изолинии, Метод Годунова, Jt=1234, Time=0.5000");
    const QImage picture = Draw(121, -1);
    const FigureLayout l = Layout();
    // Counts dark pixels over the title's rows; this shows that text was drawn, while the string
    // itself is compared above.
    int black = 0;
    for (int y = l.title.top(); y <= l.title.bottom(); ++y)
        for (int x = 0; x < W; ++x) black += qGray(picture.pixel(x, y)) < 128;
    EXPECT_GT(black, 200) << "no title drawn";
}

TEST_F(LabelledMapTest, BarRunsFromLowAtTheBottomToHighAtTheTopWithItsTicks) {
    const QImage picture = Draw(121, -1);
    const FigureLayout l = Layout();
    ASSERT_GT(l.bar.height(), 100);
    const int x = l.bar.center().x();
    // Band k's box lies between the rows of levels k - 1 and k; band 0 below.
    for (int k = 1; k < LevelCount; ++k) {
        // Halfway between levels k - 1 and k, clear of the box borders: band 1 is sampled at 1 +
        // 0.5 / (LevelCount - 1).
        const double mid = 1.0 + (k - 0.5) / (LevelCount - 1);
        EXPECT_EQ(picture.pixel(x, BarRow(l, mid, 1.0, 2.0)), scale.ColorTable[k]) << "band " << k;
    }
    // Band 0 lies below the lowest level, so its colour is looked for in the cap under the bar.
    EXPECT_EQ(picture.pixel(x, l.lowCap.center().y()), scale.ColorTable[0]);
    // A tick right of the bar at each round value, none halfway between.
    const std::vector<double> ticks = {1.0, 1.2, 1.4, 1.6, 1.8, 2.0};
    for (double v : ticks) {
        EXPECT_EQ(picture.pixel(l.bar.right() + 2, BarRow(l, v, 1.0, 2.0)), kBlackPixel)
            << "no tick at " << v;
        // The last tick is the top of the range; 0.1 above it would be off the bar.
        if (v < 2.0) {
            EXPECT_EQ(picture.pixel(l.bar.right() + 2, BarRow(l, v + 0.1, 1.0, 2.0)), kWhite)
                << "a tick at " << v + 0.1;
        }
    }
}

TEST_F(LabelledMapTest, TheAxesTicksAreWhereTheMapPutsTheChannel) {
    // Node column 121 sits at x = 119.5 dx: the quads of value 1 end at
    // x = 118.5 dx (1.48125), those of value 2 begin at 1.49375.
    const DisplayGrid& g = data->grid;
    // Both steps are 0.0125 on the default grid (3 / 240 and 1 / 80), and node k sits at k - 1.5
    // steps.
    const double dx = g.Lx / g.Nx, dy = g.Ly / (g.YMax - 3);
    {
        const QImage picture = Draw(121, -1);
        const FigureLayout l = Layout();
        // y = 0.6 is above the step, whose top is at 0.2, so this row crosses fluid over the whole
        // length.
        const int row = MapRow(l, 0.6, g);
        // The quads between the two node columns blend from 1 to 2, so the end of the low colour
        // and the start of the high one are located separately. A colour never found leaves -1,
        // which fails the comparison.
        int firstNotLow = -1, firstHigh = -1;
        for (int x = l.plot.left(); x <= l.plot.right(); ++x) {
            const QRgb c = picture.pixel(x, row);
            if (firstNotLow < 0 && c != scale.ColorTable[0]) firstNotLow = x;
            if (firstHigh < 0 && c == scale.ColorTable[LevelCount - 1]) firstHigh = x;
        }
        EXPECT_NEAR(firstNotLow, MapColumn(l, 118.5 * dx, g), 1);
        EXPECT_NEAR(firstHigh, MapColumn(l, 119.5 * dx, g), 1.5);
        for (double x : {0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0})
            EXPECT_EQ(picture.pixel(MapColumn(l, x, g), l.plot.bottom() + 2), kBlackPixel)
                << "no tick at x = " << x;
        // 0.25 is halfway between two ticks, so the pixel must be blank.
        EXPECT_EQ(picture.pixel(MapColumn(l, 0.25, g), l.plot.bottom() + 2), kWhite);
    }
    {
        // Node row 42 sits at y = 40.5 dy: the jump is at about y = 0.5.
        const QImage picture = Draw(-1, 42);
        const FigureLayout l = Layout();
        // x = 0.3 is in front of the step, which starts at 0.6, so the column is fluid down to the
        // floor.
        const int column = MapColumn(l, 0.3, g);
        int firstNotLow = -1;
        // Picture rows count downwards, so going up the channel means decreasing y.
        for (int y = l.plot.bottom(); y >= l.plot.top() && firstNotLow < 0; --y)
            if (picture.pixel(column, y) != scale.ColorTable[0]) firstNotLow = y;
        // Row 41, the last with value 1, sits at 39.5 dy = 0.49375.
        EXPECT_NEAR(firstNotLow, MapRow(l, 39.5 * dy, g), 1);
        for (double y : {0.0, 0.2, 0.4, 0.6, 0.8, 1.0})
            EXPECT_EQ(picture.pixel(l.plot.left() - 3, MapRow(l, y, g)), kBlackPixel)
                << "no tick at y = " << y;
    }
}

TEST_F(LabelledMapTest, PointerFindsTheCellUnderItAndNothingOnTheStepOrTitle) {
    // Only the refilled field matters here; the picture is dropped.
    Draw(121, -1);
    const FigureLayout l = Layout();
    const DisplayGrid& g = data->grid;
    MapPoint p;
    ASSERT_TRUE(LabelledMapPointAt(W, H, QR, *data, MapColumn(l, 1.0, g), MapRow(l, 0.5, g), p));
    // The point found belongs to the grid, so it may differ from the pointer's place by up to one
    // cell.
    EXPECT_NEAR(p.x, 1.0, g.Lx / g.Nx);
    EXPECT_NEAR(p.y, 0.5, g.Ly / (g.YMax - 3));
    // Exact equality: the value reported is that of node (i, j), with no interpolation.
    EXPECT_EQ(p.value, data->Value(QR, p.i, p.j));
    // (2.0, 0.1) is inside the step, which begins at x = 0.6 and is 0.2 high.
    EXPECT_FALSE(LabelledMapPointAt(W, H, QR, *data, MapColumn(l, 2.0, g), MapRow(l, 0.1, g), p))
        << "a point on the step";
    EXPECT_FALSE(LabelledMapPointAt(W, H, QR, *data, 20, l.title.center().y(), p));
}

}  // namespace
}  // namespace aerostep::testing
