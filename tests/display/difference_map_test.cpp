// The difference picture of two schemes and the colour scale shared by the
// panes of a comparison.
#include "display/difference_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "display_fixture.h"

namespace aerostep {
namespace {

using testing::DisplayFixture;
using testing::kWhite;

constexpr int W = 720, H = 240;  // the grid fills the width: 3 pixels a cell
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A pixel of the map area clear of the legend and the texts (y counted down
// from row 0, x from the left).
QRgb MapPixel(const QImage& img, int x, int y) {
    return img.pixel(x, y);
}

TEST(DifferenceBand, BandsOfEqualWidthMeetingAtZero) {
    const struct {
        double d, scale;
        int band;
    } cases[] = {
        {0.0, 1.0, 8},  {-0.0, 1.0, 8},  {-1e-12, 1.0, 7},    {1.0, 1.0, 15}, {-1.0, 1.0, 0},
        {0.13, 1.0, 9}, {-0.13, 1.0, 6}, {5.0, 1.0, 15},      {-5.0, 1.0, 0}, {kNaN, 1.0, -1},
        {0.0, 0.0, 8},  {-1.0, 0.0, 7},  {INFINITY, 1.0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DifferenceBand(c.d, c.scale), c.band) << c.d << " of " << c.scale;
}

TEST(DivergingColor, WhiteAtZeroBlueBelowRedAbove) {
    EXPECT_EQ(DivergingColor(0.0), kWhite);
    EXPECT_EQ(DivergingColor(kNaN), kWhite);
    EXPECT_EQ(DivergingColor(1.0), qRgb(178, 24, 43));
    EXPECT_EQ(DivergingColor(-1.0), qRgb(33, 102, 172));
    EXPECT_EQ(DivergingColor(-7.0), DivergingColor(-1.0));
    const QRgb half = DivergingColor(0.5);
    EXPECT_GT(qRed(half), qBlue(half));
    EXPECT_LT(qRed(half), 255);
}

// A state against itself: every difference is exactly zero, the map white.
TEST(DifferenceMap, ASchemeAgainstItselfIsZeroAndWhite) {
    DisplayFixture f;
    testing::VaryFlow(*f.state);
    CalcDisplayData(*f.state, *f.data);
    for (int Jg = 0; Jg < kQuantityCount; ++Jg) {
        auto d = std::make_unique<DifferenceField>();
        CalcDifference(*f.data, *f.data, Jg, *d);
        EXPECT_EQ(d->min, 0.0);
        EXPECT_EQ(d->max, 0.0);
        EXPECT_EQ(d->scale, 0.0);
        if (Jg != QR) continue;
        QImage img = testing::WhitePicture(W, H);
        DrawDifferenceMap(img, W, H, *d);
        for (int y = 0; y < H - 60; y += 7)
            for (int x = 0; x < W; x += 5) ASSERT_EQ(MapPixel(img, x, y), kWhite) << x << "," << y;
    }
}

// A minus B negative on the left half and positive on the right: blue on the
// left, red on the right, the deepest colours where the difference is
// largest, and the range in the texts' values.
TEST(DifferenceMap, SignPicksTheSideOfTheScale) {
    DisplayFixture a, b;
    const int mid = a.data->grid.XMax / 2;
    a.Fill(QP, [&](int x, int) { return 1.0 + (x - mid) * 0.01; });
    b.Fill(QP, [&](int, int) { return 1.0; });
    auto d = std::make_unique<DifferenceField>();
    CalcDifference(*a.data, *b.data, QP, *d);
    EXPECT_NEAR(d->min, -mid * 0.01, 1e-12);
    EXPECT_NEAR(d->max, (a.data->grid.XMax - mid) * 0.01, 1e-12);
    EXPECT_EQ(d->scale, std::fmax(-d->min, d->max));
    QImage img = testing::WhitePicture(W, H);
    DrawDifferenceMap(img, W, H, *d);
    const QRgb left = MapPixel(img, 10, 100), right = MapPixel(img, W - 140, 100);
    EXPECT_GT(qBlue(left), qRed(left));
    EXPECT_GT(qRed(right), qBlue(right));
    // The far left holds the most negative difference: the full blue.
    EXPECT_EQ(MapPixel(img, 1, 60), DivergingColor(-1.0));
    // Near the middle the difference is small: white.
    EXPECT_EQ(MapPixel(img, 3 * mid - 4, 60), kWhite);
}

// A non-finite value leaves its quads unfilled and out of the range.
TEST(DifferenceMap, NonFiniteValuesAreLeftOut) {
    DisplayFixture a, b;
    a.Fill(QR, [&](int x, int y) { return x == 100 && y == 40 ? kNaN : 2.0 + 0.001 * x; });
    b.Fill(QR, [&](int, int) { return 2.0; });
    auto d = std::make_unique<DifferenceField>();
    CalcDifference(*a.data, *b.data, QR, *d);
    EXPECT_TRUE(std::isfinite(d->max));
    EXPECT_EQ(d->min, 0.0);
    QImage img = testing::WhitePicture(W, H);
    DrawDifferenceMap(img, W, H, *d);
    // Node (100, 40) is a corner of the quad from (99, 39) to (100, 40).
    const double s =
        std::min(double(W) / (a.data->grid.XMax - 1), double(H) / (a.data->grid.YMax - 1));
    const auto at = [&](double i, double j) {
        return MapPixel(img, static_cast<int>(s * i), H - static_cast<int>(s * j));
    };
    EXPECT_EQ(at(99.5, 39.5), kWhite);
    EXPECT_NE(at(110.5, 39.5), kWhite);
}

// The panes of a comparison share one range: of every quantity the smallest
// minimum and the largest maximum, the levels spread over it; a pane without
// a finite value leaves it alone.
TEST(ShareRanges, TheRangeOverAllPanes) {
    DisplayFixture a, b, c;
    a.Fill(QR, [](int x, int) { return 1.0 + 0.01 * x; });
    b.Fill(QR, [](int x, int) { return 0.5 + 0.001 * x; });
    c.Fill(QR, [](int, int) { return kNaN; });
    const double lo = b.data->range[QR].min, hi = a.data->range[QR].max;
    DisplayData* data[] = {a.data.get(), b.data.get(), c.data.get()};
    ShareRanges(data, 3);
    for (DisplayData* d : data) {
        EXPECT_EQ(d->range[QR].min, lo);
        EXPECT_EQ(d->range[QR].max, hi);
        EXPECT_EQ(d->levels[0][QR], lo);
        EXPECT_EQ(d->levels[LevelCount - 1][QR], hi);
        EXPECT_EQ(d->levels[7][QR], a.data->levels[7][QR]);
    }
    // One pane alone keeps its range and levels, bit for bit.
    DisplayFixture one;
    testing::VaryFlow(*one.state);
    CalcDisplayData(*one.state, *one.data);
    const DisplayData before = *one.data;
    DisplayData* single[] = {one.data.get()};
    ShareRanges(single, 1);
    for (int Jg = 0; Jg < kQuantityCount; ++Jg) {
        EXPECT_EQ(one.data->range[Jg].min, before.range[Jg].min) << Jg;
        for (int k = 0; k < LevelCount; ++k)
            EXPECT_EQ(one.data->levels[k][Jg], before.levels[k][Jg]) << Jg << " " << k;
    }
}

}  // namespace
}  // namespace aerostep
