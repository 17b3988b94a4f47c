#include "solver/flow_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "test_host.h"

namespace aerostep {
namespace {

TEST(Reinitialise, DefaultProblemGivesTheMach3InflowEverywhere) {
    auto s = std::make_unique<FlowState>();
    s->Reinitialise();
    EXPECT_EQ(s->XLast, 241);
    EXPECT_EQ(s->YLast, 81);
    EXPECT_EQ(s->XFront, 49);
    EXPECT_EQ(s->YTop, 17);
    EXPECT_EQ(s->XMax, 243);
    EXPECT_EQ(s->YMax, 83);
    EXPECT_DOUBLE_EQ(s->Dx, 1.0 / 80);
    EXPECT_DOUBLE_EQ(s->Dy, 1.0 / 80);
    EXPECT_DOUBLE_EQ(s->Hmin, 1.0 / 80);
    // Inflow: rho = 1.4, rho u = 1.4 * 3, E = rho (u^2/2 + p/((G-1) rho)) = 8.8.
    EXPECT_DOUBLE_EQ(s->Inflow.rho, 1.4);
    EXPECT_DOUBLE_EQ(s->Inflow.rhoU, 4.2);
    EXPECT_EQ(s->Inflow.rhoV, 0.0);
    EXPECT_DOUBLE_EQ(s->Inflow.energy, 8.8);
    EXPECT_EQ(s->Jt, 0);
    EXPECT_EQ(s->Time, 0.0);
    EXPECT_EQ(s->OutIndex, 1);
    // Every cell of the full 244 x 84 arrays, ghosts and step included.
    for (int x = 0; x < s->field.extent.columns; ++x)
        for (int y = 0; y < s->field.extent.rows; ++y) {
            const CellState c = s->field.At(x, y);
            ASSERT_EQ(c.rho, s->Inflow.rho) << x << "," << y;
            ASSERT_EQ(c.rhoU, s->Inflow.rhoU) << x << "," << y;
            ASSERT_EQ(c.energy, s->Inflow.energy) << x << "," << y;
        }
}

TEST(Reinitialise, ResetsTheCountersAndTakesTheEditedGrid) {
    auto s = std::make_unique<FlowState>();
    s->Reinitialise();
    s->Jt = 17;
    s->Time = 0.3;
    s->OutIndex = 7;
    s->params.Nx = 120;
    s->params.Lx = 1.5;
    s->Reinitialise();
    EXPECT_EQ(s->Jt, 0);
    EXPECT_EQ(s->Time, 0.0);
    EXPECT_EQ(s->OutIndex, 1);
    // XMax is Nx + 3, here 120 + 3, as 243 is for the default 240.
    EXPECT_EQ(s->XMax, 123);
    // This equals the default 1/80, so XMax shows the new Nx, while Dx would expose an old Lx
    // paired with it.
    EXPECT_DOUBLE_EQ(s->Dx, 1.5 / 120);
}

TEST(FillState, WritesExactlyTheClosedRangeAndNothingForAnEmptyOne) {
    auto s = std::make_unique<FlowState>();
    s->Reinitialise();
    const CellState mark{2, 3, 4, 5};
    s->FillState(10, 9, 0, 83, mark);  // empty in x
    s->FillState(0, 243, 5, 4, mark);  // empty in y
    s->FillState(3, 4, 6, 6, mark);
    int marked = 0;
    for (int x = 0; x < s->field.extent.columns; ++x)
        for (int y = 0; y < s->field.extent.rows; ++y) marked += s->field.At(x, y).rhoV == 4.0;
    EXPECT_EQ(marked, 2);
    EXPECT_EQ(s->field.At(3, 6).energy, 5.0);
    EXPECT_EQ(s->field.At(4, 6).rho, 2.0);
}

// The arrays of a large grid start on a huge page, those of a small one on a
// cache line; either way a copy holds the same values.
TEST(FlowField, ALargeGridsArraysStartOnAHugePage) {
    const struct {
        int Nx, Ny;
        std::size_t align;
    } cases[] = {{1920, 640, kHugePageBytes}, {240, 80, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Nx) + " x " + std::to_string(c.Ny));
        FlowField a;
        a.Resize(GridExtent::For(c.Nx, c.Ny));
        for (const GridArray* p : {&a.rho, &a.rhoU, &a.rhoV, &a.energy})
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p->data()) % c.align, 0u);
        a.energy.back() = 2.5;
        const FlowField b = a;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.energy.data()) % c.align, 0u);
        EXPECT_TRUE(testing::SameField(a, b));
    }
}

// The tests' bitwise comparison of two fields sees every value: the last
// cell of each array, a -0 for a 0 and a NaN of another payload.
TEST(SameField, SeesADifferenceInAnyValueOfAnyArray) {
    FlowField a;
    a.Resize(GridExtent::For(30, 20));
    const std::size_t last = a.rho.size() - 1;
    struct Change {
        const char* name;
        GridArray FlowField::*array;
        std::size_t at;
        double value;
    };
    const Change changes[] = {{"the last density", &FlowField::rho, last, 1.0},
                              {"an x-momentum in the middle", &FlowField::rhoU, last / 2, 1e-300},
                              {"the last y-momentum", &FlowField::rhoV, last, -0.0},
                              {"an energy", &FlowField::energy, 100, std::nan("1")}};
    FlowField b = a;
    EXPECT_TRUE(testing::SameField(a, b));
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        b = a;
        (b.*c.array)[c.at] = c.value;
        EXPECT_FALSE(testing::SameField(a, b));
        a = b;
        EXPECT_TRUE(testing::SameField(a, b));
    }
}

}  // namespace
}  // namespace aerostep
