#include <gtest/gtest.h>

#include <limits>

#include "display_fixture.h"

namespace aerostep::testing {
namespace {

// The band colours for 16 bands, red for low values to blue for high ones.
TEST(ColorScale, TableOfSixteenBands) {
    const int expected[LevelCount][3] = {{255, 0, 0},   {255, 63, 0},  {255, 127, 0}, {255, 191, 0},
                                         {255, 255, 0}, {218, 255, 0}, {180, 255, 0}, {143, 255, 0},
                                         {0, 255, 0},   {0, 255, 155}, {0, 255, 205}, {0, 254, 255},
                                         {0, 203, 255}, {0, 152, 255}, {0, 101, 255}, {0, 50, 255}};
    ColorScale s;
    BuildColorScale(s);
    for (int k = 0; k < LevelCount; ++k) {
        const QRgb c = s.ColorTable[k];
        EXPECT_EQ(qRed(c), expected[k][0]) << "band " << k;
        EXPECT_EQ(qGreen(c), expected[k][1]) << "band " << k;
        EXPECT_EQ(qBlue(c), expected[k][2]) << "band " << k;
        EXPECT_EQ(s.BandBrushes[k].color().rgb(), c) << "brush " << k;
    }
    EXPECT_EQ(s.OutlinePen.color().rgb(), qRgb(0, 0, 0));
    EXPECT_EQ(s.AxisPen.color().rgb(), qRgb(200, 0, 0));
    EXPECT_EQ(s.ZeroAxisPen.color().rgb(), qRgb(0, 150, 0));
    EXPECT_EQ(s.AxisPen.width(), 2);
    EXPECT_EQ(s.ZeroAxisPen.width(), 2);
    EXPECT_EQ(s.SurfaceColor, qRgb(100, 200, 255));
}

// Levels of the range 0..15 are 0, 1, ..., 15: a value on a level is in that
// band, a value just above it in the next, the maximum in band 15.
TEST(ColorScale, BandIndex) {
    LevelTable levels{};
    for (int k = 0; k < LevelCount; ++k) levels[k][QP] = k;
    struct Case {
        double value;
        int band;
    };
    const Case cases[] = {{0.0, 0},
                          {-3.0, 0},
                          {1.0, 1},
                          {0.5, 1},
                          {7.0, 7},
                          {7.001, 8},
                          {15.0, 15},
                          {14.5, 15},
                          {15.5, -1},
                          {std::numeric_limits<double>::quiet_NaN(), -1},
                          {std::numeric_limits<double>::infinity(), -1},
                          {-std::numeric_limits<double>::infinity(), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(BandIndex(levels, c.value, QP), c.band) << "value " << c.value;

    // A uniform field: every level equals the value, so everything is band 0.
    LevelTable flat{};
    for (int k = 0; k < LevelCount; ++k) flat[k][QR] = 1.4;
    EXPECT_EQ(BandIndex(flat, 1.4, QR), 0);
}

}  // namespace
}  // namespace aerostep::testing
