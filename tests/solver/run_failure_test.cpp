// Runs that go wrong: a blown-up state or a time step that cannot advance
// Time halts the run with its message, leaves the state as the last step made
// it, and a Reset computes again.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "solver/data.h"
#include "tests/solver/test_host.h"

namespace aerostep {
namespace {

// A fluid cell that no scheme can go on from: a density that is not a finite
// positive number, or any conserved value that is not finite.
bool Broken(const FlowState& s) {
    const FlowField& f = s.field;
    for (int x = 2; x <= s.XLast; ++x)
        for (int y = x > s.XFront ? s.YTop + 1 : 2; y <= s.YLast; ++y) {
            const int i = f.Idx(x, y);
            if (!(f.rho[i] > 0) || !std::isfinite(f.rho[i]) || !std::isfinite(f.rhoU[i]) ||
                !std::isfinite(f.rhoV[i]) || !std::isfinite(f.energy[i]))
                return true;
        }
    return false;
}

class RunFailure : public ::testing::Test {
  protected:
    void Start() {
        s->Reinitialise();
        control.Running = 1;
        control.RunEvent.Set();
        data.Resume();
    }
    // Waits for the redraw of the pass after a halt (or after a pause).
    void WaitForCaptions(int n) {
        ASSERT_TRUE(host.WaitFor([&] { return host.captions >= n; }, 120.0)) << "no redraw " << n;
    }
    // Reset with sound parameters, Start, and a few steps without a message.
    void ExpectResetComputesAgain(const std::function<void(FlowParams&)>& restore) {
        restore(s->params);
        const int captions = host.Locked([&] { return host.captions; });
        ResetCommand(control);
        WaitForCaptions(captions + 1);
        host.Locked([&] {
            EXPECT_EQ(s->Jt, 0);
            EXPECT_EQ(control.Running, 0);
        });
        const int notifications = host.Locked([&] { return host.notifications; });
        StartCommand(control);
        ASSERT_TRUE(host.WaitFor([&] { return host.notifications >= notifications + 5; }, 120.0));
        PauseCommand(control);
        host.Locked([&] {
            EXPECT_EQ(host.messages.size(), 1u);
            EXPECT_GE(s->Jt, 5);
            EXPECT_GT(s->Time, 0.0);
        });
    }

    std::unique_ptr<FlowState> s = std::make_unique<FlowState>();
    SolverControl control;
    testing::TestHost host{control};
    Data data{*s, control, host};
};

struct BlowUp {
    int method;
    const char* name;  // scheme and setting, as the test is named
    std::function<void(FlowParams&)> set;
    const char* head;  // the message starts "Ошибка в " head
};

const BlowUp kBlowUps[] = {
    {LaxWendroff, "LaxWendroff_CFL_5", [](FlowParams& p) { p.CFL = 5; }, "ComputeTimeStep"},
    {LaxWendroff, "LaxWendroff_CFL_100", [](FlowParams& p) { p.CFL = 100; }, "ComputeTimeStep"},
    {LaxWendroff, "LaxWendroff_G_100", [](FlowParams& p) { p.G = 100; }, "ComputeTimeStep"},
    {LaxWendroff, "LaxWendroff_ViscosityCoef_17", [](FlowParams& p) { p.ViscosityCoef = 17; },
     "ComputeTimeStep"},
    {LaxWendroff, "LaxWendroff_Ro_1e300", [](FlowParams& p) { p.Ro = 1e300; }, "ComputeTimeStep"},
    {LaxWendroff, "LaxWendroff_Po_1e308", [](FlowParams& p) { p.Po = 1e308; }, "ComputeTimeStep"},
    {Godunov, "Godunov_CFL_5", [](FlowParams& p) { p.CFL = 5; }, "ComputeTimeStep"},
    {Godunov, "Godunov_CFL_1_5", [](FlowParams& p) { p.CFL = 1.5; }, "ComputeTimeStep"},
    {Godunov, "Godunov_CFL_100", [](FlowParams& p) { p.CFL = 100; }, "ComputeTimeStep"},
    {Godunov, "Godunov_G_100", [](FlowParams& p) { p.G = 100; }, "ComputeTimeStep"},
    {Godunov, "Godunov_Ro_1e300", [](FlowParams& p) { p.Ro = 1e300; }, "ComputeTimeStep"},
    {Godunov, "Godunov_Po_1e308", [](FlowParams& p) { p.Po = 1e308; }, "ComputeTimeStep"},
    {Harten, "Harten_CFL_5", [](FlowParams& p) { p.CFL = 5; }, "ComputeTimeStep"},
    {Harten, "Harten_CFL_100", [](FlowParams& p) { p.CFL = 100; }, "HarY"},  // its own check
    {Harten, "Harten_G_100", [](FlowParams& p) { p.G = 100; }, "HarY"},
    {Harten, "Harten_Ro_1e300", [](FlowParams& p) { p.Ro = 1e300; }, "ComputeTimeStep"},
    {Harten, "Harten_Po_1e308", [](FlowParams& p) { p.Po = 1e308; }, "ComputeTimeStep"},
};

class BlowUps : public RunFailure, public ::testing::WithParamInterface<BlowUp> {};

// Each blow-up halts with a message that names the scheme and the step, and no
// step starts from a broken state: after every step the test looks at the
// fluid cells, and a broken state must be the last one a step left.
TEST_P(BlowUps, HaltWithTheirMessageAndNoBrokenStatePassesUnreported) {
    const BlowUp& c = GetParam();
    s->params.method = c.method;
    c.set(s->params);
    int brokenSteps = 0, stepsAfterBroken = 0;
    host.onNotification = [&] {
        if (brokenSteps > 0) ++stepsAfterBroken;
        if (Broken(*s)) ++brokenSteps;
    };
    Start();
    WaitForCaptions(2);  // the redraw of the pass after the halt
    host.Locked([&] {
        ASSERT_EQ(host.messages.size(), 1u);
        const std::string& m = host.messages[0];
        EXPECT_EQ(m.rfind(std::string("Ошибка в ") + c.head, 0), 0u) << m;
        EXPECT_NE(m.find("Jt=" + std::to_string(s->Jt) + " "), std::string::npos) << m;
        if (std::string(c.head) == "ComputeTimeStep") {
            EXPECT_NE(m.find(MethodName(c.method)), std::string::npos) << m;
            EXPECT_NE(m.find("(CFL)"), std::string::npos) << m;
            EXPECT_NE(m.find("\"Установка начального состояния расчета\""), std::string::npos);
            EXPECT_EQ(m.find("ViscosityCoef") != std::string::npos, c.method == LaxWendroff);
        }
        EXPECT_EQ(control.Running, 0);
        EXPECT_EQ(host.pausePressed, 1);
        EXPECT_EQ(stepsAfterBroken, 0);
        EXPECT_LE(brokenSteps, 1);
        host.onNotification = nullptr;
    });
    ExpectResetComputesAgain([](FlowParams& p) {
        FlowParams defaults;
        p.CFL = defaults.CFL.load();
        p.G = defaults.G.load();
        p.ViscosityCoef = defaults.ViscosityCoef.load();
        p.Ro = defaults.Ro.load();
        p.Po = defaults.Po.load();
    });
}

INSTANTIATE_TEST_SUITE_P(, BlowUps, ::testing::ValuesIn(kBlowUps),
                         [](const ::testing::TestParamInfo<BlowUp>& info) {
                             return std::string(info.param.name);
                         });

// A step that would not advance Time halts at once instead of counting steps
// for ever; the state is the initial one, and Jt counts the refused step as
// the other failures count theirs. As the message says, a larger CFL then
// goes on from there, and a Reset starts anew.
TEST_F(RunFailure, AStepThatDoesNotAdvanceTimeHaltsTheRun) {
    s->params.method = Godunov;
    const auto initial = std::make_unique<FlowState>();
    initial->Reinitialise();
    const auto expectHalt = [&](int halts) {
        WaitForCaptions(2 * halts);  // each halt: a redraw, then one after the reset
        host.Locked([&] {
            ASSERT_EQ(host.messages.size(), static_cast<size_t>(halts));
            EXPECT_EQ(host.messages.back().rfind("Ошибка в ComputeTimeStep (Метод Годунова): шаг "
                                                 "по времени слишком мал, время расчета Time не "
                                                 "продвигается:\nJt=1 Time=0 dt=",
                                                 0),
                      0u)
                << host.messages.back();
            EXPECT_EQ(control.Running, 0);
            EXPECT_EQ(host.pausePressed, halts);
            EXPECT_EQ(s->Jt, 1);
            EXPECT_EQ(s->Time, 0.0);
            EXPECT_EQ(host.notifications, 0);
            EXPECT_TRUE(testing::SameField(s->field, initial->field));
        });
    };
    s->params.CFL = 0.0;
    Start();
    expectHalt(1);
    s->params.CFL = 1e-300;
    ResetCommand(control);
    WaitForCaptions(3);
    StartCommand(control);
    expectHalt(2);

    s->params.CFL = 0.8;
    StartCommand(control);
    ASSERT_TRUE(host.WaitFor([&] { return host.notifications >= 5; }, 120.0));
    PauseCommand(control);
    WaitForCaptions(5);
    host.Locked([&] {
        EXPECT_EQ(host.messages.size(), 2u);
        EXPECT_GE(s->Jt, 6);
        EXPECT_GT(s->Time, 0.0);
    });
}

// One step from a prepared state, called directly: which cell is reported,
// that the step's solid cells are not, and that the check runs whatever CFL is.
TEST(TimeStepScan, ReportsTheFirstUnsoundFluidCellColumnsOuterWhateverCFLIs) {
    struct Cell {
        int x, y;
        CellState state;
    };
    const CellState negativePressure = {1.4, 4.2, 0.0, 1.0};  // p = 0.4 (1 - 6.3) < 0
    struct Case {
        const char* name;
        int method;
        double CFL;
        std::vector<Cell> cells;
        const char* report;  // the message's line "Jt=... x=... y=... R=... P=...", or none
    } cases[] = {
        {"NaN in the step's solid cells only",
         Godunov,
         0.8,
         {{100, 5, {NAN, NAN, NAN, NAN}}},
         nullptr},
        {"the first column wins over the lower row",
         Godunov,
         0.8,
         {{60, 30, {-1.0, 0.0, 0.0, 2.5}}, {50, 70, {1.4, 4.2, 0.0, INFINITY}}},
         "Jt=1 x=50 y=70 R=1.4 P=inf"},
        {"within a column the lower row wins",
         Harten,
         0.8,
         {{50, 70, {1.4, 4.2, 0.0, INFINITY}}, {50, 20, {-1.0, 0.0, 0.0, 2.5}}},
         "Jt=1 x=50 y=20 R=-1 P=1"},
        {"CFL = 0 still checks",
         Godunov,
         0.0,
         {{120, 40, negativePressure}},
         "Jt=1 x=120 y=40 R=1.4 P=-2.12"},
        {"a negative pressure is left to Lax-Wendroff",
         LaxWendroff,
         0.8,
         {{120, 40, negativePressure}},
         nullptr},
        {"a negative density is not",
         LaxWendroff,
         0.8,
         {{120, 40, {-1.4, 4.2, 0.0, 8.8}}},
         "Jt=1 x=120 y=40 R=-1.4 P=6.04"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = std::make_unique<FlowState>();
        state->params.method = c.method;
        state->params.CFL = c.CFL;
        SolverControl control;
        testing::TestHost host(control);
        Data data(*state, control, host);
        state->Reinitialise();
        data.m_dt = 0.001;  // the previous step, used again with CFL = 0
        for (const Cell& cell : c.cells) state->field.Set(cell.x, cell.y, cell.state);
        const auto before = std::make_unique<FlowField>(state->field);
        control.RefreshRequest = 0;
        control.Running = 1;
        control.RunEvent.Set();

        EXPECT_EQ(data.TimeStep(), c.report == nullptr);
        if (!c.report) {
            EXPECT_TRUE(host.messages.empty());
            continue;
        }
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_NE(host.messages[0].find(std::string(":\n") + c.report + "\n\n"), std::string::npos)
            << host.messages[0];
        EXPECT_EQ(data.FailureText(), host.messages[0]);
        EXPECT_EQ(control.Running, 0);
        EXPECT_EQ(host.pausePressed, 1);
        EXPECT_EQ(state->Time, 0.0);
        // Only the inflow ghost columns are refilled (with the same state).
        EXPECT_TRUE(testing::SameField(state->field, *before));
    }
}

// The full text for one scheme of each kind of advice.
TEST(TimeStepScan, MessagesNameTheSchemeTheStepTheCellAndWhatToDo) {
    for (const int method : {Godunov, LaxWendroff}) {
        auto state = std::make_unique<FlowState>();
        state->params.method = method;
        state->params.Po = 1e308;  // E = inf, P = inf
        SolverControl control;
        testing::TestHost host(control);
        Data data(*state, control, host);
        state->Reinitialise();
        EXPECT_FALSE(data.TimeStep());
        EXPECT_EQ(data.FailureText(),
                  method == Godunov
                      ? "Ошибка в ComputeTimeStep (Метод Годунова): плотность или давление не "
                        "является конечным положительным числом:\nJt=1 x=2 y=2 R=1.4 P=inf\n\n"
                        "Возможно следует уменьшить параметр Куранта, Фридрихса и Леви (CFL) и "
                        "нажать кнопку \"Установка начального состояния расчета\""
                      : "Ошибка в ComputeTimeStep (Метод Лакса-Вендрова): плотность не является "
                        "конечным положительным числом или давление не является конечным "
                        "числом:\nJt=1 x=2 y=2 R=1.4 P=inf\n\nВозможно следует уменьшить "
                        "параметр Куранта, Фридрихса и Леви (CFL) или увеличить коэффициент "
                        "искусственной вязкости (ViscosityCoef) и нажать кнопку \"Установка "
                        "начального состояния расчета\"");
    }
    // A step collapsed far below Time: a sound but very hot cell, c ~ 1e43.
    auto state = std::make_unique<FlowState>();
    SolverControl control;
    testing::TestHost host(control);
    Data data(*state, control, host);
    state->Reinitialise();
    state->Time = 1.0;
    state->field.Set(100, 40, {1.0, 0.0, 0.0, 1e86 / 0.4});
    EXPECT_FALSE(data.TimeStep());
    EXPECT_LT(data.m_dt, 1e-45);
    EXPECT_EQ(
        data.FailureText(),
        "Ошибка в ComputeTimeStep (Метод Лакса-Вендрова): шаг по времени слишком мал, "
        "время расчета Time не продвигается:\nJt=1 Time=1 dt=" +
            [&] {
                char dt[32];
                std::snprintf(dt, sizeof dt, "%g", data.m_dt);
                return std::string(dt);
            }() +
            "\n\nСледует увеличить параметр Куранта, Фридрихса и Леви (CFL) и продолжить "
            "расчет или нажать кнопку \"Установка начального состояния расчета\"");
    EXPECT_EQ(state->Time, 1.0);
}

}  // namespace
}  // namespace aerostep
