#include "solver/schlieren_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace aerostep {
namespace {

// A small channel: 30 x 12 cells, the step 6 cells in, 3 cells high.
ChannelGrid SmallGrid() {
    ChannelGrid g;
    g.Lx = 3.0, g.Ly = 1.2, g.Nx = 30, g.Ny = 12, g.Mx = 6, g.My = 3;
    return g;
}

bool Fluid(const ChannelGrid& g, int x, int y) {
    return x >= 2 && x <= g.Nx + 1 && y >= 2 && y <= g.Ny + 1 && !IsStepCell(g, x, y);
}

// A density of plain values on the fluid cells and 1000 on every other cell
// (ghosts and the step's cells), which no difference may reach.
template <class F>
std::unique_ptr<GridArray> Density(const ChannelGrid& g, F&& f) {
    const GridExtent e = GridExtent::For(g.Nx, g.Ny);
    auto rho = std::make_unique<GridArray>(e.Cells(), 1000.0);
    const auto Idx = [&](int x, int y) { return e.Idx(x, y); };
    for (int x = 0; x <= g.Nx + 3; ++x)
        for (int y = 0; y <= g.Ny + 3; ++y)
            if (Fluid(g, x, y)) (*rho)[Idx(x, y)] = f(x, y);
    return rho;
}

// A planar jump of the density between two columns (or rows) of cells: the
// central differences see it from the cells on both sides of the face, so the
// schlieren lights the one line of cells along the jump, every cell of it at
// the darkest, exp(-k), and leaves every other cell at 1.
TEST(Schlieren, APlanarJumpLightsExactlyOneLine) {
    struct Case {
        const char* name;
        bool alongX;  // the jump lies between columns (true) or rows (false)
        int face;     // between cell face and face + 1
    } cases[] = {
        {"a jump across x in front of the step", true, 4},
        {"a jump across x above the step", true, 20},
        {"a jump across y above the step's top", false, 9},
    };
    const ChannelGrid g = SmallGrid();
    const double k = 15.0;
    for (const Case& c : cases) {
        const auto rho =
            Density(g, [&](int x, int y) { return (c.alongX ? x : y) <= c.face ? 1.4 : 2.9; });
        SchlierenArray S;
        const double top = CalcSchlieren(*rho, GridExtent::For(g.Nx, g.Ny), g, k, S);
        const double h = c.alongX ? g.Lx / g.Nx : g.Ly / g.Ny;
        EXPECT_DOUBLE_EQ(top, 1.5 / (2 * h)) << c.name;
        for (int x = 0; x <= g.Nx + 3; ++x)
            for (int y = 0; y <= g.Ny + 3; ++y) {
                const int across = c.alongX ? x : y;
                const bool lit = Fluid(g, x, y) && (across == c.face || across == c.face + 1);
                const double want = lit ? std::exp(-k) : 1.0;
                ASSERT_DOUBLE_EQ(S[GridExtent::For(g.Nx, g.Ny).Idx(x, y)], want)
                    << c.name << ": cell (" << x << ", " << y << ")";
            }
    }
}

// A density that grows linearly across the channel has one gradient
// everywhere: the one-sided differences next to the walls and the step see
// it as the central ones do, so every fluid cell is equally dark; a
// difference that reached a ghost or a step cell (1000) would show.
TEST(Schlieren, OneSidedDifferencesAtTheWallsAndTheStep) {
    const ChannelGrid g = SmallGrid();
    const auto rho = Density(g, [](int x, int y) { return 1.0 + 0.25 * x - 0.5 * y; });
    SchlierenArray S;
    const double dx = g.Lx / g.Nx, dy = g.Ly / g.Ny;
    EXPECT_NEAR(CalcSchlieren(*rho, GridExtent::For(g.Nx, g.Ny), g, 2.0, S),
                std::hypot(0.25 / dx, 0.5 / dy), 1e-12);
    for (int x = 2; x <= g.Nx + 1; ++x)
        for (int y = 2; y <= g.Ny + 1; ++y)
            if (Fluid(g, x, y))
                ASSERT_NEAR(S[GridExtent::For(g.Nx, g.Ny).Idx(x, y)], std::exp(-2.0), 1e-12)
                    << "cell (" << x << ", " << y << ")";
            else
                ASSERT_EQ(S[GridExtent::For(g.Nx, g.Ny).Idx(x, y)], 1.0)
                    << "step cell (" << x << ", " << y << ")";
}

// Nothing to show: a uniform density, or one with a cell that is not a
// number, leaves every cell at 1; a contrast out of range takes the default.
TEST(Schlieren, UniformOrUnsoundDensityShowsNothing) {
    const ChannelGrid g = SmallGrid();
    SchlierenArray S;
    const auto uniform = Density(g, [](int, int) { return 1.4; });
    EXPECT_EQ(CalcSchlieren(*uniform, GridExtent::For(g.Nx, g.Ny), g, 15.0, S), 0.0);
    for (double v : S) ASSERT_EQ(v, 1.0);
    const auto unsound = Density(g, [](int x, int y) { return x == 9 && y == 8 ? NAN : 1.0 * x; });
    EXPECT_EQ(CalcSchlieren(*unsound, GridExtent::For(g.Nx, g.Ny), g, 15.0, S), 0.0);
    for (double v : S) ASSERT_EQ(v, 1.0);
    for (double k : {0.0, -3.0, 1e9, double(NAN)})
        EXPECT_EQ(ValidSchlierenK(k), kDefaultSchlierenK);
    EXPECT_EQ(ValidSchlierenK(40.0), 40.0);
}

}  // namespace
}  // namespace aerostep
