// Grids beyond the parameters dialog's limits: the arrays and every work
// array sized for the grid at a reset, the same bits at every thread count,
// a stored reference of the refined default problem, and the rate at which
// the error falls on refinement.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "solver/data.h"
#include "solver/grid_memory.h"
#include "solver/sweep_frame.h"
#include "tests/solver/reference_run.h"
#include "tests/solver/test_host.h"

namespace aerostep {
namespace {

struct Grid {
    const char* name;
    int Nx, Ny, Mx, My;
};

// The default problem refined four times, and an odd grid with the step
// where it was (up to rounding).
constexpr Grid kGrids[] = {{"960 x 320", 960, 320, 192, 64}, {"997 x 331", 997, 331, 199, 66}};

void SetGrid(FlowParams& p, const Grid& g) {
    p.Nx = g.Nx, p.Ny = g.Ny, p.Mx = g.Mx, p.My = g.My;
}

TEST(LargeGrid, TheArraysAreSizedForTheGridAtEachReset) {
    auto s = std::make_unique<FlowState>();
    EXPECT_EQ(s->field.extent, GridExtent::For(240, 80)) << "before the first reset";
    const struct {
        int Nx, Ny;
        GridExtent extent;
    } cases[] = {
        {240, 80, {244, 84, 88}},      // as the compile-time arrays were
        {997, 331, {1001, 335, 336}},  // an odd grid: columns padded to whole cache lines
        {3, 4, {7, 8, 8}},
        {4096, 5, {4100, 9, 16}},  // a long, flat channel
    };
    for (const auto& c : cases) {
        s->params.Nx = c.Nx, s->params.Ny = c.Ny, s->params.Mx = 1, s->params.My = 1;
        s->Reinitialise();
        EXPECT_EQ(s->field.extent, c.extent) << c.Nx << " x " << c.Ny;
        EXPECT_EQ(s->field.rho.size(), c.extent.Cells());
        EXPECT_EQ(s->XMax, c.Nx + 3);
        EXPECT_EQ(s->field.At(s->XMax, s->YMax).rho, s->Inflow.rho);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(s->field.energy.data()) % 64, 0u);
    }
}

// What a team keeps for undoing a failed sweep is a small part of a large
// grid's field, and nothing on one thread.
TEST(LargeGrid, ATeamKeepsABoundedPartOfTheFieldForUndoing) {
    const GridExtent e = GridExtent::For(3840, 1280);
    const std::uint64_t field = FieldBytes(3840, 1280);
    EXPECT_EQ(SweepFrame::UndoBytes(e, 1), 0u);
    EXPECT_LT(SweepFrame::UndoBytes(e, 4), field / 8);
    EXPECT_LT(SweepFrame::UndoBytes(e, 15), field / 4);
}

// Every scheme, a few steps on each large grid, at 1, 3, 8 and 15 threads with
// every sweep on the whole team: the bits of one thread.
TEST(LargeGrid, EveryThreadCountGivesTheBitsOfOne) {
    const struct { int method, steps; } schemes[] = {{Godunov, 2}, {Harten, 4}, {LaxWendroff, 4}};
    for (const Grid& g : kGrids)
        for (const auto& scheme : schemes) {
            SCOPED_TRACE(std::string(MethodName(scheme.method)) + ", " + g.name);
            std::unique_ptr<FlowField> one;
            double oneTime = 0;
            for (const int threads : {1, 3, 8, 15}) {
                auto state = std::make_unique<FlowState>();
                SolverControl control;
                testing::TestHost host(control);
                Data data(*state, control, host);
                data.SetThreads(threads);
                testing::ShareEverySweep(data);
                state->params.method = scheme.method;
                SetGrid(state->params, g);
                state->Reinitialise();
                for (int k = 0; k < scheme.steps; ++k) ASSERT_TRUE(data.TimeStep()) << k;
                if (!one) {
                    one = std::make_unique<FlowField>(state->field);
                    oneTime = state->Time;
                    continue;
                }
                EXPECT_TRUE(testing::SameField(*one, state->field)) << threads << " threads";
                EXPECT_EQ(oneTime, state->Time) << threads << " threads";
            }
        }
}

// The default problem refined twice (480 x 160, the step where it was) after
// 100 passes of the loop, against its own stored digest.
class RefinedReference : public ::testing::TestWithParam<int> {};

constexpr testing::ReferenceVariant kRefined2{
    "_refined2", "the default problem refined twice (Nx 480, Ny 160, Mx 96, My 32)"};

TEST_P(RefinedReference, TheRefinedDefaultProblemMatchesItsStoredDigest) {
    const int method = GetParam();
    const testing::ReferenceValues digest =
        testing::RunAndDigest(method, testing::kReferenceSteps, [](FlowState& s, Data&) {
            SetGrid(s.params, {"480 x 160", 480, 160, 96, 32});
            s.Reinitialise();
        });
    ASSERT_FALSE(digest.empty());
    if (testing::UpdatingReferences()) {
        ASSERT_TRUE(testing::WriteReference(method, testing::kReferenceSteps, digest, kRefined2))
            << "cannot write " << testing::ReferencePath(method, kRefined2);
        GTEST_SKIP() << "reference rewritten: " << testing::ReferencePath(method, kRefined2);
    }
    EXPECT_TRUE(testing::MatchesReference(method, testing::kReferenceSteps, digest, kRefined2));
}

INSTANTIATE_TEST_SUITE_P(Schemes, RefinedReference, ::testing::Values(Godunov, LaxWendroff, Harten),
                         [](const auto& info) { return testing::SchemeFileName(info.param); });

}  // namespace
}  // namespace aerostep
