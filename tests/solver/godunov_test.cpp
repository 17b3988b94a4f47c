// Godunov sweeps: uniform flows stay unchanged, empty ranges, and the
// failure of a face that needs 100 or more Newton steps, in the sweeps and
// through the time loop.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "solver/data.h"
#include "test_host.h"

namespace aerostep {
namespace {

constexpr double kG = 1.4;

// Conserved state of (p, rho, u, v).
CellState Conserved(double p, double rho, double u, double v) {
    return {rho, rho * u, rho * v, p / (kG - 1) + 0.5 * rho * (u * u + v * v)};
}

class GodunovTest : public ::testing::Test {
  protected:
    void SetUp() override {
        state->Reinitialise();
        data.m_dtdx = data.m_dtdy = 0.2;
    }

    // The primitive state of a cell as the sweeps form it, with the normal
    // velocity of a sweep along x (alongX) or y.
    void Primitive(int x, int y, bool alongX, double& p, double& rho, double& un) const {
        const CellState c = state->field.At(x, y);
        rho = c.rho;
        un = (alongX ? c.rhoU : c.rhoV) / rho;
        p = state->gc.Gm1 * (c.energy - (c.rhoU * c.rhoU + c.rhoV * c.rhoV) / (2 * rho));
    }

    // Cells (x, y) and the next one along the sweep get the states p = 1,
    // rho = 1.4 moving apart at -w and +w.
    void PlaceParting(int x, int y, bool alongX, double w) {
        const int dx = alongX ? 1 : 0, dy = alongX ? 0 : 1;
        state->field.Set(x, y, Conserved(1, 1.4, alongX ? -w : 0, alongX ? 0 : -w));
        state->field.Set(x + dx, y + dy, Conserved(1, 1.4, alongX ? w : 0, alongX ? 0 : w));
    }

    // Riemann's result on the face after cell (x, y), as the sweep sees it.
    RiemannResult SolveFace(int x, int y, bool alongX) {
        double pL, rhoL, uL, pR, rhoR, uR;
        Primitive(x, y, alongX, pL, rhoL, uL);
        Primitive(alongX ? x + 1 : x, alongX ? y : y + 1, alongX, pR, rhoR, uR);
        return data.Riemann(pL, rhoL, uL, pR, rhoR, uR);
    }

    // Places parting states at (x, y) whose face takes exactly `count`
    // Newton steps (100 or 101), searching the speed downwards from 5.
    // Returns the speed, 0 if none was found.
    double PlaceFaceWithCount(int x, int y, bool alongX, int count) {
        double w = 5.0;
        for (int i = 0; i < 5000; ++i) {
            w = std::nextafter(w, 0.0);
            PlaceParting(x, y, alongX, w);
            if (SolveFace(x, y, alongX).count == count) return w;
        }
        return 0;
    }

    bool Sweep(bool alongX, int xLo, int xHi, int yLo, int yHi) {
        return alongX ? data.God_X(xLo, xHi, yLo, yHi) : data.God_Y(xLo, xHi, yLo, yHi);
    }

    std::unique_ptr<FlowState> state = std::make_unique<FlowState>();
    std::unique_ptr<FlowState> before = std::make_unique<FlowState>();
    SolverControl control;
    testing::TestHost host{control};
    Data data{*state, control, host};
};

TEST_F(GodunovTest, UniformFlowStaysUnchanged) {
    struct Uniform {
        const char* name;
        CellState s;
    };
    const Uniform states[] = {
        {"supersonic inflow", state->Inflow},
        {"rest", Conserved(1, 1.4, 0, 0)},
        {"subsonic, oblique, against both axes", Conserved(0.7, 0.9, -0.5, -0.3)},
    };
    for (const Uniform& u : states) {
        for (const bool alongX : {true, false}) {
            SCOPED_TRACE(std::string(u.name) + (alongX ? ", God_X" : ", God_Y"));
            state->FillState(0, state->XMax, 0, state->YMax, u.s);
            before->field = state->field;
            ASSERT_TRUE(Sweep(alongX, 2, state->XLast, 2, state->YLast));
            EXPECT_TRUE(testing::SameField(state->field, before->field))
                << "a uniform state changed";
        }
    }
}

TEST_F(GodunovTest, EmptyRangesUpdateNoCell) {
    // Every row and column holds a face that gives up, so a sweep that
    // solves any face fails.
    const double w = PlaceFaceWithCount(20, 2, true, 101);
    ASSERT_GT(w, 0);
    for (int y = 2; y <= state->YLast; ++y) PlaceParting(20, y, true, w);
    for (int x = 2; x <= state->XLast; ++x) PlaceParting(x, 60, false, w);
    before->field = state->field;

    // Empty across the sweep: no line is visited.
    EXPECT_TRUE(data.God_X(2, state->XLast, 30, 29));
    EXPECT_TRUE(data.God_Y(30, 29, 2, state->YLast));
    // Empty along the sweep: every line still solves its one face xLo - 1 + 1/2
    // with the step-count test, but updates no cell.
    EXPECT_TRUE(data.God_X(40, 39, 2, state->YLast));
    EXPECT_TRUE(testing::SameField(state->field, before->field));
    EXPECT_FALSE(data.God_X(21, 20, 2, state->YLast)) << "the face 20 + 1/2 was not solved";
    EXPECT_NE(data.FailureText().find("God_X:  Jt=0 x=20  y=2\n"), std::string::npos);
    EXPECT_FALSE(data.God_Y(2, state->XLast, 61, 60)) << "the face 60 + 1/2 was not solved";
    EXPECT_NE(data.FailureText().find("God_Y:  Jt=0 x=2  y=60\n"), std::string::npos);
    EXPECT_TRUE(testing::SameField(state->field, before->field));
}

TEST_F(GodunovTest, FaceBeyondOneHundredStepsStopsTheSweep) {
    struct Failure {
        bool alongX;
        int count;        // Newton steps of the failing face
        bool withReport;  // the text starts with Riemann's report
        const char* sweepLine;
    };
    const Failure cases[] = {
        {true, 101, true,
         "Ошибка в God_X:  Jt=0 x=100  y=30\nВ Riemann количество итераций больше 100"},
        {true, 100, false,
         "Ошибка в God_X:  Jt=0 x=100  y=30\nВ Riemann количество итераций больше 100"},
        {false, 101, false,
         "Ошибка в God_Y:  Jt=0 x=100  y=30\nВ Riemann количество итераций больше 100"},
        {false, 100, false,
         "Ошибка в God_Y:  Jt=0 x=100  y=30\nВ Riemann количество итераций больше 100"},
    };
    for (const Failure& c : cases) {
        SCOPED_TRACE(std::string(c.alongX ? "God_X" : "God_Y") + ", count " +
                     std::to_string(c.count));
        state->Reinitialise();
        // A line before the failing one carries a jump, so its update shows.
        const int early = 20;
        if (c.alongX)
            state->field.Set(100, early, Conserved(2, 2, 3, 0));
        else
            state->field.Set(early, 30, Conserved(2, 2, 3, 0));
        ASSERT_GT(PlaceFaceWithCount(100, 30, c.alongX, c.count), 0);
        std::string report;
        if (c.withReport) {
            SolveFace(100, 30, c.alongX);
            report = data.m_msg;
            ASSERT_EQ(report.rfind("Ошибка в Riemann: iter = 101\n", 0), 0u) << report;
        }
        data.m_msg = "stale text of an earlier failure";
        before->field = state->field;

        EXPECT_FALSE(Sweep(c.alongX, 2, state->XLast, 2, state->YLast));
        EXPECT_EQ(data.FailureText(), report + c.sweepLine);
        EXPECT_EQ(data.m_msg, data.FailureText());
        EXPECT_EQ(data.m_fmt, c.sweepLine);
        // The earlier line is advanced, the failing line and the later ones are not.
        const int e = c.alongX ? state->field.Idx(100, early) : state->field.Idx(early, 30);
        EXPECT_NE(state->field.rho[e], before->field.rho[e]);
        for (int k = 0; k < 60; ++k) {
            const int i = c.alongX ? state->field.Idx(80 + k, 30) : state->field.Idx(100, 10 + k);
            const int later =
                c.alongX ? state->field.Idx(80 + k, 31) : state->field.Idx(101, 10 + k);
            ASSERT_EQ(state->field.rho[i], before->field.rho[i]);
            ASSERT_EQ(state->field.energy[later], before->field.energy[later]);
        }
    }
}

TEST_F(GodunovTest, FailureHaltsTheTimeStep) {
    state->params.method = Godunov;
    state->Reinitialise();
    ASSERT_GT(PlaceFaceWithCount(100, 40, true, 101), 0);
    SolveFace(100, 40, true);
    const std::string report = data.m_msg;
    data.m_msg.clear();
    control.RefreshRequest = 0;  // drawn by the loop's first pass
    control.Running = 1;
    control.RunEvent.Set();

    EXPECT_FALSE(data.TimeStep());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(
        host.messages[0],
        report + "Ошибка в God_X:  Jt=1 x=100  y=40\nВ Riemann количество итераций больше 100");
    EXPECT_EQ(control.Running, 0);
    EXPECT_FALSE(control.RunEvent.IsSet());
    EXPECT_EQ(host.pausePressed, 1);
    EXPECT_EQ(state->Time, 0.0) << "the abandoned step must not advance Time";
}

}  // namespace
}  // namespace aerostep
