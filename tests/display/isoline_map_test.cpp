#include "display/isoline_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "display/format_g.h"
#include "display/raster.h"
#include "display_fixture.h"
#include "tests/case_name.h"

namespace aerostep::testing {
namespace {

// The text boxes lie within the corner from (W - 120, H - 40); tests on the map
// leave that corner out.
bool InTextCorner(int x, int y, int W, int H) {
    return x >= W - 120 && y >= H - 40;
}

// Uniform field (the initial state): every quad is band 0 (red), no isoline
// pixel; the map fills the width of 400 x 300 and is about 137 pixels high.
TEST(IsolineMap, UniformFieldIsAllBandZero) {
    DisplayFixture fx;
    QImage img = WhitePicture(400, 300);
    DrawIsolineMap(img, 400, 300, QR, *fx.data, fx.scale);
    const QRgb red = fx.scale.ColorTable[0];
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 400; ++x) {
            if (InTextCorner(x, y, 400, 300) || y >= 289) continue;  // texts, legend
            const QRgb c = img.pixel(x, y);
            ASSERT_NE(c, kBlackPixel) << "isoline pixel at (" << x << ", " << y << ")";
            // s = 400 / 242: 83 rows of quads reach row 300 - trunc(83 s) = 163.
            ASSERT_EQ(c, y >= 163 ? red : kWhite) << "at (" << x << ", " << y << ")";
        }
    }
}

// Legend of a 400 x 300 picture with the default grid: x_start = 400 * 48 / 240
// + 10 = 90, w = (280 - 90) / 16 = 11, boxes over x = 90..265 in rows 289..299.
// The texts start at x = 280; at rows 260 and 280 they would cover the flow
// above the step's top (row 300 - trunc(17 s) = 272), so they stand in two
// lines of 13 rows below it, from rows 274 and 287.
TEST(IsolineMap, LegendGeometry) {
    DisplayFixture fx;
    QImage img = WhitePicture(400, 300);
    DrawIsolineMap(img, 400, 300, QR, *fx.data, fx.scale);
    for (int k = 0; k < LevelCount; ++k)
        for (int x = 90 + 11 * k; x < 90 + 11 * (k + 1); ++x)
            for (int y = 289; y < 300; ++y)
                ASSERT_EQ(img.pixel(x, y), fx.scale.ColorTable[k])
                    << "box " << k << " at " << x << "," << y;
    const QRgb red = fx.scale.ColorTable[0];
    EXPECT_EQ(img.pixel(150, 288), red) << "the boxes start in row 289";
    EXPECT_EQ(img.pixel(266, 295), red) << "the last box ends at x = 265";
    for (int row : {274, 287}) {
        EXPECT_EQ(img.pixel(279, row + 5), red) << "text box starts at x = 280";
        if (row == 274) {
            EXPECT_EQ(img.pixel(290, row - 1), red) << "text box starts in row 274";
        }
        bool label = false;  // white box with black glyphs
        for (int x = 280; x < 320; ++x)
            for (int y = row; y < row + 12; ++y) label |= img.pixel(x, y) == kBlackPixel;
        EXPECT_TRUE(label) << "no text in row " << row;
        EXPECT_EQ(img.pixel(280, row), kWhite) << "text box corner";
    }
    // A picture narrower than 182 pixels has no room for the boxes.
    QImage narrow = WhitePicture(180, 300);
    DrawIsolineMap(narrow, 180, 300, QR, *fx.data, fx.scale);
    EXPECT_NE(narrow.pixel(46, 299), fx.scale.ColorTable[1]);
}

// The map of a developed flow with and without its texts. Where the texts
// fit below the step's top (the windows the program opens at start-up, and
// larger ones), they are drawn as they always were: in the default font
// from (W - 120, H - 40) and (W - 120, H - 20). Where they do not (narrow
// windows, such as nine tiled ones), they change no pixel of a quad with a
// flow corner, yet are still drawn where the step leaves any room.
struct MapSize {
    int W, H;
};

class MapTexts : public ::testing::Test {
  protected:
    MapTexts() {
        VaryFlow(*fx.state);
        CalcDisplayFields(*fx.state, *fx.data);
        CalcRangesAndLevels(*fx.data);
    }
    QImage Map(int W, int H, bool texts) const {
        QImage img = WhitePicture(W, H);
        if (texts) {
            DrawIsolineMap(img, W, H, QP, *fx.data, fx.scale);
        } else {
            DrawIsolineRows(raster::Canvas(img, W, H), W, H, QP, *fx.data, fx.scale);
        }
        return img;
    }
    DisplayFixture fx;
};

TEST_F(MapTexts, WhereTheyFitTheMapIsAsItWas) {
    // The five windows at start-up on a 1600 x 1000 screen, and others.
    for (const MapSize& m :
         {MapSize{792, 421}, MapSize{792, 271}, MapSize{792, 272}, MapSize{690, 370},
          MapSize{640, 480}, MapSize{1600, 900}, MapSize{1000, 164}}) {
        SCOPED_TRACE(std::to_string(m.W) + " x " + std::to_string(m.H));
        QImage old = Map(m.W, m.H, false);
        char text[48] = "max=";
        FormatG(fx.data->range[QP].max, text + 4, sizeof text - 4);
        raster::DrawLabel(old, m.W, m.H, m.W - 120, m.H - 40, text);
        std::strcpy(text, "min=");
        FormatG(fx.data->range[QP].min, text + 4, sizeof text - 4);
        raster::DrawLabel(old, m.W, m.H, m.W - 120, m.H - 20, text);
        EXPECT_TRUE(Map(m.W, m.H, true) == old);
    }
}

TEST_F(MapTexts, NeverCoverTheFlow) {
    for (const MapSize& m : {MapSize{400, 300}, MapSize{484, 300}, MapSize{525, 271},
                             MapSize{300, 300}, MapSize{177, 330}, MapSize{150, 200}}) {
        SCOPED_TRACE(std::to_string(m.W) + " x " + std::to_string(m.H));
        const QImage with = Map(m.W, m.H, true), without = Map(m.W, m.H, false);
        // The quads of node column XFront = 49 and row YTop = 17 and all
        // before them have a flow corner.
        const double s = std::min(m.W / 242.0, m.H / 82.0);
        const int faceCol = int(s * 50), topRow = m.H - int(s * 17);
        int changed = 0;
        for (int y = 0; y < m.H; ++y)
            for (int x = 0; x < m.W; ++x) {
                if (with.pixel(x, y) == without.pixel(x, y)) continue;
                ++changed;
                ASSERT_TRUE(x > faceCol && y > topRow)
                    << "text pixel over the flow at " << x << "," << y;
            }
        EXPECT_GT(changed, 50) << "no texts drawn";
    }
}

// Field value i at node i on a 484 x 300 picture: s = 2 pixels per node and
// levels 16.2 k, so level k crosses the map at x = 32.4 k. The isolines are
// vertical lines in those columns (truncated) over the map's height (83 rows
// of quads reach row 300 - 166 = 134), and nowhere else above the legend and
// the texts (which start at row 260).
TEST(IsolineMap, LinearFieldCrossings) {
    DisplayFixture fx;
    fx.Fill(QP, [](int x, int) { return x; });
    QImage img = WhitePicture(484, 300);
    DrawIsolineMap(img, 484, 300, QP, *fx.data, fx.scale);
    bool isoline[484] = {};
    for (int x : {0, 32, 64, 97, 129, 162, 194, 226, 259, 291, 324, 356, 388, 421, 453})
        isoline[x] = true;
    for (int y = 0; y < 260; ++y) {
        for (int x = 0; x < 484; ++x) {
            const bool black = img.pixel(x, y) == kBlackPixel;
            ASSERT_EQ(black, isoline[x] && y >= 134) << "at (" << x << ", " << y << ")";
        }
    }
    // Quad i (mean i + 0.5) lies in band ceil((i + 0.5) / 16.2): quad 40 in band 3.
    EXPECT_EQ(img.pixel(81, 200), fx.scale.ColorTable[3]);
}

// One quad whose mean lies exactly on level k is filled with band k; a quad
// whose corners straddle several levels gets one curve per level.
TEST(IsolineMap, CellBandAndCurves) {
    LevelTable levels{};
    for (int k = 0; k < LevelCount; ++k) levels[k][QE] = k;
    ColorScale scale;
    BuildColorScale(scale);
    QImage img = WhitePicture(40, 40);
    // Corners 2, 4, 2, 4 (mean 3): band 3; value 2 + x / 10 across 20 pixels, so
    // the levels 2, 3 and 4 cross at x = 0, 10 and 20 on every row 0..20.
    DrawIsolineCell(img, 40, 40, 0.0, 20.0, 0.0, 20.0, 2.0, 4.0, 2.0, 4.0, QE, levels, scale);
    EXPECT_EQ(img.pixel(5, 30), scale.ColorTable[3]);
    for (int y = 20; y < 40; ++y)
        for (int x : {0, 10, 20}) EXPECT_EQ(img.pixel(x, y), kBlackPixel) << x << "," << y;
    EXPECT_EQ(img.pixel(25, 30), kWhite) << "nothing drawn right of the quad";
}

// One quad by its definition: its band colour over columns X0..X1 - 1 and
// rows H - Y1 .. H - Y0 - 1, then a black pixel wherever a level lies between
// the interpolant's values at the two ends of a pixel row yy = Y0..Y1 (at x
// = trunc of the crossing) or of a pixel column xx = X0..X1, every level
// tried.
void ReferenceCell(QImage& img, int H, double x0, double x1, double y0, double y1, double f00,
                   double f10, double f01, double f11, const LevelTable& levels, int Jg, QRgb fill,
                   bool filled) {
    const int X0 = int(x0), X1 = int(x1), Y0 = int(y0), Y1 = int(y1);
    const auto set = [&](double x, double y, QRgb c) {
        if (!(x > -1e8 && x < 1e8 && y > -1e8 && y < 1e8)) return;
        const int px = int(x), py = int(y);
        if (px >= 0 && px < img.width() && py >= 0 && py < img.height()) img.setPixel(px, py, c);
    };
    if (filled)
        for (int y = H - Y1; y < H - Y0; ++y)
            for (int x = X0; x < X1; ++x) set(x, y, fill);
    for (int yy = Y0; yy <= Y1; ++yy) {
        const double t = (yy - y0) / (y1 - y0);
        const double a = f00 * (1 - t) + f01 * t, b = f10 * (1 - t) + f11 * t;
        if (a == b) continue;
        for (int k = 0; k < LevelCount; ++k) {
            const double L = levels[k][Jg];
            if (L >= std::min(a, b) && L <= std::max(a, b))
                set(x0 + (L - a) / (b - a) * (x1 - x0), H - yy, kBlackPixel);
        }
    }
    for (int xx = X0; xx <= X1; ++xx) {
        const double t = (xx - x0) / (x1 - x0);
        const double a = f00 * (1 - t) + f10 * t, b = f01 * (1 - t) + f11 * t;
        if (a == b) continue;
        for (int k = 0; k < LevelCount; ++k) {
            const double L = levels[k][Jg];
            if (L >= std::min(a, b) && L <= std::max(a, b)) {
                const double y = y0 + (L - a) / (b - a) * (y1 - y0);
                if (y > -1e8 && y < 1e8) set(xx, H - int(y), kBlackPixel);
            }
        }
    }
}

// Quads of every size from a fraction of a pixel to many pixels, at
// fractional places, with corners near and far from the levels (levels in
// ascending order, and equal ones), give the pixels of their definition:
// the levels that no row or column of a quad can cross are passed over, and
// only those.
TEST(IsolineMap, QuadsHaveTheirDefinedPixels) {
    ColorScale scale;
    BuildColorScale(scale);
    std::mt19937 random(1912);
    std::uniform_real_distribution<double> place(0.0, 30.0), size(0.05, 12.0), value(-1.0, 17.0),
        spread(0.0, 1.0);
    for (bool ascending : {true, false}) {
        LevelTable levels{};
        for (int k = 0; k < LevelCount; ++k) levels[k][QE] = ascending ? k : k / 2;
        for (int trial = 0; trial < 4000; ++trial) {
            const double x0 = place(random), y0 = place(random);
            const double x1 = x0 + size(random), y1 = y0 + size(random);
            // Corners close to one another (most quads cross no level) or far apart.
            const double base = value(random), width = trial % 4 == 0 ? 6.0 : 0.3;
            const double f[4] = {base + width * spread(random), base + width * spread(random),
                                 base + width * spread(random), base + width * spread(random)};
            QImage got = WhitePicture(48, 48), expected = WhitePicture(48, 48);
            DrawIsolineCell(got, 48, 48, x0, x1, y0, y1, f[0], f[1], f[2], f[3], QE, levels, scale);
            const int band = BandIndex(levels, (f[0] + f[2] + f[1] + f[3]) * 0.25, QE);
            ReferenceCell(expected, 48, x0, x1, y0, y1, f[0], f[1], f[2], f[3], levels, QE,
                          band >= 0 ? scale.ColorTable[band] : 0, band >= 0);
            ASSERT_TRUE(got == expected)
                << "quad " << x0 << ".." << x1 << " x " << y0 << ".." << y1 << ", values " << f[0]
                << " " << f[1] << " " << f[2] << " " << f[3];
        }
    }
}

// NaN, +-inf and 1e300 in the field: nothing undefined happens (the sanitizer
// build checks every conversion), a quad around a nan node is left unfilled,
// and an all-nan field fills no quad and sets no isoline pixel.
// A map drawn band by band has the pixels of the whole drawing: bands of one
// row each (every cut between two rows of quads and through them), the cuts
// IsolineBandCuts makes, and maps that fill the width or the height.
TEST(IsolineMap, BandsOfRowsDrawTheWholeMap) {
    DisplayFixture fx;
    fx.Fill(QUy, [](int x, int y) { return std::sin(0.11 * x) * std::cos(0.13 * y) + 0.01 * x; });
    for (const QSize size : {QSize(400, 300), QSize(1600, 200), QSize(317, 211)}) {
        const int W = size.width(), H = size.height();
        QImage whole = WhitePicture(W, H);
        DrawIsolineMap(whole, W, H, QUy, *fx.data, fx.scale);
        std::vector<std::vector<int>> sets;
        std::vector<int> rows(H + 1);
        for (int y = 0; y <= H; ++y) rows[y] = y;
        sets.push_back(rows);
        for (int count : {2, 3, 4}) {
            const std::vector<int> cuts = IsolineBandCuts(W, H, *fx.data, count);
            ASSERT_EQ(cuts.size(), std::size_t(count + 1));
            EXPECT_EQ(cuts.front(), 0);
            EXPECT_EQ(cuts.back(), H);
            EXPECT_TRUE(std::is_sorted(cuts.begin(), cuts.end()));
            sets.push_back(cuts);
        }
        for (const std::vector<int>& cuts : sets) {
            QImage banded = WhitePicture(W, H);
            const raster::Canvas canvas(banded, W, H);
            for (std::size_t k = 0; k + 1 < cuts.size(); ++k)
                DrawIsolineRows(canvas.Rows(cuts[k], cuts[k + 1]), W, H, QUy, *fx.data, fx.scale);
            FinishIsolineMap(banded, W, H, QUy, *fx.data);
            EXPECT_TRUE(banded == whole) << W << " x " << H << ", " << cuts.size() - 1 << " bands";
        }
    }
}

TEST(IsolineMap, NonFiniteField) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    DisplayFixture fx;
    fx.Fill(QS, [&](int x, int y) {
        if (x == 50 && y == 20) return nan;
        if (x == 120 && y == 40) return inf;
        if (x == 121 && y == 40) return -inf;
        if (x == 200 && y == 60) return 1e300;
        if (x == 10 && y == 70) return -1e300;
        return std::sin(0.1 * x) + std::cos(0.2 * y);
    });
    for (int W : {484, 1600, 50}) {
        QImage img = WhitePicture(W, 600);
        DrawIsolineMap(img, W, 600, QS, *fx.data, fx.scale);
        if (W == 484) {  // s = 2: quad (50, 20) has the only pixel (101, 600 - 41)
            EXPECT_EQ(img.pixel(101, 559), kWhite) << "quad with a nan corner filled";
            EXPECT_NE(img.pixel(105, 559), kWhite) << "ordinary quad not filled";
        }
    }

    fx.Fill(QS, [&](int, int) { return nan; });
    QImage img = WhitePicture(484, 300);
    DrawIsolineMap(img, 484, 300, QS, *fx.data, fx.scale);
    const int legendTop = 300 - (364 - 106) / LevelCount;
    for (int y = 0; y < legendTop; ++y)
        for (int x = 0; x < 364; ++x) ASSERT_EQ(img.pixel(x, y), kWhite) << x << "," << y;
}

// ------------------------------------------------------ the pointer on a map

// A pixel and the cell the pointer finds there (none: i = -1), worked out
// from the map's layout: node (i, j) on pixel (trunc s i, H - trunc s j), so
// the nearest node to the pixel's centre, map point (px + 0.5, H - py + 0.5);
// cell centres at
// ((i - 1.5) 3 / 240, (j - 1.5) / 80).
struct PointerCase {
    const char* what;
    int W, H, My;
    int px, py;
    int i, j;
};

class IsolinePointer : public ::testing::TestWithParam<PointerCase> {};

TEST_P(IsolinePointer, FindsTheCellUnderThePixel) {
    const PointerCase& c = GetParam();
    DisplayFixture fx;
    if (c.My != fx.state->params.My) {
        fx.state->params.My = c.My;
        fx.state->Reinitialise();
        CalcDisplayFields(*fx.state, *fx.data);
    }
    fx.Fill(QP, [](int x, int y) { return 1000.0 * x + y; });
    MapPoint p;
    const bool found = IsolinePointAt(c.W, c.H, QP, *fx.data, c.px, c.py, p);
    if (c.i < 0) {
        EXPECT_FALSE(found) << "found cell (" << p.i << ", " << p.j << ")";
        return;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(p.i, c.i);
    EXPECT_EQ(p.j, c.j);
    EXPECT_EQ(p.value, 1000.0 * c.i + c.j) << "the value of another cell";
    EXPECT_DOUBLE_EQ(p.x, (c.i - 1.5) * 3.0 / 240);
    EXPECT_DOUBLE_EQ(p.y, (c.j - 1.5) / 80);
}

// 484 x 300 fills the width (s = 484 / 242 = 2 < 300 / 82): legend boxes of
// 16 pixels from x = 484 * 48 / 240 + 10 = 106 in rows 284..299, texts from
// x = 364 below the step's top in row 266 (from row 260 they would cover the
// flow). 1000 x 164 fills the height (s = 164 / 82 = 2 < 1000 / 242): the
// map ends at x = 486, boxes of 41 from x = 210 in rows 123..163. 400 x 300:
// s = 400 / 242, a fraction.
INSTANTIATE_TEST_SUITE_P(
    BothScales, IsolinePointer,
    ::testing::Values(
        PointerCase{"width: inner node", 484, 300, 16, 100, 200, 50, 50},
        PointerCase{"width: the pixel of node (2, 2)", 484, 300, 16, 4, 296, 2, 2},
        PointerCase{"width: right half of a spacing goes up", 484, 300, 16, 5, 296, 3, 2},
        PointerCase{"width: inlet ghost column", 484, 300, 16, 2, 296, -1, -1},
        PointerCase{"width: step cell", 484, 300, 16, 200, 270, -1, -1},
        PointerCase{"width: first row above the step", 484, 300, 16, 200, 264, 100, 18},
        PointerCase{"width: left of the texts", 484, 300, 16, 363, 262, 182, 19},
        PointerCase{"width: where the texts stood over the flow", 484, 300, 16, 400, 262, 200, 19},
        PointerCase{"width: on the texts, below the step's top", 484, 300, 16, 400, 270, -1, -1},
        PointerCase{"width, no step: above the legend", 484, 300, 0, 200, 283, 100, 9},
        PointerCase{"width, no step: on the legend", 484, 300, 0, 200, 290, -1, -1},
        PointerCase{"width, no step: left of the legend", 484, 300, 0, 105, 290, 53, 5},
        PointerCase{"height: inner node", 1000, 164, 16, 100, 64, 50, 50},
        PointerCase{"height: last interior column", 1000, 164, 16, 481, 100, 241, 32},
        PointerCase{"height: outlet ghost column", 1000, 164, 16, 484, 100, -1, -1},
        PointerCase{"height: right of the map", 1000, 164, 16, 600, 20, -1, -1},
        PointerCase{"height: ceiling ghost row", 1000, 164, 16, 100, 0, -1, -1},
        PointerCase{"height: last interior row", 1000, 164, 16, 100, 3, 50, 81},
        PointerCase{"height, no step: on the legend", 1000, 164, 0, 300, 130, -1, -1},
        PointerCase{"height, no step: above the legend", 1000, 164, 0, 300, 122, 150, 21},
        PointerCase{"fraction: 83.5 / s = 50.52, 100.5 / s = 60.8", 400, 300, 16, 83, 200, 51, 61},
        PointerCase{"outside the picture", 484, 300, 16, 484, 10, -1, -1},
        PointerCase{"negative pixel", 484, 300, 16, -1, 200, -1, -1}),
    NameFromWhat());

// The pointer on the isolines that the renderer drew: with the value i (or j)
// at node (i, j), the pointer on any black pixel of level L finds a cell whose
// value lies within half a spacing of L, plus the half pixel a crossing is
// truncated by, in both scales.
TEST(IsolinePointer, OnTheDrawnIsolines) {
    DisplayFixture fx;
    struct Layout {
        int W, H;
    };
    for (const Layout& size : {Layout{484, 300}, Layout{1000, 164}, Layout{700, 500}}) {
        for (const bool alongX : {true, false}) {
            fx.Fill(QP, [alongX](int x, int y) { return alongX ? x : y; });
            QImage img = WhitePicture(size.W, size.H);
            DrawIsolineMap(img, size.W, size.H, QP, *fx.data, fx.scale);
            const double s = IsolineMapLayout(size.W, size.H, fx.data->grid).s;
            int checked = 0;
            for (int py = 0; py < size.H; ++py) {
                for (int px = 0; px < size.W; ++px) {
                    if (img.pixel(px, py) != kBlackPixel) continue;
                    MapPoint p;
                    if (!IsolinePointAt(size.W, size.H, QP, *fx.data, px, py, p)) continue;
                    double nearest = 1e9;  // the closest level to the value found
                    for (int k = 0; k < LevelCount; ++k)
                        nearest = std::min(nearest, std::abs(p.value - fx.data->levels[k][QP]));
                    ASSERT_LE(nearest, 0.5 + 0.5 / s)
                        << size.W << "x" << size.H << (alongX ? " x" : " y") << " pixel (" << px
                        << ", " << py << ") finds cell (" << p.i << ", " << p.j << ")";
                    ++checked;
                }
            }
            EXPECT_GT(checked, 100) << size.W << "x" << size.H << ": too few isoline pixels";
        }
    }
}

}  // namespace
}  // namespace aerostep::testing
