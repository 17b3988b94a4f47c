// The time loop on its own thread, steered through the shared flags as the
// toolbar commands steer it, observed through a test FrameLink.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "solver/data.h"
#include "tests/solver/test_host.h"

namespace aerostep {
namespace {

class TimeLoop : public ::testing::Test {
  protected:
    // The start-up sequence: initial state, then Running = 1, RunEvent set,
    // thread resumed (RefreshRequest starts at 1).
    void Start() {
        s->Reinitialise();
        control.Running = 1;
        control.RunEvent.Set();
        data.Resume();
    }
    int Get(int testing::TestHost::*counter) {
        return host.Locked([&] { return host.*counter; });
    }
    void WaitFor(int testing::TestHost::*counter, int value) {
        ASSERT_TRUE(host.WaitFor([&] { return host.*counter >= value; }, 120.0))
            << "timed out waiting for " << value;
    }
    // Waits until the solver thread waits for a command (StaysPaused).
    void Settle() { ASSERT_TRUE(testing::StaysPaused(data, control)) << "RunEvent is set"; }
    // Pauses and waits for the redraw that the next pass makes, then for
    // the solver to wait for a command.
    void PauseAndSettle() {
        const int captions = Get(&testing::TestHost::captions);
        PauseCommand(control);
        WaitFor(&testing::TestHost::captions, captions + 1);
        Settle();
    }

    // The Jt of the first picture. A member declared before the solver, so
    // that a hook still set when a test's body has returned writes no dead
    // stack: the solver thread may redraw once more before it is joined.
    int firstPictureJt = -1;
    std::unique_ptr<FlowState> s = std::make_unique<FlowState>();
    SolverControl control;
    testing::TestHost host{control};
    Data data{*s, control, host};
};

TEST_F(TimeLoop, DefaultRunDrawsFirstThenPausesItselfAfterLtWithAPhysicalState) {
    host.onPictures = [&] {
        if (firstPictureJt < 0) firstPictureJt = s->Jt;
    };
    Start();
    WaitFor(&testing::TestHost::pausePressed, 1);
    host.Locked([&] {
        EXPECT_EQ(firstPictureJt, 0);
        EXPECT_GT(s->Time, 4.0);
        EXPECT_LE(s->Time - data.m_dt, 4.0);
        EXPECT_EQ(control.Running, 0);
        // Two redraws before the first step (refresh, then redraw), one at
        // each of the 80 output instants.
        EXPECT_EQ(host.pictures, 82);
        EXPECT_EQ(s->OutIndex, 81);
        EXPECT_TRUE(host.messages.empty());
        const FlowField& f = s->field;
        const double G = s->params.G;
        for (int x = 2; x <= s->XLast; ++x)
            for (int y = 2; y <= s->YLast; ++y) {
                if (x > s->XFront && y <= s->YTop) continue;  // solid step
                const int i = f.Idx(x, y);
                const double rho = f.rho[i];
                const double p =
                    (G - 1) *
                    (f.energy[i] - (f.rhoU[i] * f.rhoU[i] + f.rhoV[i] * f.rhoV[i]) / (2 * rho));
                ASSERT_TRUE(std::isfinite(rho) && std::isfinite(f.rhoU[i]) &&
                            std::isfinite(f.rhoV[i]) && std::isfinite(f.energy[i]))
                    << x << "," << y;
                ASSERT_GT(rho, 0) << x << "," << y;
                ASSERT_GT(p, 0) << x << "," << y;
            }
    });
    // Start after the end of a run takes exactly one more step.
    const int jt = s->Jt;
    StartCommand(control);
    WaitFor(&testing::TestHost::pausePressed, 2);
    EXPECT_EQ(s->Jt, jt + 1);
}

TEST_F(TimeLoop, PauseStopsAfterTheStepAndRedrawsOnce) {
    Start();
    WaitFor(&testing::TestHost::notifications, 20);
    int afterPause = 0;
    host.Locked([&] {
        host.onPictures = [&] {
            if (host.captions == 2) ++afterPause;
        };
        return 0;
    });
    PauseAndSettle();
    const int jt = s->Jt;
    Settle();
    EXPECT_EQ(s->Jt, jt);
    host.Locked([&] {
        EXPECT_EQ(afterPause, 1);
        EXPECT_EQ(host.captions, 2);
    });
}

TEST_F(TimeLoop, ResetWhilePausedRestoresTheInitialStateAndStaysPaused) {
    Start();
    WaitFor(&testing::TestHost::notifications, 10);
    PauseAndSettle();
    ASSERT_GT(s->Jt, 0);
    ResetCommand(control);
    WaitFor(&testing::TestHost::captions, 3);
    Settle();
    host.Locked([&] {
        EXPECT_EQ(s->Jt, 0);
        EXPECT_EQ(s->Time, 0.0);
        EXPECT_EQ(control.Running, 0);
        EXPECT_EQ(control.ResetRequest, 0);
        EXPECT_EQ(host.captions, 3);
        for (int x = 0; x < s->field.extent.columns; ++x)
            for (int y = 0; y < s->field.extent.rows; ++y)
                ASSERT_EQ(s->field.rho[s->field.Idx(x, y)], s->Inflow.rho) << x << ", " << y;
    });
}

TEST_F(TimeLoop, RefreshWhilePausedAdvancesOneStepAndRedraws) {
    Start();
    WaitFor(&testing::TestHost::notifications, 5);
    PauseAndSettle();
    const int jt = s->Jt, pictures = Get(&testing::TestHost::pictures);
    RefreshCommand(control);
    WaitFor(&testing::TestHost::captions, 3);
    Settle();
    EXPECT_EQ(s->Jt, jt + 1);
    EXPECT_EQ(control.Running, 0);
    // The refresh itself, then the redraw of the paused pass.
    EXPECT_EQ(Get(&testing::TestHost::pictures), pictures + 2);
}

// Each step of 0.0025 spans more than one instant 0.001 apart: every step
// still takes one (the instants it skipped are not waited for), and none of
// the later instants is lost.
TEST_F(TimeLoop, AStepSpanningSeveralOutputInstantsTakesOneAndKeepsTheRest) {
    s->params.Lt = 0.02;
    s->params.Nout = 20;
    Start();
    WaitFor(&testing::TestHost::pausePressed, 1);
    host.Locked([&] {
        EXPECT_EQ(host.pictures, 2 + s->Jt);
        EXPECT_GT(s->OutIndex, 20);
        return 0;
    });
}

// Lt or Nout changed while the run waits: the next picture is at the first
// of the new instants after Time, one picture per instant up to the new Lt,
// the last showing the state the run ends with.
TEST(TimeLoopInstants, ANewLtOrNoutMovesThem) {
    const struct {
        const char* name;
        double Lt;
        int Nout;
        double pauseAt;  // the run's own end when negative
        double newLt;
        int newNout;
        int pictures;  // after the pause
    } cases[] = {
        // Instants 2.5k/80 from k = 33 (1.03125) to 80.
        {"Lt raised after the end", 1.0, 80, -1.0, 2.5, 80, 48},
        // Instants k/40 from k = 21 to 40, none of the old ones as due.
        {"Nout raised during the run", 1.0, 20, 0.5, 1.0, 40, 20},
        // No instant after Time: the end of the run draws.
        {"Lt lowered below Time", 1.0, 20, 0.5, 0.25, 20, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = std::make_unique<FlowState>();
        SolverControl control;
        testing::TestHost host{control};
        Data data{*s, control, host};
        s->params.Lt = c.Lt;
        s->params.Nout = c.Nout;
        std::vector<double> times;  // of every picture
        bool paused = false;
        host.onPictures = [&] { times.push_back(s->Time); };
        host.onNotification = [&] {
            if (c.pauseAt >= 0 && !paused && s->Time >= c.pauseAt) {
                paused = true;
                PauseCommand(control);
            }
        };
        s->Reinitialise();
        control.Running = 1;
        control.RunEvent.Set();
        data.Resume();
        // Paused: the end pressed Pause, or the pause's pass redraws the caption.
        // Runs of the whole grid: the sanitizer builds take minutes for them.
        constexpr double kRunSeconds = 600;
        ASSERT_TRUE(host.WaitFor(
            [&] { return c.pauseAt < 0 ? host.pausePressed == 1 : paused && host.captions == 2; },
            kRunSeconds));
        const double pauseTime = s->Time;
        const int endsBefore = host.Locked([&] { return host.pausePressed; });
        s->params.Lt = c.newLt;
        s->params.Nout = c.newNout;
        StartCommand(control);
        ASSERT_TRUE(host.WaitFor([&] { return host.pausePressed == endsBefore + 1; }, kRunSeconds));
        data.Shutdown();
        int after = 0;
        for (double t : times) after += t > pauseTime;
        EXPECT_EQ(after, c.pictures);
        EXPECT_GT(s->Time, c.newLt);
        EXPECT_EQ(times.back(), s->Time) << "the last picture shows the end of the run";
        EXPECT_EQ(s->OutIndex, FirstOutIndexAfter(c.newLt, c.newNout, s->Time, 0));
    }
}

// A Pause that lands on the run's last step keeps its picture from the
// output instant; the end of the run still draws the state it stops at.
TEST_F(TimeLoop, TheEndOfARunAlwaysDrawsItsState) {
    s->params.Lt = 0.25;
    s->params.Nout = 5;
    double last = -1.0;
    host.onPictures = [&] { last = s->Time; };
    host.onNotification = [&] {
        if (s->Time > s->params.Lt) PauseCommand(control);
    };
    Start();
    WaitFor(&testing::TestHost::pausePressed, 1);
    data.Shutdown();
    EXPECT_GT(s->Time, 0.25);
    EXPECT_EQ(last, s->Time);
}

TEST_F(TimeLoop, FlowIntoTheOutletHaltsTheRunUntilAReset) {
    s->params.Uo = -1.0;
    Start();
    WaitFor(&testing::TestHost::captions, 2);  // the redraw after the halt
    Settle();
    host.Locked([&] {
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(
            host.messages[0].rfind("Ошибка в Free_X: неверное направление потока на границе.\n", 0),
            0u);
        EXPECT_EQ(host.pausePressed, 1);
        EXPECT_EQ(control.Running, 0);
        EXPECT_EQ(s->Jt, 1);
        EXPECT_EQ(s->Time, 0.0);
    });
    // New parameters and a Reset: the problem computes again.
    s->params.Uo = 3.0;
    ResetCommand(control);
    WaitFor(&testing::TestHost::captions, 3);
    StartCommand(control);
    WaitFor(&testing::TestHost::notifications, 10);
    PauseAndSettle();
    EXPECT_EQ(Get(&testing::TestHost::pausePressed), 1);
    host.Locked([&] { EXPECT_EQ(host.messages.size(), 1u); });
    EXPECT_GT(s->Time, 0.0);
}

// While the frame's drawing of an output instant holds cores, a step takes
// only the members of the others (one at least), for every scheme, and the
// bits are those of one thread; once it holds none, the step takes what the
// thread policy gives again.
TEST(TimeLoopCores, AStepLeavesTheCoresOfADrawingInFlight) {
    for (int method : {Godunov, LaxWendroff, Harten}) {
        const auto run = [method](int threads, const std::vector<int>& held, bool check) {
            auto state = std::make_unique<FlowState>();
            state->params.method = method;
            state->Reinitialise();
            SolverControl control;
            testing::TestHost host{control};
            Data data{*state, control, host};
            data.SetThreads(threads);
            const long cells = static_cast<long>(state->XLast - 1) * (state->YLast - 1) -
                               static_cast<long>(state->XFront - 1) * (state->YTop - 1);
            const int policy = data.MembersFor(method, cells);
            for (int cores : held) {
                host.cores = cores;
                EXPECT_TRUE(data.TimeStep());
                const int members = DataTestAccess::StepMembers(data);
                if (!check) continue;
                if (cores > 0)
                    EXPECT_EQ(members, std::max(1, std::min(policy, threads - cores)))
                        << MethodName(method) << ", " << cores << " cores held";
                else
                    EXPECT_GE(members, 1) << MethodName(method);
            }
            return state;
        };
        const std::vector<int> held = {0, 3, 5, 0, 8, 20, 2, 0, 7, 1};
        const auto shared = run(8, held, true);
        const auto alone = run(1, held, false);
        EXPECT_TRUE(testing::SameField(shared->field, alone->field)) << MethodName(method);
        EXPECT_EQ(shared->Time.load(), alone->Time.load()) << MethodName(method);
    }
}

TEST(ComputeTimeStep, CourantLimitAndTheRulesForNoNewStep) {
    struct Case {
        const char* name;
        double CFL, Uo, Po;
        double previous, expected;
        bool advances = true;  // false: the step is refused as too small
    } cases[] = {
        // Hmin * CFL / (|u| + c) = (1/80) * 0.8 / (3 + 1).
        {"default first step", 0.8, 3.0, 1.0, 0.0, 0.0025},
        {"CFL = 0 keeps the previous step", 0.0, 3.0, 1.0, 0.001, 0.001},
        {"nothing moves, no sound: previous step", 0.8, 0.0, 0.0, 0.001, 0.001},
        {"CFL = 0 from the start", 0.0, 3.0, 1.0, 0.0, 0.0, false},
        {"CFL = 1e-300: lost against a cell's crossing time", 1e-300, 3.0, 1.0, 0.0, 3.125e-303,
         false},
    };
    for (const Case& c : cases) {
        auto s = std::make_unique<FlowState>();
        s->params.CFL = c.CFL;
        s->params.Uo = c.Uo;
        s->params.Po = c.Po;
        s->Reinitialise();
        SolverControl control;
        testing::TestHost host(control);
        Data data(*s, control, host);
        data.m_dt = c.previous;
        EXPECT_EQ(data.ComputeTimeStep(), c.advances) << c.name;
        EXPECT_DOUBLE_EQ(data.m_dt, c.expected) << c.name;
        EXPECT_DOUBLE_EQ(data.m_dtdx, c.expected * 80) << c.name;
        EXPECT_DOUBLE_EQ(data.m_dtdy, c.expected * 80) << c.name;
    }
}

TEST(NextOutIndex, SkipsEveryInstantAtOrBeforeTime) {
    struct Case {
        double Lt;
        int Nout;
        double time;
        int current, expected;
    } cases[] = {
        {4.0, 80, 0.05, 1, 2},    // exactly at T_1
        {4.0, 80, 0.1001, 1, 3},  // T_1 and T_2 passed
        {4.0, 80, 3.99, 10, 80},  // many passed at once (raised Nout, lowered Lt)
        {4.0, 80, 1e300, 1, 2147483646},
        {0.0, 80, 0.01, 1, 2},  // no schedule: just the next one
        {4.0, 0, 0.01, 1, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextOutIndex(c.Lt, c.Nout, c.time, c.current), c.expected)
            << c.Lt << " " << c.Nout << " " << c.time;
}

}  // namespace
}  // namespace aerostep

namespace aerostep {
namespace {

// A pause of the solver (or the Pause command) and the solver's reset of the
// event after a redraw never swallow a request that is pending at that moment.
TEST(SolverControl, APauseKeepsTheEventSetWhileARequestIsPending) {
    struct Case {
        const char* name;
        int running, reset, refresh, quit;
        bool setAfterPause, setAfterRedraw;
    } cases[] = {
        {"nothing pending", 0, 0, 0, 0, false, false},
        {"Start pending", 1, 0, 0, 0, false, true},  // a pause overrides Start
        {"Reset pending", 0, 1, 0, 0, true, true},
        {"Refresh pending", 0, 0, 1, 0, true, true},
        {"shutdown pending", 0, 0, 0, 1, true, true},
    };
    for (const Case& c : cases) {
        for (bool pause : {true, false}) {
            SolverControl control;
            control.Running = c.running;
            control.ResetRequest = c.reset;
            control.RefreshRequest = c.refresh;
            control.Quit = c.quit;
            control.RunEvent.Set();
            if (pause)
                control.PauseUnlessRequested();
            else
                control.ResetEventUnlessWanted();
            EXPECT_EQ(control.RunEvent.IsSet(), pause ? c.setAfterPause : c.setAfterRedraw)
                << c.name << (pause ? " (pause)" : " (after a redraw)");
            if (pause) {
                EXPECT_EQ(control.Running, 0) << c.name;
            }
        }
    }
}

}  // namespace
}  // namespace aerostep
