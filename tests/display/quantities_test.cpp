#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "display_fixture.h"

namespace aerostep::testing {
namespace {

// The default inflow state (G = 1.4, Ro = 1.4, Po = 1, Uo = 3, v = 0) fills every
// cell, so every quantity is uniform with the values worked out by hand:
// e = Po / ((G - 1) Ro), c = 1, H = G e + Uo^2 / 2 = 7, S = Po / Ro^G.
TEST(DisplayQuantities, DefaultInflowStateEverywhere) {
    DisplayFixture fx;
    struct Case {
        int Jg;
        double expected;
    };
    const Case cases[] = {{QR, 1.4}, {QP, 1.0},  {QE, 1.0 / (0.4 * 1.4)},
                          {QM, 3.0}, {QH, 7.0},  {QS, 1.0 / std::pow(1.4, 1.4)},
                          {QU, 3.0}, {QUx, 3.0}, {QUy, 0.0}};
    const DisplayData& d = *fx.data;
    for (const Case& c : cases) {
        for (int x = 0; x <= d.grid.XMax; x += 11)
            for (int y = 0; y <= d.grid.YMax; y += 7)
                ASSERT_NEAR(d.Value(c.Jg, x, y), c.expected, 1e-12)
                    << QuantitySymbol(c.Jg) << " at (" << x << ", " << y << ")";
        // Uniform: min = max, and all 16 levels equal it.
        EXPECT_EQ(d.range[c.Jg].min, d.range[c.Jg].max) << QuantitySymbol(c.Jg);
        EXPECT_NEAR(d.range[c.Jg].min, c.expected, 1e-12) << QuantitySymbol(c.Jg);
        for (int k = 0; k < LevelCount; ++k)
            EXPECT_EQ(d.levels[k][c.Jg], d.range[c.Jg].min)
                << QuantitySymbol(c.Jg) << " level " << k;
    }
    EXPECT_EQ(d.range[QUy].min, 0.0);
    EXPECT_EQ(d.range[QUy].max, 0.0);
    EXPECT_EQ(d.grid.XMax, 243);
    EXPECT_EQ(d.grid.YMax, 83);
}

// Ghost and step cells count like interior ones; the range is taken over the
// finite values only, and a field without any has a nan range.
TEST(DisplayQuantities, RangeOverFiniteValuesOfTheWholeValidPart) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        double at00, at_last, elsewhere;
        double min, max;
    };
    const Case cases[] = {
        {"ghost corner cells set the range", -5.0, 9.0, 1.0, -5.0, 9.0},
        {"nan first and last", nan, nan, 2.0, 2.0, 2.0},
        {"infinities left out", -inf, inf, 3.0, 3.0, 3.0},
        {"huge finite values kept", -1e300, 1e300, 0.5, -1e300, 1e300},
    };
    for (const Case& c : cases) {
        DisplayFixture fx;
        const int XMax = fx.data->grid.XMax, YMax = fx.data->grid.YMax;
        fx.Fill(QP, [&](int x, int y) {
            if (x == 0 && y == 0) return c.at00;
            if (x == XMax && y == YMax) return c.at_last;
            return c.elsewhere;
        });
        EXPECT_EQ(fx.data->range[QP].min, c.min) << c.what;
        EXPECT_EQ(fx.data->range[QP].max, c.max) << c.what;
        EXPECT_EQ(fx.data->levels[0][QP], c.min) << c.what;
        EXPECT_EQ(fx.data->levels[LevelCount - 1][QP], c.max) << c.what;
    }

    DisplayFixture fx;
    fx.Fill(QM, [](int, int) { return nan; });
    EXPECT_TRUE(std::isnan(fx.data->range[QM].min) && std::isnan(fx.data->range[QM].max))
        << "an all-nan field has no range";
}

// A smaller grid (Nx = 10, Ny = 5: 9 rows a column, padded to 16): the range
// covers exactly x = 0..13, y = 0..8, and the padding is never read.
TEST(DisplayQuantities, RangeOfASmallerGrid) {
    DisplayFixture fx;
    fx.state->params.Nx = 10;
    fx.state->params.Ny = 5;
    fx.state->Reinitialise();
    CalcDisplayFields(*fx.state, *fx.data);
    ASSERT_EQ(fx.data->grid.XMax, 13);
    ASSERT_EQ(fx.data->grid.YMax, 8);
    QuantityArray& q = fx.data->fields[QE];
    const GridExtent& e = fx.data->extent;
    ASSERT_EQ(e, GridExtent::For(10, 5));
    ASSERT_EQ(q.size(), e.Cells());
    for (int x = 0; x < e.columns; ++x)
        for (int y = 0; y < e.stride; ++y) q[e.Idx(x, y)] = y <= 8 ? 1.0 : 100.0;
    q[e.Idx(13, 8)] = 2.0;  // the last valid cell, read after the pairs of its column
    q[e.Idx(0, 8)] = -3.0;
    q[e.Idx(0, 9)] = -50.0;  // padding
    CalcRangesAndLevels(*fx.data);
    EXPECT_EQ(fx.data->range[QE].min, -3.0);
    EXPECT_EQ(fx.data->range[QE].max, 2.0);
}

// Levels are equally spaced from min to max: range 0..15 gives the levels 0..15.
TEST(DisplayQuantities, LevelsEquallySpaced) {
    DisplayFixture fx;
    fx.Fill(QH, [](int x, int y) { return (x + y) % 16 == 15 ? 15.0 : 0.0; });
    for (int k = 0; k < LevelCount; ++k)
        EXPECT_DOUBLE_EQ(fx.data->levels[k][QH], static_cast<double>(k)) << "level " << k;
}

// A vacuum cell (zero density) gives non-finite quantities that are stored as
// they come, without affecting the ranges of the others.
TEST(DisplayQuantities, ZeroDensityStoredAsItComes) {
    DisplayFixture fx;
    fx.state->field.Set(100, 40, {0.0, 0.0, 0.0, 1.0});
    CalcDisplayFields(*fx.state, *fx.data);
    CalcRangesAndLevels(*fx.data);
    EXPECT_TRUE(std::isnan(fx.data->Value(QUx, 100, 40)));
    EXPECT_FALSE(std::isfinite(fx.data->Value(QE, 100, 40)));
    EXPECT_EQ(fx.data->range[QR].min, 0.0);
    EXPECT_DOUBLE_EQ(fx.data->range[QUx].min, 3.0) << "the nan velocity is left out of the range";
}

}  // namespace
}  // namespace aerostep::testing

namespace aerostep::testing {
namespace {

bool SameBits(const void* a, const void* b, std::size_t n) {
    return std::memcmp(a, b, n) == 0;
}

// The columns shared among 1, 2, 3 and 8 members give the serial bits: the
// fields, the ranges (down to the sign of a zero minimum, which depends on
// the order of the scan) and the levels, for a varied flow, for a field of
// zeros of both signs, for a vacuum cell (infinities send quantities through
// the exact scan) and for a grid with fewer columns than some teams have
// members.
TEST(DisplayQuantities, TeamsGiveTheSerialBits) {
    struct Case {
        const char* what;
        int Nx, Ny;
        std::function<void(FlowState&)> prepare;
    };
    const Case cases[] = {
        {"varied flow", 240, 80, [](FlowState& s) { VaryFlow(s); }},
        {"zeros of both signs", 240, 80,
         [](FlowState& s) {
             // Uy is zero everywhere; its sign follows rhoV: positive in
             // column 0 except every third row, negative elsewhere.
             for (int x = 0; x <= s.XMax; ++x)
                 for (int y = 0; y <= s.YMax; ++y)
                     s.field.rhoV[s.field.Idx(x, y)] = x == 0 && y % 3 != 0 ? 0.0 : -0.0;
         }},
        {"vacuum cell", 240, 80,
         [](FlowState& s) {
             VaryFlow(s);
             s.field.Set(100, 40, {0.0, 0.0, 0.0, 1.0});
             s.field.Set(7, 3, {0.0, 1.0, -1.0, 1.0});
         }},
        {"odd small grid", 3, 5, [](FlowState& s) { VaryFlow(s); }},
    };
    for (const Case& c : cases) {
        auto state = std::make_unique<FlowState>();
        state->params.Nx = c.Nx;
        state->params.Ny = c.Ny;
        state->Reinitialise();
        c.prepare(*state);
        auto serial = std::make_unique<DisplayData>();
        CalcDisplayFields(*state, *serial);
        CalcRangesAndLevels(*serial);
        for (int threads : {1, 2, 3, 8}) {
            WorkerTeam team(threads);
            auto parallel = std::make_unique<DisplayData>();
            CalcDisplayFields(*state, *parallel, &team);
            CalcRangesAndLevels(*parallel, &team);
            const std::string at =
                std::string(c.what) + ", " + std::to_string(threads) + " threads";
            for (int Jg = 0; Jg < kQuantityCount; ++Jg) {
                const QuantityArray &a = serial->fields[Jg], &b = parallel->fields[Jg];
                EXPECT_TRUE(a.size() == b.size() &&
                            SameBits(a.data(), b.data(), a.size() * sizeof(double)))
                    << at << ", quantity " << Jg;
            }
            for (int Jg = 0; Jg < kQuantityCount; ++Jg)
                EXPECT_TRUE(
                    SameBits(&serial->range[Jg], &parallel->range[Jg], sizeof(QuantityRange)))
                    << at << ": range of " << QuantitySymbol(Jg) << " (" << serial->range[Jg].min
                    << ", " << serial->range[Jg].max << ") against (" << parallel->range[Jg].min
                    << ", " << parallel->range[Jg].max << ")";
            EXPECT_TRUE(SameBits(&serial->levels, &parallel->levels, sizeof serial->levels)) << at;
        }
    }
}

}  // namespace
}  // namespace aerostep::testing
