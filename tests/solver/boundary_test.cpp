#include <gtest/gtest.h>

#include <memory>

#include "solver/data.h"
#include "tests/solver/test_host.h"

namespace aerostep {
namespace {

class Boundary : public ::testing::Test {
  protected:
    void Init() { s->Reinitialise(); }
    // Cells that differ between two fields, counted over the full arrays.
    static int Differences(const FlowField& a, const FlowField& b) {
        int n = 0;
        for (std::size_t i = 0; i < a.rho.size(); ++i)
            n += a.rho[i] != b.rho[i] || a.rhoU[i] != b.rhoU[i] || a.rhoV[i] != b.rhoV[i] ||
                 a.energy[i] != b.energy[i];
        return n;
    }

    std::unique_ptr<FlowState> s = std::make_unique<FlowState>();
    SolverControl control;
    testing::TestHost host{control};
    Data data{*s, control, host};
};

TEST_F(Boundary, UniformInflowIsKeptByInletOutletAndHartenFills) {
    Init();
    data.m_dt = 0.0025;
    const auto before = std::make_unique<FlowField>(s->field);
    data.FillInflow();
    ASSERT_TRUE(data.Free_X());
    data.HartenOutletReset();
    ASSERT_TRUE(data.RefreshGhostLayers());
    // RefreshGhostLayers mirrors the horizontal walls; rhoV = 0 stays 0.
    EXPECT_EQ(Differences(*before, s->field), 0);
}

TEST_F(Boundary, MirrorFillsNegateTheNormalMomentumOnly) {
    Init();
    const CellState in = s->Inflow;
    data.ReflectStepFront();
    // Front-face ghost columns XFront+1, XFront+2 in rows 2..YTop.
    for (int y = 2; y <= s->YTop; ++y)
        for (int x : {s->XFront + 1, s->XFront + 2}) {
            const CellState c = s->field.At(x, y);
            EXPECT_EQ(c.rhoU, -in.rhoU) << x << "," << y;
            EXPECT_EQ(c.rho, in.rho);
            EXPECT_EQ(c.energy, in.energy);
        }
    EXPECT_EQ(s->field.At(s->XFront + 1, s->YTop + 1).rhoU, in.rhoU);
    EXPECT_EQ(s->field.At(s->XFront + 3, 2).rhoU, in.rhoU);

    // Ceiling: a fluid cell with rhoV = 0.3 gives its ghost -0.3.
    s->field.rhoV[s->field.Idx(100, s->YLast)] = 0.3;
    s->field.rhoV[s->field.Idx(100, s->YLast - 1)] = 0.1;
    data.ReflectCeiling();
    EXPECT_EQ(s->field.rhoV[s->field.Idx(100, s->YLast + 1)], -0.3);
    EXPECT_EQ(s->field.rhoV[s->field.Idx(100, s->YMax)], -0.1);
    EXPECT_EQ(s->field.rho[s->field.Idx(100, s->YLast + 1)], in.rho);
    EXPECT_EQ(s->field.rhoU[s->field.Idx(100, s->YLast + 1)], in.rhoU);
}

TEST_F(Boundary, FloorReachesTwoColumnsIntoTheStepAndStepTopOverwritesTheCorner) {
    Init();
    data.ReflectStepFront();  // front ghosts hold rhoU = -4.2
    data.ReflectFloor();
    // Floor ghost rows below the front-face ghost columns mirror their rows 2, 3.
    EXPECT_EQ(s->field.rhoU[s->field.Idx(s->XFront + 2, 1)], -s->Inflow.rhoU);
    EXPECT_EQ(s->field.rhoU[s->field.Idx(s->XFront + 3, 1)], s->Inflow.rhoU);
    data.ReflectStepTop();
    // The two upper front-face ghost cells now mirror the fluid above the step.
    for (int x : {s->XFront + 1, s->XFront + 2})
        for (int y : {s->YTop - 1, s->YTop})
            EXPECT_EQ(s->field.rhoU[s->field.Idx(x, y)], s->Inflow.rhoU);
    EXPECT_EQ(s->field.rhoU[s->field.Idx(s->XFront + 1, s->YTop - 2)], -s->Inflow.rhoU);
}

TEST_F(Boundary, ZeroStepHeightMakesTheWholeFloorAWall) {
    s->params.My = 0;
    Init();
    s->field.rhoV[s->field.Idx(200, 2)] = 0.5;
    s->field.rhoV[s->field.Idx(200, 3)] = 0.25;
    data.ReflectStepFront();  // no rows
    data.ReflectStepTop();    // rows 1 and 0 from rows 2 and 3
    EXPECT_EQ(s->field.rhoV[s->field.Idx(200, 1)], -0.5);
    EXPECT_EQ(s->field.rhoV[s->field.Idx(200, 0)], -0.25);
    EXPECT_EQ(s->field.rhoU[s->field.Idx(s->XFront + 1, 2)], s->Inflow.rhoU);
}

TEST_F(Boundary, StepAtTheInletMirrorsTheInletGhostColumns) {
    s->params.Mx = 0;
    Init();
    s->field.rhoU[s->field.Idx(1, 5)] = 1.0;
    s->field.rhoU[s->field.Idx(0, 5)] = 2.0;
    data.ReflectStepFront();
    EXPECT_EQ(s->field.rhoU[s->field.Idx(2, 5)], -1.0);
    EXPECT_EQ(s->field.rhoU[s->field.Idx(3, 5)], -2.0);
}

// Free_X with K = Dx/m_dt = 1 and rho = 1: u1 = 1 (last interior), u2 = 2
// (inner ghost), u3 = 3 (outer ghost). The outer ghost goes first, from the
// inner one before this call: alpha = 3/(3 - 2 + 1) = 1.5, so
// rhoU(outer) = -0.5*2 + 1.5*3 = 3.5; then beta = 2/(2 - 1 + 1) = 1 keeps the
// inner ghost at 2.
TEST_F(Boundary, FreeOutflowUpdatesTheOuterGhostFirst) {
    Init();
    data.m_dt = s->Dx;
    const int y = s->YTop + 1;
    const int xs[3] = {s->XLast, s->XLast + 1, s->XMax};
    for (int k = 0; k < 3; ++k) s->field.Set(xs[k], y, {1.0, k + 1.0, 0.0, 10.0});
    ASSERT_TRUE(data.Free_X());
    EXPECT_DOUBLE_EQ(s->field.rhoU[s->field.Idx(s->XMax, y)], 3.5);
    EXPECT_DOUBLE_EQ(s->field.rhoU[s->field.Idx(s->XLast + 1, y)], 2.0);
    EXPECT_DOUBLE_EQ(s->field.energy[s->field.Idx(s->XMax, y)], 10.0);
}

TEST_F(Boundary, FlowIntoTheOutletIsReportedAtTheFirstSuchRow) {
    Init();
    data.m_dt = 0.0025;
    const int bad = s->YTop + 3;
    s->field.rhoU[s->field.Idx(s->XLast, bad)] = -0.7;
    s->field.rhoU[s->field.Idx(s->XLast, bad + 1)] = -0.9;
    s->field.rhoU[s->field.Idx(s->XLast + 1, s->YTop + 1)] =
        4.0;  // rows before the failing one still change
    EXPECT_FALSE(data.Free_X());
    EXPECT_EQ(data.FailureText(),
              "Ошибка в Free_X: неверное направление потока на границе.\n"
              "[x,y]=[241,20]  border_pos=1, скорость Ux=-5.000000e-01\n\n");
    EXPECT_EQ(data.m_msg, data.FailureText());
    EXPECT_NE(s->field.rhoU[s->field.Idx(s->XMax, s->YTop + 1)], s->Inflow.rhoU);
}

TEST_F(Boundary, ClosedOutletHasNoRowsToAdvect) {
    s->params.My = s->params.Ny.load();
    Init();
    data.m_dt = 0.0025;
    s->field.rhoU[s->field.Idx(s->XLast, 40)] = -1.0;  // would fail if any row were visited
    EXPECT_TRUE(data.Free_X());
}

}  // namespace
}  // namespace aerostep
