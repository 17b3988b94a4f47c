#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "solver/data.h"
#include "tests/solver/test_host.h"

namespace aerostep {
namespace {

class LaxWendroff : public ::testing::Test {
  protected:
    void SetUp() override {
        s->Reinitialise();
        data.m_dt = 0.0025;
        data.m_dtdx = data.m_dt / s->Dx;
        data.m_dtdy = data.m_dt / s->Dy;
    }
    // A smooth bump of density and pressure around (xc, yc) on the inflow state,
    // with velocity u(x) along x.
    void Bump(int xc, int yc, double (*u)(int)) {
        for (int x = 0; x < s->field.extent.columns; ++x)
            for (int y = 0; y < s->field.extent.rows; ++y) {
                const double r2 = (x - xc) * (x - xc) + (y - yc) * (y - yc);
                const double rho = 1.4 + 0.3 * std::exp(-r2 / 20.0);
                const double p = 1.0 + 0.5 * std::exp(-r2 / 20.0);
                const double vx = u(x);
                s->field.Set(x, y, {rho, rho * vx, 0.0, p / 0.4 + 0.5 * rho * vx * vx});
            }
    }
    double Sum(const GridArray& q, int x0, int x1, int y0, int y1) const {
        double sum = 0;
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y) sum += q[s->field.Idx(x, y)];
        return sum;
    }

    std::unique_ptr<FlowState> s = std::make_unique<FlowState>();
    SolverControl control;
    testing::TestHost host{control};
    Data data{*s, control, host};
};

TEST_F(LaxWendroff, UniformStateIsUnchangedByBothSweeps) {
    const auto before = std::make_unique<FlowField>(s->field);
    data.LW_X(2, s->XLast, 2, s->YLast);
    data.LW_Y(2, s->XLast, 2, s->YLast);
    for (std::size_t i = 0; i < s->field.rho.size(); ++i) {
        ASSERT_EQ(s->field.rho[i], before->rho[i]) << i;
        ASSERT_EQ(s->field.rhoU[i], before->rhoU[i]) << i;
        ASSERT_EQ(s->field.energy[i], before->energy[i]) << i;
    }
}

// With uniform ends, the fluxes through the two end faces of every line are
// equal, so the corrector keeps the line sums of all four quantities.
TEST_F(LaxWendroff, SweepsConserveMassMomentumAndEnergyOnEachLine) {
    Bump(60, 40, [](int) { return 0.5; });
    const GridArray* q[4] = {&s->field.rho, &s->field.rhoU, &s->field.rhoV, &s->field.energy};
    double before[4], after[4];
    for (int k = 0; k < 4; ++k) before[k] = Sum(*q[k], 10, 110, 40, 40);
    data.LW_X(10, 110, 40, 40);
    for (int k = 0; k < 4; ++k) {
        after[k] = Sum(*q[k], 10, 110, 40, 40);
        EXPECT_NEAR(after[k], before[k], 1e-12 * (1 + std::abs(before[k]))) << "component " << k;
    }
    EXPECT_NE(s->field.rho[s->field.Idx(60, 40)], 1.4 + 0.3);  // the bump did move

    for (int k = 0; k < 4; ++k) before[k] = Sum(*q[k], 61, 61, 5, 75);
    data.LW_Y(61, 61, 5, 75);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(Sum(*q[k], 61, 61, 5, 75), before[k], 1e-12 * (1 + std::abs(before[k])))
            << "component " << k;
}

// The viscosity acts only where the flow is compressed: in an expansion the
// result does not depend on its coefficient, in a compression it does.
TEST_F(LaxWendroff, ViscosityActsInCompressionOnly) {
    struct Case {
        const char* name;
        double (*u)(int);
        bool viscous;
    } cases[] = {
        {"expansion", [](int x) { return 0.5 + 0.01 * x; }, false},
        {"compression", [](int x) { return 3.0 - 0.01 * x; }, true},
    };
    for (const Case& c : cases) {
        Bump(60, 40, c.u);
        const auto start = std::make_unique<FlowField>(s->field);
        s->params.ViscosityCoef = 0.0;
        data.LW_X(20, 100, 30, 50);
        const auto plain = std::make_unique<FlowField>(s->field);
        s->field = *start;
        s->params.ViscosityCoef = 1.0;
        data.LW_X(20, 100, 30, 50);
        int differing = 0;
        for (std::size_t i = 0; i < s->field.rho.size(); ++i)
            differing += s->field.rho[i] != plain->rho[i];
        EXPECT_EQ(differing > 0, c.viscous) << c.name << ": " << differing << " cells differ";
    }
}

TEST_F(LaxWendroff, EmptyRangesLeaveTheFieldUnchanged) {
    Bump(60, 40, [](int x) { return 1.0 + 0.01 * x; });
    const auto before = std::make_unique<FlowField>(s->field);
    data.LW_X(50, 49, 2, 81);  // empty along the sweep: lines visited, no cell written
    data.LW_X(2, 241, 30, 29);
    data.LW_Y(2, 241, 50, 49);
    data.LW_Y(50, 49, 2, 81);
    for (std::size_t i = 0; i < s->field.rho.size(); ++i)
        ASSERT_EQ(s->field.rho[i], before->rho[i]) << i;
}

// Beside the step's front face the ghost cells mirror the fluid: the
// predictor at the wall has zero x-momentum, so no mass crosses the wall and
// the column next to it changes only through its other face.
TEST_F(LaxWendroff, NoMassCrossesTheMirroredStepFront) {
    Bump(s->XFront - 3, 8, [](int) { return 1.0; });
    data.ReflectStepFront();
    // Inlet side: uniform ghosts and first cells, so its face flux is known.
    for (int x = 0; x <= 3; ++x) s->field.Set(x, 8, {1.4, 1.4, 0.0, 1.0 / 0.4 + 0.7});
    const double inflowMass = 1.4 * data.m_dtdx;  // rho u through the inlet face
    const double startSum = Sum(s->field.rho, 2, s->XFront, 8, 8);
    data.LW_X(2, s->XFront, 8, 8);
    EXPECT_NEAR(Sum(s->field.rho, 2, s->XFront, 8, 8), startSum + inflowMass, 1e-12);
}

// The sweeps shared by a team give the bits of the one-thread sweeps: the
// default problem, a grid of odd size with the step moved, grids with fewer
// rows or columns than members, and grids whose rows the one-thread x sweep
// advances in several strips, with more rows than a strip has cells. Every
// sweep large enough to be split is split here.
TEST(LaxWendroffThreads, EveryTeamSizeGivesTheOneThreadBits) {
    struct Grid {
        const char* name;
        int Nx, Ny, Mx, My, steps;
    } grids[] = {
        {"default", 240, 80, 48, 16, 100},
        {"odd", 117, 37, 31, 9, 100},
        {"flat", 40, 3, 10, 1, 60},
        {"narrow", 3, 60, 1, 10, 12},  // blows up at step 13, which halts the run
        {"long rows", 613, 21, 101, 5, 30},
        {"tall", 261, 531, 53, 107, 6},
    };
    auto run = [](const Grid& g, int threads) {
        auto s = std::make_unique<FlowState>();
        s->params.method = SolverMethod::LaxWendroff;
        s->params.Nx = g.Nx;
        s->params.Ny = g.Ny;
        s->params.Mx = g.Mx;
        s->params.My = g.My;
        s->Reinitialise();
        SolverControl control;
        testing::TestHost host{control};
        Data data{*s, control, host};
        data.SetThreads(threads);
        testing::ShareEverySweep(data);
        EXPECT_EQ(data.Threads(), threads);
        for (int i = 0; i < g.steps; ++i) EXPECT_TRUE(data.TimeStep()) << g.name << " step " << i;
        return std::make_unique<FlowField>(s->field);
    };
    for (const Grid& g : grids) {
        const auto serial = run(g, 1);
        for (int threads : {2, 3, 8})
            EXPECT_TRUE(testing::SameField(*run(g, threads), *serial))
                << g.name << " grid, " << threads << " threads";
    }
}

// A team whose size changes from step to step, and one whose runs take the
// members the thread policy gives their work, give the one-thread bits.
TEST(LaxWendroffThreads, ChangingTheMembersBetweenStepsKeepsTheBits) {
    struct Run {
        const char* name;
        std::vector<int> threads;  // per step, in turn
        bool policy;
    } runs[] = {
        {"one thread", {1}, true},
        {"changing", {8, 3, 1, 2, 16, 5}, false},
        {"policy", {16}, true},
    };
    auto run = [](const Run& r) {
        auto s = std::make_unique<FlowState>();
        s->params.method = SolverMethod::LaxWendroff;
        s->params.Nx = 117;
        s->params.Ny = 37;
        s->params.Mx = 31;
        s->params.My = 9;
        s->Reinitialise();
        SolverControl control;
        testing::TestHost host{control};
        Data data{*s, control, host};
        if (!r.policy) testing::ShareEverySweep(data);
        for (int i = 0; i < 60; ++i) {
            const int threads = r.threads[static_cast<size_t>(i) % r.threads.size()];
            if (threads != data.Threads()) data.SetThreads(threads);
            EXPECT_TRUE(data.TimeStep()) << r.name << " step " << i;
        }
        return std::make_unique<FlowField>(s->field);
    };
    const auto serial = run(runs[0]);
    for (const Run& r : runs) EXPECT_TRUE(testing::SameField(*run(r), *serial)) << r.name;
}

}  // namespace
}  // namespace aerostep
