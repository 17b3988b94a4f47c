#include "display/surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "display_fixture.h"

namespace aerostep::testing {
namespace {

ViewSettings DefaultView(int cx = 150, int cy = 150) {
    ViewSettings v;  // rotation 200, tilt 35, zoom 0.6
    v.centre = QPoint(cx, cy);
    return v;
}

bool Near(QPoint a, QPoint b, int tol = 1) {
    return std::abs(a.x() - b.x()) <= tol && std::abs(a.y() - b.y()) <= tol;
}

int CountColour(const QImage& img, QRgb c) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == c;
    return n;
}

// The default view of a 400 x 300 surface window, worked out by hand:
// size = trunc(300 * 0.6) = 180, A = 540, B = C = 180, the axis vectors and
// the origin that centres the box on (150, 150).
// The rectangle the projected box covers.
QRect Bounds(const SurfaceProjection& p) {
    QRect r(p.O, p.O);
    for (QPoint base : {QPoint(0, 0), p.Pa, p.Pb, p.Pa + p.Pb})
        for (QPoint up : {QPoint(0, 0), p.Pc}) r |= QRect(p.O + base + up, QSize(1, 1));
    return r;
}

// A tiled window (wide and low) cut the default surface at its left edge:
// KeepInside moves it in, before the drag, only along a side where it
// fits; a box larger than its window stays where it was; Shrink fits it.
TEST(Surface, FitKeepsTheBoxInsideWhereItCan) {
    DisplayFixture fx;
    fx.Fill(QP, [](int x, int y) { return 1.0 + 0.01 * x + 0.02 * y; });
    struct Case {
        int W, H;
    } cases[] = {{692, 260}, {400, 300}, {800, 400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.W) + " x " + std::to_string(c.H));
        ViewSettings v = DefaultView();
        const int r = std::min(c.W / 2, c.H / 2);
        v.centre = QPoint(r, r);
        const SurfaceProjection bare = ProjectAxes(*fx.data, QP, c.W, c.H, Surface, 0, v);
        v.fit = SurfaceFit::KeepInside;
        const SurfaceProjection kept = ProjectAxes(*fx.data, QP, c.W, c.H, Surface, 0, v);
        const QRect b = Bounds(bare), k = Bounds(kept);
        EXPECT_EQ(k.size(), b.size());
        if (b.width() <= c.W) {
            EXPECT_LT(b.left(), 0) << "the case shows no cut";
            EXPECT_EQ(k.left(), 0) << "moved in, and no further";
        } else {
            EXPECT_EQ(k.left(), b.left()) << "too wide to fit: left alone";
        }
        if (b.height() > c.H) {
            EXPECT_EQ(k.top(), b.top());
        }
        v.drag = QPoint(-500, 40);  // the drag still moves it anywhere
        EXPECT_EQ(ProjectAxes(*fx.data, QP, c.W, c.H, Surface, 0, v).O, kept.O + v.drag);
        v.drag = QPoint(0, 0);
        v.fit = SurfaceFit::Shrink;
        const QRect s = Bounds(ProjectAxes(*fx.data, QP, c.W, c.H, Surface, 0, v));
        EXPECT_TRUE(QRect(0, 0, c.W, c.H).contains(s)) << "shrunk to fit";
    }
}

TEST(Surface, DefaultProjection) {
    DisplayFixture fx;
    fx.Fill(QP, [](int x, int y) { return 1.0 + 0.01 * x + 0.02 * y; });
    const SurfaceProjection p = ProjectAxes(*fx.data, QP, 400, 300, Surface, 0, DefaultView());
    EXPECT_EQ(p.size, 180);
    EXPECT_EQ(p.A, 540);
    EXPECT_EQ(p.B, 180);
    EXPECT_EQ(p.C, 180);
    EXPECT_EQ(p.Pa, QPoint(507, -105));
    EXPECT_EQ(p.Pb, QPoint(-61, -97));
    EXPECT_EQ(p.Pc, QPoint(0, -147));
    EXPECT_EQ(p.O, QPoint(-73, 324));
    EXPECT_EQ(p.O + p.Pa, QPoint(434, 219));
    EXPECT_EQ(p.O + p.Pb, QPoint(-134, 227));
    EXPECT_EQ(p.O + p.Pc, QPoint(-73, 177));

    // Nodes at the value min lie on the base axes, the value max C cos b above.
    NodePlane nodes;
    ProjectNodes(*fx.data, QP, p, nodes);
    EXPECT_EQ(nodes[0][0], p.O) << "node (0, 0) holds the minimum";
    fx.Fill(QP, [](int x, int y) { return x == 242 && y == 82 ? 1.0 : 0.0; });
    const SurfaceProjection q = ProjectAxes(*fx.data, QP, 400, 300, Surface, 0, DefaultView());
    ProjectNodes(*fx.data, QP, q, nodes);
    EXPECT_TRUE(Near(nodes[0][242], q.O + q.Pa)) << "x axis end";
    EXPECT_TRUE(Near(nodes[82][0], q.O + q.Pb)) << "y axis end";
    EXPECT_TRUE(Near(nodes[82][242], q.O + q.Pa + q.Pb + q.Pc, 2)) << "maximum raised by C cos b";

    // A stereogram pane uses zoomStereo (0.7): size trunc(300 * 0.7) = 210.
    EXPECT_EQ(ProjectAxes(*fx.data, QP, 400, 300, Stereogram, 1, DefaultView()).size, 210);
}

// Painter's order by the quadrant of the normalised angle, farthest quads first,
// with the axes in front drawn again.
TEST(Surface, PaintersOrder) {
    struct Case {
        int angle;
        bool rowsUp, colsUp;
        bool zeroPa, zeroPb, basePa, basePb, basePc;
    };
    const Case cases[] = {
        {0, true, true, false, false, false, false, false},
        {90, true, true, false, false, false, false, false},
        {91, false, true, true, false, true, false, true},
        {180, false, true, true, false, true, false, true},
        {200, false, false, true, true, true, true, true},
        {270, false, false, true, true, true, true, true},
        {271, true, false, false, true, false, true, true},
        {359, true, false, false, true, false, true, true},
        {360, true, true, false, false, false, false, false},
        {-1, true, false, false, true, false, true, true},  // rotation 0, right stereo pane
        {361, true, true, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        const QuadOrder o = SurfaceQuadOrder(c.angle);
        EXPECT_EQ(o.rowsAscending, c.rowsUp) << "angle " << c.angle;
        EXPECT_EQ(o.columnsAscending, c.colsUp) << "angle " << c.angle;
        EXPECT_EQ(o.zeroPa, c.zeroPa) << "angle " << c.angle;
        EXPECT_EQ(o.zeroPb, c.zeroPb) << "angle " << c.angle;
        EXPECT_EQ(o.basePa, c.basePa) << "angle " << c.angle;
        EXPECT_EQ(o.basePb, c.basePb) << "angle " << c.angle;
        EXPECT_EQ(o.basePc, c.basePc) << "angle " << c.angle;
    }
    EXPECT_EQ(NormaliseAngle(-1), 359);
    EXPECT_EQ(NormaliseAngle(360), 0);
}

// Zero-level axes: below the base plane for an all-positive quantity, above
// the top of the box for an all-negative one, absent for a uniform one.
TEST(Surface, ZeroLevel) {
    struct Case {
        const char* what;
        double lo, hi;
        bool defined;
        int minZ0, maxZ0;  // bounds of z0 (screen y offset, down positive)
    };
    const Case cases[] = {
        {"all positive", 1.0, 2.0, true, 1, 1 << 20},
        {"all negative", -2.0, -1.0, true, -(1 << 20), -148},
        {"zero in the middle", -1.0, 1.0, true, -74, -73},
        {"uniform", 1.0, 1.0, false, 0, 0},
    };
    for (const Case& c : cases) {
        DisplayFixture fx;
        fx.Fill(QH, [&](int x, int) { return x < 100 ? c.lo : c.hi; });
        const SurfaceProjection p = ProjectAxes(*fx.data, QH, 400, 300, Surface, 0, DefaultView());
        EXPECT_EQ(p.hasZeroLevel, c.defined) << c.what;
        EXPECT_GE(p.z0, c.minZ0) << c.what;
        EXPECT_LE(p.z0, c.maxZ0) << c.what;
        EXPECT_EQ(p.Z0, p.O + QPoint(0, p.z0)) << c.what;
    }
}

// Uniform quantity (the initial state): every node on the base plane, no
// zero-level axis, the whole surface band 0; with the colour toggle off the
// quads take SurfaceColor. SurfaceDoneEvent is signalled at the end.
TEST(Surface, UniformFieldAndColourToggle) {
    DisplayFixture fx;
    NodePlane nodes;
    const QRgb green = qRgb(0, 150, 0);
    for (bool colorOn : {true, false}) {
        SurfaceDoneEvent().Reset();
        ViewSettings v = DefaultView(200, 150);
        v.colorOn = colorOn;
        QImage img(400, 300, QImage::Format_RGB32);
        const SurfaceProjection p =
            DrawSurface(img, 400, 300, QR, Surface, 0, v, *fx.data, fx.scale, nodes);
        EXPECT_TRUE(SurfaceDoneEvent().IsSet());
        EXPECT_FALSE(p.hasZeroLevel);
        EXPECT_EQ(nodes[0][0], p.O);
        EXPECT_EQ(CountColour(img, green), 0) << "zero-level axis drawn for a uniform field";
        const int band0 = CountColour(img, fx.scale.ColorTable[0]);
        const int plain = CountColour(img, fx.scale.SurfaceColor);
        EXPECT_EQ(band0 > 1000, colorOn) << "band 0 pixels: " << band0;
        EXPECT_EQ(plain > 1000, !colorOn) << "surface colour pixels: " << plain;
        EXPECT_GT(CountColour(img, qRgb(200, 0, 0)), 100) << "base axes";
        EXPECT_EQ(img.pixel(0, 0), kWhite) << "background";
    }
}

// A quantity with a bump is drawn with several bands and the zero-level axes
// (values around zero); the drawing stays inside the rect it was given.
TEST(Surface, BandsOfAVaryingField) {
    DisplayFixture fx;
    fx.Fill(QUy, [](int x, int y) { return std::sin(0.05 * x) * std::cos(0.07 * y); });
    NodePlane nodes;
    QImage img = WhitePicture(500, 400);
    DrawSurface(img, 400, 300, QUy, Surface, 0, DefaultView(200, 150), *fx.data, fx.scale, nodes);
    int bands = 0;
    for (int k = 0; k < LevelCount; ++k) bands += CountColour(img, fx.scale.ColorTable[k]) > 20;
    EXPECT_GE(bands, 12) << "too few bands visible";
    EXPECT_GT(CountColour(img, qRgb(0, 150, 0)), 50) << "zero-level axes";
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 500; ++x)
            if (x >= 400 || y >= 300) {
                ASSERT_EQ(img.pixel(x, y), kWhite) << "drawn outside at " << x << "," << y;
            }
}

// A surface drawn band by band, the bands cut anywhere (one-row bands, cuts
// through quads and axes, a band beyond the picture), has the pixels of the
// whole drawing, at views that turn, tilt, zoom and drag it; the cuts that
// SurfaceBandCuts makes cover the picture in order.
TEST(Surface, BandsOfRowsDrawTheWholePicture) {
    DisplayFixture fx;
    fx.Fill(QUy, [](int x, int y) { return std::sin(0.05 * x) * std::cos(0.07 * y); });
    struct Case {
        int rotation, tilt;
        double zoom;
        QPoint drag;
        bool colorOn;
    };
    const Case cases[] = {
        {200, 35, 0.6, {0, 0}, true},    {100, 60, 0.6, {-20, 15}, true},
        {300, 10, 3.0, {40, -90}, true}, {30, 80, 0.3, {0, 0}, false},
        {250, 35, 0.6, {0, 400}, true},
    };
    const std::vector<std::vector<int>> cutSets = {
        {0, 1, 2, 150, 151, 300}, {0, 37, 99, 100, 230, 300}, {0, 300, 400}};
    for (const Case& c : cases) {
        ViewSettings v = DefaultView(200, 150);
        v.rotation = c.rotation, v.tilt = c.tilt, v.zoom3D = c.zoom, v.drag = c.drag;
        v.colorOn = c.colorOn;
        NodePlane nodes;
        QImage whole = WhitePicture(420, 320);
        DrawSurface(whole, 400, 300, QUy, Surface, 0, v, *fx.data, fx.scale, nodes);

        std::vector<std::vector<int>> sets = cutSets;
        QImage probe = WhitePicture(420, 320);
        const SurfaceProjection p =
            PrepareSurface(probe, 400, 300, QUy, Surface, 0, v, *fx.data, nodes);
        for (int count : {1, 3, 4, 7}) {
            const std::vector<int> cuts = SurfaceBandCuts(p, nodes, *fx.data, count);
            ASSERT_EQ(cuts.size(), std::size_t(count + 1));
            EXPECT_EQ(cuts.front(), 0);
            EXPECT_EQ(cuts.back(), 300);
            EXPECT_TRUE(std::is_sorted(cuts.begin(), cuts.end()));
            sets.push_back(cuts);
        }
        for (const std::vector<int>& cuts : sets) {
            QImage banded = WhitePicture(420, 320);
            const SurfaceProjection q =
                PrepareSurface(banded, 400, 300, QUy, Surface, 0, v, *fx.data, nodes);
            const raster::Canvas canvas(banded, q.W, q.H);
            for (std::size_t k = 0; k + 1 < cuts.size(); ++k)
                DrawSurfaceRows(canvas.Rows(cuts[k], cuts[k + 1]), q, QUy, v.colorOn, *fx.data,
                                fx.scale, nodes);
            FinishSurface(banded, q);
            EXPECT_TRUE(banded == whole)
                << "rotation " << c.rotation << ", " << cuts.size() - 1 << " bands";
        }
    }
}

// NaN, +-inf and 1e300 in the field, at several views and zooms: no undefined
// conversion (checked by the sanitizer build), nan nodes marked, every other
// node a finite point within the coordinate limit.
TEST(Surface, NonFiniteField) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    DisplayFixture fx;
    fx.Fill(QS, [&](int x, int y) {
        if (x == 50 && y == 20) return nan;
        if (x == 120 && y == 40) return inf;
        if (x == 121 && y == 40) return -inf;
        if (x == 200 && y == 60) return 1e300;
        if (x == 10 && y == 70) return -1e300;
        return 1.0 + 0.1 * std::sin(0.1 * x);
    });
    NodePlane nodes;
    for (int rotation : {0, 100, 200, 300}) {
        for (double zoom : {0.1, 0.6, 5.0}) {
            ViewSettings v = DefaultView(200, 150);
            v.rotation = rotation, v.zoom3D = zoom;
            v.drag = QPoint(2000000000, -2000000000);
            for (bool colorOn : {true, false}) {
                v.colorOn = colorOn;
                QImage img = WhitePicture(400, 300);
                DrawSurface(img, 400, 300, QS, Surface, 0, v, *fx.data, fx.scale, nodes);
                v.drag = QPoint(0, 0);
                DrawSurface(img, 400, 300, QS, Surface, 0, v, *fx.data, fx.scale, nodes);
            }
        }
    }
    EXPECT_EQ(nodes[20][50].x(), kNoNode);
    EXPECT_NE(nodes[40][120].x(), kNoNode) << "an infinite value is clamped, not dropped";

    fx.Fill(QS, [&](int, int) { return nan; });
    QImage img = WhitePicture(400, 300);
    const SurfaceProjection p = DrawSurface(img, 400, 300, QS, Surface, 0, DefaultView(200, 150),
                                            *fx.data, fx.scale, nodes);
    EXPECT_FALSE(p.hasZeroLevel);
    EXPECT_EQ(CountColour(img, kBlackPixel) - CountColour(img.copy(280, 260, 120, 40), kBlackPixel),
              0)
        << "an all-nan field draws no quad";
}

}  // namespace
}  // namespace aerostep::testing
