#include "display/raster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>

namespace aerostep::testing {
namespace {

constexpr QRgb kWhite = 0xffffffffu;
constexpr QRgb kInk = 0xff102030u;

// The line by its definition: every step k = 0..n of the major axis, the
// minor coordinate minor0 + round(k m / n) with halves away from zero, the
// pixels outside rows [top, end) or the picture left alone.
void ReferenceLine(QImage& img, QPoint a, QPoint b, int width, int top, int end) {
    const std::int64_t dx = std::int64_t(b.x()) - a.x(), dy = std::int64_t(b.y()) - a.y();
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const std::int64_t n = xMajor ? std::llabs(dx) : std::llabs(dy);
    const std::int64_t m = xMajor ? dy : dx;
    const int s = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const auto set = [&](std::int64_t x, std::int64_t y) {
        if (x >= 0 && x < img.width() && y >= top && y < end && y < img.height())
            img.setPixel(int(x), int(y), kInk);
    };
    for (std::int64_t k = 0; k <= n; ++k) {
        const std::int64_t off =
            n > 0 ? (2 * k * std::llabs(m) + n) / (2 * n) * (m < 0 ? -1 : 1) : 0;
        const std::int64_t major = (xMajor ? a.x() : a.y()) + s * k;
        const std::int64_t minor = (xMajor ? a.y() : a.x()) + off;
        if (xMajor) {
            set(major, minor);
            if (width > 1) set(major, minor + 1);
        } else {
            set(minor, major);
            if (width > 1) set(minor + 1, major);
        }
    }
}

QImage White(int W, int H) {
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(kWhite);
    return img;
}

// Lines inside, across and far outside a 160 x 120 picture, of both widths,
// drawn whole and band by band (bands of one row, cuts anywhere), give the
// pixels of their definition.
TEST(Raster, LinesHaveTheirDefinedPixelsWholeAndInBands) {
    std::mt19937 random(20261219);
    std::uniform_int_distribution<int> near(-40, 200), far(-3000, 3000), length(0, 6);
    const int W = 160, H = 120;
    const int cuts[] = {0, 1, 2, 37, 60, 61, 119, 120};
    for (int trial = 0; trial < 3000; ++trial) {
        QPoint a(near(random), near(random)), b;
        if (trial % 3 == 0)
            b = a + QPoint(length(random) - 3, length(random) - 3);  // a quad's edge
        else if (trial % 3 == 1)
            b = QPoint(near(random), near(random));
        else
            b = QPoint(far(random), far(random));
        const int width = 1 + trial % 2;

        QImage expected = White(W, H);
        ReferenceLine(expected, a, b, width, 0, H);
        QImage whole = White(W, H);
        raster::Canvas(whole, W, H).Line(a, b, kInk, width);
        ASSERT_TRUE(whole == expected) << "line " << a.x() << "," << a.y() << " to " << b.x() << ","
                                       << b.y() << " width " << width;

        QImage banded = White(W, H);
        const raster::Canvas canvas(banded, W, H);
        for (std::size_t k = 0; k + 1 < std::size(cuts); ++k) {
            raster::Canvas band = canvas.Rows(cuts[k], cuts[k + 1]);
            band.Line(a, b, kInk, width);
        }
        ASSERT_TRUE(banded == expected) << "in bands: line " << a.x() << "," << a.y() << " to "
                                        << b.x() << "," << b.y() << " width " << width;
    }
}

// A band draws only its own rows, and a band outside the picture nothing.
TEST(Raster, ABandDrawsOnlyItsRows) {
    QImage img = White(50, 40);
    const raster::Canvas canvas(img, 50, 40);
    raster::Canvas band = canvas.Rows(10, 20);
    band.FillRect(-5, -5, 100, 100, kInk);
    const QPoint quad[4] = {{-10, -10}, {60, -10}, {60, 60}, {-10, 60}};
    band.FillQuad(quad, kInk);
    band.Line({0, 0}, {49, 39}, kInk, 2);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ(img.pixel(x, y), y >= 10 && y < 20 ? kInk : kWhite) << x << "," << y;
    raster::Canvas beyond = canvas.Rows(40, 90);
    EXPECT_TRUE(beyond.Empty());
    beyond.FillRect(0, 0, 50, 90, 0xff00ff00u);
    EXPECT_EQ(img.pixel(0, 39), kWhite);
}

}  // namespace
}  // namespace aerostep::testing
