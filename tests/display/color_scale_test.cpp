#include <gtest/gtest.h>

#include <limits>

#include "display/color_maps.h"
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

// Each map's ends as published (matplotlib's tables, 8 bits), the diverging
// map blue below and red above as the difference map; the bands run from the
// low end to the high end, and the design's palette is the scale above.
TEST(ColorScale, ColourMapsRunFromTheirLowEndToTheirHighEnd) {
    struct Case {
        ColorMapId map;
        const char* name;
        QRgb low, high;
    } cases[] = {
        {ColorMapId::Design, "design", qRgb(255, 0, 0), qRgb(0, 50, 255)},
        {ColorMapId::Viridis, "viridis", qRgb(68, 1, 84), qRgb(253, 231, 37)},
        {ColorMapId::Cividis, "cividis", qRgb(0, 34, 78), qRgb(254, 232, 56)},
        {ColorMapId::Coolwarm, "coolwarm", qRgb(59, 76, 192), qRgb(180, 4, 38)},
        {ColorMapId::Grey, "grey", qRgb(0, 0, 0), qRgb(255, 255, 255)},
    };
    ColorScale design;
    BuildColorScale(design);
    for (const Case& c : cases) {
        ColorMapId parsed = ColorMapId::Design;
        ASSERT_TRUE(ParseColorMapName(c.name, parsed)) << c.name;
        EXPECT_EQ(parsed, c.map);
        EXPECT_STREQ(ColorMapName(c.map), c.name);
        ColorScale s;
        BuildColorScale(s, c.map);
        EXPECT_EQ(s.ColorTable[0], c.low) << c.name;
        EXPECT_EQ(s.ColorTable[LevelCount - 1], c.high) << c.name;
        EXPECT_EQ(s.BandBrushes[LevelCount - 1].color().rgb(), c.high) << c.name;
        EXPECT_EQ(s.SurfaceColor, design.SurfaceColor);
        if (c.map == ColorMapId::Design) {
            EXPECT_EQ(s.ColorTable, design.ColorTable);
        }
    }
    const QRgb mid = ColorMapColor(ColorMapId::Coolwarm, 0.5);
    EXPECT_GT(qRed(mid), 200) << "coolwarm is light in the middle";
    EXPECT_GT(qBlue(mid), 200);
    ColorMapId none = ColorMapId::Grey;
    EXPECT_FALSE(ParseColorMapName("jet", none));
    EXPECT_EQ(none, ColorMapId::Grey);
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
