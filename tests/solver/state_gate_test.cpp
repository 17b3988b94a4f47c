// Copies of a running computation taken through the state gate, and states
// loaded into a running solver: a copy is the state between two steps (so a
// run continued from it ends in the same bits as the run it was taken from),
// and a loaded state pauses the solver and continues on Start.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "solver/data.h"
#include "tests/solver/test_host.h"

namespace aerostep {
namespace {

// What a run needs to go on: parameters, counters, the last step, the arrays.
struct RunCopy {
    int method = 0, Nout = 0, Nx = 0, Ny = 0, Mx = 0, My = 0;
    double CFL = 0, Lt = 0, Lx = 0, Ly = 0, Uo = 0, Po = 0, Ro = 0, G = 0, ViscosityCoef = 0;
    int Jt = 0, OutIndex = 0;
    double Time = 0, dt = 0;
    int running = 0;  // the solver was running when the copy was taken
    std::shared_ptr<FlowField> field = std::make_shared<FlowField>();
};

RunCopy Take(const FlowState& s, const Data& d, const SolverControl& c) {
    const FlowParams& p = s.params;
    RunCopy r;
    r.method = p.method, r.Nout = p.Nout, r.Nx = p.Nx, r.Ny = p.Ny, r.Mx = p.Mx, r.My = p.My;
    r.CFL = p.CFL, r.Lt = p.Lt, r.Lx = p.Lx, r.Ly = p.Ly, r.Uo = p.Uo, r.Po = p.Po, r.Ro = p.Ro;
    r.G = p.G, r.ViscosityCoef = p.ViscosityCoef;
    r.Jt = s.Jt, r.OutIndex = s.OutIndex, r.Time = s.Time, r.dt = d.m_dt;
    r.running = c.Running;
    *r.field = s.field;
    return r;
}

void Load(const RunCopy& r, FlowState& s, Data& d) {
    FlowParams& p = s.params;
    p.method = r.method, p.Nout = r.Nout, p.Nx = r.Nx, p.Ny = r.Ny, p.Mx = r.Mx, p.My = r.My;
    p.CFL = r.CFL, p.Lt = r.Lt, p.Lx = r.Lx, p.Ly = r.Ly, p.Uo = r.Uo, p.Po = r.Po, p.Ro = r.Ro;
    p.G = r.G, p.ViscosityCoef = r.ViscosityCoef;
    s.Reinitialise();
    s.Jt = r.Jt, s.OutIndex = r.OutIndex, s.Time = r.Time, d.m_dt = r.dt;
    s.field = *r.field;
}

bool SameRun(const RunCopy& a, const RunCopy& b) {
    return a.Jt == b.Jt && a.OutIndex == b.OutIndex && a.Time == b.Time && a.dt == b.dt &&
           testing::SameField(*a.field, *b.field);
}

// A solver object on its own thread with two members in its team.
struct SolverRun {
    explicit SolverRun(int method, double Lt = 1.0) {
        FlowParams& p = s->params;
        p.method = method;
        p.Lt = Lt;
        // A quarter of the default grid: some 200 steps to Lt = 1.
        p.Nx = 120, p.Ny = 40, p.Mx = 24, p.My = 8;
        s->Reinitialise();
        data.SetThreads(2);
    }
    void Start() {
        control.Running = 1;
        control.RunEvent.Set();
        data.Resume();
    }
    bool WaitForEnd(int ends = 1) {
        return host.WaitFor([&] { return host.pausePressed >= ends; }, 300.0);
    }
    RunCopy Copy() {
        return data.HoldState([&] { return Take(*s, data, control); });
    }

    std::unique_ptr<FlowState> s = std::make_unique<FlowState>();
    SolverControl control;
    testing::TestHost host{control};
    Data data{*s, control, host};
};

class StateGateRun : public ::testing::TestWithParam<int> {
  protected:
    // Runs the problem of the scheme to its end, copying it as it runs: the
    // copies (at least three, ten steps apart or more) and the end.
    void SetUp() override {
        SolverRun a(GetParam());
        a.Start();
        // A copy after every step the host is told of (each step notifies).
        int notified = 0;
        while (a.host.Locked([&] { return a.host.pausePressed; }) == 0) {
            RunCopy c = a.Copy();
            if (c.running != 0 && c.Jt > 0 && (copies.empty() || c.Jt >= copies.back().Jt + 10))
                copies.push_back(std::move(c));
            ASSERT_TRUE(a.host.WaitFor(
                [&] { return a.host.notifications > notified || a.host.pausePressed > 0; }, 300.0));
            notified = a.host.Locked([&] { return a.host.notifications; });
        }
        ASSERT_TRUE(a.WaitForEnd());
        end = a.Copy();
        ASSERT_TRUE(a.host.Locked([&] { return a.host.messages.empty(); }));
        ASSERT_GE(copies.size(), 3u) << "the run ended before it could be copied three times";
        for (const RunCopy& c : copies) ASSERT_LT(c.Jt, end.Jt);
        // Once the thread has ended the state is there for the taking.
        a.data.Shutdown();
        EXPECT_EQ(a.Copy().Jt, end.Jt);
    }

    std::vector<RunCopy> copies;
    RunCopy end;
};

TEST_P(StateGateRun, ACopyOfTheRunningSolverContinuesToTheSameBits) {
    for (const RunCopy* c : {&copies.front(), &copies.back()}) {
        SolverRun b(GetParam());
        b.data.HoldState([&] { Load(*c, *b.s, b.data); });  // no thread yet: at once
        b.Start();
        ASSERT_TRUE(b.WaitForEnd());
        EXPECT_TRUE(SameRun(b.Copy(), end))
            << MethodName(GetParam()) << ": the run continued from Jt=" << c->Jt
            << " ends elsewhere than the run it was copied from";
    }
}

TEST_P(StateGateRun, AStateLoadedIntoARunningSolverPausesItThenStartContinuesIt) {
    const RunCopy& c = copies[copies.size() / 2];
    // Another scheme on a longer run, well under way.
    SolverRun b((GetParam() + 1) % 3, 1000.0);
    b.Start();
    ASSERT_TRUE(b.host.WaitFor([&] { return b.host.notifications >= 5; }, 300.0));
    const bool loaded = b.data.LoadPaused([&] {
        ResetCommand(b.control);  // a Reset not yet served gives way to the load
        Load(c, *b.s, b.data);
        return true;
    });
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(testing::StaysPaused(b.data, b.control)) << "the load left RunEvent set";
    const RunCopy paused = b.Copy();
    EXPECT_EQ(paused.running, 0);
    EXPECT_TRUE(SameRun(paused, c))
        << "the solver moved on from the loaded state, Jt=" << paused.Jt << " instead of " << c.Jt;
    StartCommand(b.control);
    ASSERT_TRUE(b.WaitForEnd());
    EXPECT_TRUE(SameRun(b.Copy(), end)) << MethodName(GetParam());
    EXPECT_TRUE(b.host.Locked([&] { return b.host.messages.empty(); }));
}

TEST(StateGate, ALoadThatFailsLeavesTheRunGoing) {
    SolverRun b(LaxWendroff, 1000.0);
    b.Start();
    ASSERT_TRUE(b.host.WaitFor([&] { return b.host.notifications >= 5; }, 300.0));
    int jt = 0;
    EXPECT_FALSE(b.data.LoadPaused([&] {
        jt = b.s->Jt;
        return false;
    }));
    EXPECT_EQ(b.control.Running, 1);
    ASSERT_TRUE(b.host.WaitFor([&] { return b.s->Jt >= jt + 5; }, 300.0))
        << "the solver stopped after a failed load";
}

// A copy changes nothing of the run: Refresh while paused still takes its
// one more step afterwards.
TEST(StateGate, ACopyWhilePausedKeepsTheStepThatARefreshTakes) {
    SolverRun b(LaxWendroff, 1000.0);
    b.Start();
    ASSERT_TRUE(b.host.WaitFor([&] { return b.host.notifications >= 5; }, 300.0));
    const int captions = b.host.Locked([&] { return b.host.captions; });
    PauseCommand(b.control);
    ASSERT_TRUE(b.host.WaitFor([&] { return b.host.captions > captions; }, 300.0));
    ASSERT_TRUE(testing::StaysPaused(b.data, b.control));
    const RunCopy paused = b.Copy();
    ASSERT_EQ(paused.running, 0);
    RefreshCommand(b.control);
    // The step, the refresh's pictures and the caption of the paused pass.
    EXPECT_TRUE(b.host.WaitFor([&] { return b.host.captions > captions + 1; }, 300.0))
        << "Refresh after a copy took no step";
    ASSERT_TRUE(testing::StaysPaused(b.data, b.control));
    EXPECT_EQ(b.Copy().Jt, paused.Jt + 1);
}

std::string SchemeName(const ::testing::TestParamInfo<int>& info) {
    return info.param == Godunov ? "Godunov" : info.param == LaxWendroff ? "LaxWendroff" : "Harten";
}

INSTANTIATE_TEST_SUITE_P(Schemes, StateGateRun, ::testing::Values(Godunov, LaxWendroff, Harten),
                         SchemeName);

}  // namespace
}  // namespace aerostep
