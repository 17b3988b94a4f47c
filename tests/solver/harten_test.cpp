// Harten sweeps: uniform flows, the first-order step at a lone jump, the
// limiter on staircases of contacts, empty ranges, the constant density row
// of the workspace, and the failure on O <= 0 in the sweeps and the time loop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "solver/data.h"
#include "solver/harten_workspace.h"
#include "test_host.h"

namespace aerostep {
namespace {

constexpr double kG = 1.4;

CellState Conserved(double p, double rho, double u, double v) {
    return {rho, rho * u, rho * v, p / (kG - 1) + 0.5 * rho * (u * u + v * v)};
}

const char* const kAdvice =
    "\n\nВозможно следует уменьшить параметр Куранта, Фридрихса и Леви (CFL)";

class HartenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        state->Reinitialise();
        data.m_dtdx = data.m_dtdy = 0.2;
    }

    bool Sweep(bool alongX, int xLo, int xHi, int yLo, int yHi) {
        return alongX ? data.HarX(xLo, xHi, yLo, yHi) : data.HarY(xLo, xHi, yLo, yHi);
    }
    // Fills the whole grid with `s` and cells n >= from of every line along
    // the sweep with `t`.
    void FillSplit(bool alongX, int from, const CellState& s, const CellState& t) {
        state->FillState(0, state->XMax, 0, state->YMax, s);
        if (alongX)
            state->FillState(from, state->XMax, 0, state->YMax, t);
        else
            state->FillState(0, state->XMax, from, state->YMax, t);
    }

    std::unique_ptr<FlowState> state = std::make_unique<FlowState>();
    std::unique_ptr<FlowState> before = std::make_unique<FlowState>();
    SolverControl control;
    testing::TestHost host{control};
    Data data{*state, control, host};
};

TEST_F(HartenTest, UniformFlowStaysUnchanged) {
    const CellState states[] = {state->Inflow, Conserved(1, 1.4, 0, 0),
                                Conserved(0.7, 0.9, -0.5, -0.3)};
    for (const CellState& s : states) {
        for (const bool alongX : {true, false}) {
            SCOPED_TRACE(alongX ? "HarX" : "HarY");
            state->FillState(0, state->XMax, 0, state->YMax, s);
            before->field = state->field;
            ASSERT_TRUE(Sweep(alongX, 2, state->XLast, 2, state->YLast));
            EXPECT_TRUE(testing::SameField(state->field, before->field))
                << "a uniform state changed";
        }
    }
}

TEST_F(HartenTest, LoneJumpTakesTheFirstOrderStep) {
    // Sod's states meet at face 60 + 1/2 of line 30. Every other face has
    // zero strengths, so the limited strengths beside the jump vanish and
    // Phi = -alpha (nu^2 + 1/4) there, 0 elsewhere; only cells 60 and 61 move.
    const HartenWorkspace& w = data.HartenWork();
    for (const bool alongX : {true, false}) {
        SCOPED_TRACE(alongX ? "HarX" : "HarY");
        const CellState left = Conserved(1, 1, 0.2, 0.1), right = Conserved(0.1, 0.125, -0.1, -0.2);
        FillSplit(alongX, 61, left, right);
        before->field = state->field;
        ASSERT_TRUE(alongX ? data.HarX(2, 200, 30, 30) : data.HarY(30, 30, 2, 81));
        const int last = alongX ? 200 : 81;
        for (int k = 0; k < 4; ++k) {
            EXPECT_NE(w.alpha[k][60], 0.0) << "family " << k + 1;
            const double nu = w.nu[k][60];
            EXPECT_EQ(w.phi[k][60], -w.alpha[k][60] * (nu * nu + 0.25)) << "family " << k + 1;
            for (int i = 1; i <= last; ++i) {
                if (i == 60) continue;
                ASSERT_EQ(w.phi[k][i], 0.0) << "family " << k + 1 << ", face " << i;
            }
        }
        double massBefore = 0, massAfter = 0;
        for (int n = 2; n <= last; ++n) {
            const int i = alongX ? state->field.Idx(n, 30) : state->field.Idx(30, n);
            massBefore += before->field.rho[i];
            massAfter += state->field.rho[i];
            if (n != 60 && n != 61) {
                ASSERT_EQ(state->field.rho[i], before->field.rho[i]) << "cell " << n;
                ASSERT_EQ(state->field.energy[i], before->field.energy[i]) << "cell " << n;
            }
        }
        EXPECT_NE(state->field.rho[alongX ? state->field.Idx(60, 30) : state->field.Idx(30, 60)],
                  1.0);
        // Mass changes only through the ends of the window: by r (mL - mR)
        // with the normal momenta of the two states.
        const double mL = alongX ? left.rhoU : left.rhoV, mR = alongX ? right.rhoU : right.rhoV;
        EXPECT_NEAR(massAfter - massBefore, 0.2 * (mL - mR), 1e-13) << "mass is not conserved";
    }
}

TEST_F(HartenTest, LimiterOnContactStaircases) {
    // Contacts at rest under p = 1: only the entropy family carries a
    // strength, alpha2 = the density jump, and nu2 = 0. Cells 50 .. 52 get
    // the densities below, 1 elsewhere. Expected Phi2 of faces 49 .. 52, with
    // Phi = (g_i + g_i+1)/8 - alpha ((gt/8)^2 + 1/4), gt = (g_i+1 - g_i)/alpha.
    struct Staircase {
        const char* name;
        double rho50, rho51, rho52;
        double phi[4];  // faces 49 .. 52
    };
    const Staircase cases[] = {
        // Jumps +1, +1 with a zero face between: no cell sees two non-zero
        // strengths of one sign, g = 0, first order: -alpha/4.
        {"step up, flat, step up", 2, 2, 3, {-0.25, 0, -0.25, 0}},
        // Opposite signs +1, -1 on the faces of cell 50: g = 0.
        {"spike", 2, 1, 1, {-0.25, 0.25, 0, 0}},
        // Equal signs +1, +1 on the faces of cell 50: g50 = 1, gt = +-1, so
        // Phi = 1/8 - (1/64 + 1/4) on both faces.
        {"staircase", 2, 3, 3, {-0.140625, -0.140625, 0, 0}},
    };
    const HartenWorkspace& w = data.HartenWork();
    for (const Staircase& c : cases) {
        SCOPED_TRACE(c.name);
        state->FillState(0, state->XMax, 0, state->YMax, Conserved(1, 1, 0, 0));
        state->field.Set(50, 10, Conserved(1, c.rho50, 0, 0));
        state->field.Set(51, 10, Conserved(1, c.rho51, 0, 0));
        state->field.Set(52, 10, Conserved(1, c.rho52, 0, 0));
        // The cells beyond 52 keep its density: no further jump in the row.
        if (c.rho52 != 1) state->FillState(53, state->XMax, 10, 10, Conserved(1, c.rho52, 0, 0));
        ASSERT_TRUE(data.HarX(2, 150, 10, 10));
        for (int f = 0; f < 4; ++f) {
            EXPECT_EQ(w.phi[1][49 + f], c.phi[f]) << "face " << 49 + f;
            EXPECT_EQ(w.phi[0][49 + f], 0.0) << "acoustic family, face " << 49 + f;
            EXPECT_EQ(w.phi[3][49 + f], 0.0) << "shear family, face " << 49 + f;
        }
    }
}

TEST_F(HartenTest, SweepsNeverWriteTheDensityRow) {
    state->params.method = Harten;
    state->Reinitialise();
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(data.TimeStep());
    const HartenWorkspace& w = data.HartenWork();
    ASSERT_GE(w.Cells(), state->field.extent.LongestLine());
    for (int n = 0; n < w.Cells(); ++n) {
        ASSERT_EQ(w.R[0][0][n], 1.0) << n;
        ASSERT_EQ(w.R[0][1][n], 1.0) << n;
        ASSERT_EQ(w.R[0][2][n], 1.0) << n;
        ASSERT_EQ(w.R[0][3][n], 0.0) << n;
    }
}

// Energy below the kinetic energy (rho = 1.4, u = 3, E = 2): a face between
// two such cells has O = G (G - 1)(E/rho - u^2/2) = -1.72.
CellState Overdriven(bool alongX) {
    return {1.4, alongX ? 4.2 : 0.0, alongX ? 0.0 : 4.2, 2.0};
}

TEST_F(HartenTest, EmptyRangesUpdateNoCell) {
    for (const bool alongX : {true, false}) {
        SCOPED_TRACE(alongX ? "HarX" : "HarY");
        state->FillState(0, state->XMax, 0, state->YMax, Overdriven(alongX));
        before->field = state->field;
        // Empty across the sweep: no line is visited, no face tested.
        EXPECT_TRUE(alongX ? data.HarX(2, state->XLast, 30, 29)
                           : data.HarY(30, 29, 2, state->YLast));
        // Empty along the sweep: the faces around it are still tested.
        EXPECT_FALSE(alongX ? data.HarX(40, 39, 2, state->YLast)
                            : data.HarY(2, state->XLast, 40, 39));
        EXPECT_TRUE(testing::SameField(state->field, before->field));

        state->FillState(0, state->XMax, 0, state->YMax, Conserved(1, 1, 0.3, 0.2));
        state->FillState(0, 45, 0, 45, Conserved(2, 2, 0.3, 0.2));
        before->field = state->field;
        EXPECT_TRUE(alongX ? data.HarX(44, 43, 2, state->YLast)
                           : data.HarY(2, state->XLast, 44, 43));
        EXPECT_TRUE(testing::SameField(state->field, before->field));
    }
}

TEST_F(HartenTest, NegativeSoundSpeedSquareStopsTheSweep) {
    struct Failure {
        bool alongX;
        const char* head;
    };
    const Failure cases[] = {
        // The first failing face is the first one tested, two cells before
        // the range: x = 0 of row 10 (HarX), y = 0 of column 10 (HarY).
        {true,
         "Ошибка в HarX: попытка вычислить квадратный корень из отрицательного числа:\n"
         "Jt=0 x=0 y=10 O=-1.72 (O<=0)"},
        {false,
         "Ошибка в HarY: попытка вычислить квадратный корень из отрицательного числа:\n"
         "Jt=0 x=10 y=0 O=-1.72 (O<=0)"},
    };
    for (const Failure& c : cases) {
        SCOPED_TRACE(c.head);
        // Lines 2 .. 9 carry a jump and are advanced; line 10 fails.
        FillSplit(c.alongX, 30, Conserved(1, 1, 0, 0), Conserved(0.5, 0.5, 0, 0));
        for (int n = 0; n <= (c.alongX ? state->XMax : state->YMax); ++n)
            state->field.Set(c.alongX ? n : 10, c.alongX ? 10 : n, Overdriven(c.alongX));
        before->field = state->field;
        data.m_msg = "untouched";

        EXPECT_FALSE(Sweep(c.alongX, 2, 60, 2, 60));
        EXPECT_EQ(data.FailureText(), std::string(c.head) + kAdvice);
        EXPECT_EQ(data.m_fmt, data.FailureText());
        EXPECT_EQ(data.m_msg, "untouched");
        const int advanced = c.alongX ? state->field.Idx(29, 9) : state->field.Idx(9, 29);
        EXPECT_NE(state->field.rho[advanced], before->field.rho[advanced]);
        for (int n = 2; n <= 60; ++n) {
            const int i = c.alongX ? state->field.Idx(n, 10) : state->field.Idx(10, n);
            const int later = c.alongX ? state->field.Idx(n, 11) : state->field.Idx(11, n);
            ASSERT_EQ(state->field.rho[i], before->field.rho[i]);
            ASSERT_EQ(state->field.rho[later], before->field.rho[later]);
        }
    }
}

TEST_F(HartenTest, FailureHaltsTheTimeStep) {
    state->params.method = Harten;
    state->Reinitialise();
    // An inflow cell beside one with the inflow density and momentum but
    // E = 2: O = (G - 1)(G (8.8 + 2)/(2 * 1.4) - (G - 1)/2 * 9 - 9/2) = -0.36.
    // The time step's scan halts on such a fluid cell before any sweep, so it
    // stands in the outer outlet ghost column, which only the x sweep reads:
    // the free outflow blends it with the inner one (the same state), and the
    // outlet reset puts the inflow beside it.
    state->field.Set(state->XLast + 1, 30, Overdriven(true));
    state->field.Set(state->XMax, 30, Overdriven(true));
    data.m_msg = "untouched";
    control.RefreshRequest = 0;  // drawn by the loop's first pass
    control.Running = 1;
    control.RunEvent.Set();

    EXPECT_FALSE(data.TimeStep());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0],
              std::string("Ошибка в HarX: попытка вычислить квадратный корень из отрицательного "
                          "числа:\nJt=1 x=242 y=30 O=-0.36 (O<=0)") +
                  kAdvice);
    EXPECT_EQ(data.m_msg, "untouched");
    EXPECT_EQ(control.Running, 0);
    EXPECT_FALSE(control.RunEvent.IsSet());
    EXPECT_EQ(host.pausePressed, 1);
    EXPECT_EQ(state->Time, 0.0);
}

// Lines longer than 256 cells are advanced in pieces (and rows of whole
// blocks in segments): on a 600 x 600 grid every line is.
class HartenLongLineTest : public HartenTest {
  protected:
    void SetUp() override {
        state->params.Nx = 600;
        state->params.Ny = 600;
        state->params.Mx = 120;
        state->params.My = 120;
        state->Reinitialise();
        data.m_dtdx = data.m_dtdy = 0.2;
    }
    // Each direction on the baseline and on the best instruction set.
    static std::vector<std::pair<SweepIsa, bool>> Cases() {
        std::vector<std::pair<SweepIsa, bool>> cases;
        for (const SweepIsa isa : {SweepIsa::Baseline, BestSweepIsa()})
            for (const bool alongX : {true, false}) cases.emplace_back(isa, alongX);
        return cases;
    }
    // A flow with smooth parts and jumps of every wave, the same on every run.
    void FillVaried() {
        for (int x = 0; x <= state->XMax; ++x)
            for (int y = 0; y <= state->YMax; ++y) {
                const unsigned h =
                    (static_cast<unsigned>(x) * 7919u) ^ (static_cast<unsigned>(y) * 104729u);
                const double jump = (h >> 5) % 7 == 0 ? 0.4 : 0.0;
                const double p = 1 + 0.3 * std::sin(0.05 * x + 0.03 * y) + jump;
                const double rho = 1 + 0.2 * std::cos(0.04 * x - 0.06 * y) + (h % 5 == 0 ? 0.3 : 0);
                state->field.Set(x, y,
                                 Conserved(p, rho, 0.4 * std::sin(0.02 * y) - jump,
                                           0.3 * std::cos(0.03 * x) + jump / 2));
            }
    }
};

TEST_F(HartenLongLineTest, EachCellOfALongLineGetsTheValueOfItsCellAlone) {
    // A cell's new value depends on cells n - 2 .. n + 2 of its line only, so
    // a sweep of that one cell gives it the bits the whole line gives it.
    // Cells five apart are swept alone from the state before, in five rounds.
    // The baseline's copies of a block's rows are not the vector builds'.
    for (const auto& [isa, alongX] : Cases()) {
        SCOPED_TRACE(alongX ? "HarX" : "HarY");
        SCOPED_TRACE(static_cast<int>(isa));
        data.SetSweepIsa(isa);
        FillVaried();
        before->field = state->field;
        ASSERT_TRUE(Sweep(alongX, 2, state->XLast, 2, state->YLast));
        const FlowField whole = state->field;
        // Rows or columns at a block's start and end, inside one and the last.
        const int lines[] = {2, 7, 8, 15, 300, state->YLast};
        const int last = alongX ? state->XLast : state->YLast;
        for (int round = 0; round < 5; ++round) {
            state->field = before->field;
            for (const int line : lines)
                for (int n = 2 + round; n <= last; n += 5)
                    ASSERT_TRUE(alongX ? data.HarX(n, n, line, line) : data.HarY(line, line, n, n));
            for (const int line : lines)
                for (int n = 2 + round; n <= last; n += 5) {
                    const int i = alongX ? state->field.Idx(n, line) : state->field.Idx(line, n);
                    ASSERT_EQ(std::memcmp(&state->field.rho[i], &whole.rho[i], 8), 0)
                        << "line " << line << ", cell " << n;
                    ASSERT_EQ(std::memcmp(&state->field.energy[i], &whole.energy[i], 8), 0)
                        << "line " << line << ", cell " << n;
                    ASSERT_EQ(std::memcmp(&state->field.rhoU[i], &whole.rhoU[i], 8), 0)
                        << "line " << line << ", cell " << n;
                    ASSERT_EQ(std::memcmp(&state->field.rhoV[i], &whole.rhoV[i], 8), 0)
                        << "line " << line << ", cell " << n;
                }
        }
    }
}

TEST_F(HartenLongLineTest, AFailureFarAlongALongLineLeavesItAsBefore) {
    // Line 10 turns unsound from cell 500 on, in a late piece (and in the
    // middle of a block of rows): lines 2 .. 9 advance as a sweep of them
    // alone does, line 10 and those after stay as they were, and the face
    // and O reported are those of a short sweep around the cells.
    for (const auto& [isa, alongX] : Cases()) {
        SCOPED_TRACE(alongX ? "HarX" : "HarY");
        SCOPED_TRACE(static_cast<int>(isa));
        data.SetSweepIsa(isa);
        FillVaried();
        for (int n = 500; n <= (alongX ? state->XMax : state->YMax); ++n)
            state->field.Set(alongX ? n : 10, alongX ? 10 : n, Overdriven(alongX));
        before->field = state->field;
        ASSERT_FALSE(alongX ? data.HarX(480, 520, 10, 10) : data.HarY(10, 10, 480, 520));
        const std::string expected = data.FailureText();
        ASSERT_TRUE(testing::SameField(state->field, before->field));

        ASSERT_TRUE(alongX ? data.HarX(2, state->XLast, 2, 9) : data.HarY(2, 9, 2, state->YLast));
        const FlowField advanced = state->field;

        state->field = before->field;
        EXPECT_FALSE(Sweep(alongX, 2, state->XLast, 2, state->YLast));
        EXPECT_EQ(data.FailureText(), expected);
        EXPECT_NE(expected.find(alongX ? "y=10 " : "x=10 "), std::string::npos) << expected;
        EXPECT_TRUE(testing::SameField(state->field, advanced))
            << "the lines before the failing one advanced, it and the later ones unchanged";
    }
}

// The Harten and Lax-Wendroff sweeps built for each instruction set give the
// bits of the baseline.
TEST(SweepIsa, EveryInstructionSetGivesTheBitsOfTheBaseline) {
    const auto run = [](int method, SweepIsa isa) {
        auto state = std::make_unique<FlowState>();
        SolverControl control;
        testing::TestHost host(control);
        Data data(*state, control, host);
        data.SetThreads(3);
        testing::ShareEverySweep(data);
        data.SetSweepIsa(isa);
        EXPECT_EQ(data.GetSweepIsa(), isa);
        state->params.method = method;
        state->Reinitialise();
        for (int i = 0; i < 60; ++i) EXPECT_TRUE(data.TimeStep());
        return state;
    };
    for (const int method : {Harten, LaxWendroff}) {
        SCOPED_TRACE(MethodName(method));
        const auto baseline = run(method, SweepIsa::Baseline);
        for (const SweepIsa isa : {SweepIsa::Avx2, SweepIsa::Avx512}) {
            if (!SweepIsaAvailable(isa)) {
                std::printf("instruction set %d: not on this processor\n", static_cast<int>(isa));
                continue;
            }
            SCOPED_TRACE(static_cast<int>(isa));
            EXPECT_TRUE(testing::SameField(run(method, isa)->field, baseline->field));
        }
    }
}

}  // namespace
}  // namespace aerostep
