// The team of a solver object: the same bits at every thread count (default
// problem, an odd grid, a scheme switch in mid-run), failures that halt as one
// thread halts them, two solver objects running at once, and the thread count
// taken from text.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "solver/data.h"
#include "tests/solver/test_host.h"

namespace aerostep {
namespace {

constexpr int kThreadCounts[] = {2, 3, 8};
constexpr double kG = 1.4;

CellState Conserved(double p, double rho, double u, double v) {
    return {rho, rho * u, rho * v, p / (kG - 1) + 0.5 * rho * (u * u + v * v)};
}

// A solver object with its own state, control and host.
struct Solver {
    explicit Solver(int threads) {
        data.SetThreads(threads);
        testing::ShareEverySweep(data);  // the team's path on every step
    }
    std::unique_ptr<FlowState> state = std::make_unique<FlowState>();
    SolverControl control;
    testing::TestHost host{control};
    Data data{*state, control, host};
};

// What a run leaves: the field, the counters and the step.
struct Outcome {
    std::unique_ptr<FlowField> field = std::make_unique<FlowField>();
    int Jt = 0;
    double Time = 0, dt = 0;
    std::vector<std::string> messages;
};

Outcome Take(const Solver& s) {
    Outcome o;
    *o.field = s.state->field;
    o.Jt = s.state->Jt;
    o.Time = s.state->Time;
    o.dt = s.data.m_dt;
    o.messages = s.host.messages;
    return o;
}

void ExpectSame(const Outcome& a, const Outcome& b) {
    EXPECT_TRUE(testing::SameField(*a.field, *b.field)) << "the fields differ";
    EXPECT_EQ(a.Jt, b.Jt);
    EXPECT_EQ(a.Time, b.Time);
    EXPECT_EQ(a.dt, b.dt);
    EXPECT_EQ(a.messages, b.messages);
}

struct Schedule {
    const char* name;
    std::function<void(FlowParams&)> setUp;
    // Steps, each with the scheme it takes.
    std::vector<std::pair<int, int>> schedule;  // (method, steps)
};

Outcome RunSteps(const Schedule& run, int threads) {
    Solver s(threads);
    run.setUp(s.state->params);
    s.state->params.method = run.schedule.front().first;
    s.state->Reinitialise();
    for (const auto& [method, steps] : run.schedule) {
        s.state->params.method = method;
        for (int i = 0; i < steps; ++i) EXPECT_TRUE(s.data.TimeStep()) << "step " << i;
    }
    return Take(s);
}

TEST(Parallel, EveryThreadCountGivesTheBitsOfOne) {
    const auto none = [](FlowParams&) {};
    const auto odd = [](FlowParams& p) {
        p.Nx = 117;
        p.Ny = 37;
        p.Mx = 29;
        p.My = 11;
    };
    // The step's solid columns still count in the time step's scan.
    const auto tall = [](FlowParams& p) {
        p.Nx = 60;
        p.Ny = 20;
        p.Mx = 20;
        p.My = 20;
    };
    // Members whose strips of columns are one column wide or empty.
    const auto narrow = [](FlowParams& p) {
        p.Nx = 5;
        p.Ny = 30;
        p.Mx = 2;
        p.My = 4;
    };
    const Schedule runs[] = {
        {"Godunov, default problem", none, {{Godunov, 40}}},
        {"Harten, default problem", none, {{Harten, 60}}},
        {"Godunov, odd grid", odd, {{Godunov, 60}}},
        {"Harten, odd grid", odd, {{Harten, 80}}},
        {"Harten, a step as high as the channel", tall, {{Harten, 30}}},
        {"Godunov, five columns", narrow, {{Godunov, 20}}},
        {"Harten, five columns", narrow, {{Harten, 20}}},
        {"scheme switches", none, {{Harten, 25}, {Godunov, 15}, {LaxWendroff, 25}, {Harten, 15}}},
    };
    for (const Schedule& run : runs) {
        SCOPED_TRACE(run.name);
        const Outcome one = RunSteps(run, 1);
        ASSERT_GT(one.Time, 0.0);
        for (const int threads : kThreadCounts) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            ExpectSame(RunSteps(run, threads), one);
        }
    }
}

// A field with a jump across every line of the sweep (so that every advanced
// line changes) and failing faces in two lines that different members own.
struct Failure {
    const char* name;
    bool alongX;
    bool godunov;
};

class ParallelFailure : public ::testing::Test {
  protected:
    static constexpr int kFirst = 40, kSecond = 70;  // failing lines

    // Godunov: cells n and n + 1 of line `line` part at -w and +w with a speed
    // whose face takes 101 Newton steps. Harten: line `line` has O < 0 on its
    // faces from cell 30 on.
    static void PlaceFault(Solver& s, const Failure& c, int line, double w) {
        FlowState& st = *s.state;
        const auto cell = [&](int n) { return c.alongX ? std::pair{n, line} : std::pair{line, n}; };
        if (c.godunov) {
            const int n = 30;
            const auto [x0, y0] = cell(n);
            const auto [x1, y1] = cell(n + 1);
            st.field.Set(x0, y0, Conserved(1, 1.4, c.alongX ? -w : 0, c.alongX ? 0 : -w));
            st.field.Set(x1, y1, Conserved(1, 1.4, c.alongX ? w : 0, c.alongX ? 0 : w));
        } else {
            const int last = c.alongX ? st.XMax : st.YMax;
            for (int n = 30; n <= last; ++n) {
                const auto [x, y] = cell(n);
                st.field.Set(x, y, {1.4, c.alongX ? 4.2 : 0.0, c.alongX ? 0.0 : 4.2, 2.0});
            }
        }
    }

    // A grid of the default size unless Nx and Ny are given, failing lines
    // first and second.
    struct Grid {
        int Nx = 0, Ny = 0;
        int first = kFirst, second = kSecond;
    };

    static void Prepare(Solver& s, const Failure& c, double w, const Grid& g) {
        FlowState& st = *s.state;
        if (g.Nx > 0) st.params.Nx = g.Nx, st.params.Ny = g.Ny;
        st.Reinitialise();
        st.FillState(0, st.XMax, 0, st.YMax, Conserved(1, 1, 0.2, 0.1));
        if (c.alongX)
            st.FillState(20, st.XMax, 0, st.YMax, Conserved(0.5, 0.6, 0.2, 0.1));
        else
            st.FillState(0, st.XMax, 20, st.YMax, Conserved(0.5, 0.6, 0.2, 0.1));
        if (g.Nx > 0) {
            // Lines that differ from each other, so that a line given the
            // values of another is seen.
            FlowField& f = st.field;
            for (int x = 0; x <= st.XMax; ++x)
                for (int y = 0; y <= st.YMax; ++y) {
                    const double k = 1 + 1e-3 * ((c.alongX ? y : x) % 11);
                    for (auto* q : {&f.rho, &f.rhoU, &f.rhoV, &f.energy}) (*q)[f.Idx(x, y)] *= k;
                }
        }
        PlaceFault(s, c, g.first, w);
        PlaceFault(s, c, g.second, w);
        s.data.m_dtdx = s.data.m_dtdy = 0.2;
    }

    static bool Sweep(Solver& s, const Failure& c) {
        const FlowState& st = *s.state;
        if (c.godunov)
            return c.alongX ? s.data.God_X(2, st.XLast, 2, st.YLast)
                            : s.data.God_Y(2, st.XLast, 2, st.YLast);
        return c.alongX ? s.data.HarX(2, st.XLast, 2, st.YLast)
                        : s.data.HarY(2, st.XLast, 2, st.YLast);
    }

    // Each case of `cases` halts at g.first on one thread, the lines before it
    // advanced, it and those after not, and every team leaves the same.
    static void ExpectHaltsAsOneThread(const Grid& g) {
        const Failure cases[] = {
            {"God_X", true, true},
            {"God_Y", false, true},
            {"HarX", true, false},
            {"HarY", false, false},
        };
        double w = 0;
        {
            Solver probe(1);
            probe.state->Reinitialise();
            w = GivingUpSpeed(probe);
        }
        ASSERT_GT(w, 0);
        for (const Failure& c : cases) {
            SCOPED_TRACE(c.name);
            struct Result {
                bool ok;
                std::string text, fmt, msg;
                Outcome out;
            };
            const auto sweep = [&](int threads) {
                Solver s(threads);
                Prepare(s, c, w, g);
                s.data.m_msg = "text of an earlier failure";
                Result r;
                r.ok = Sweep(s, c);
                r.text = s.data.FailureText();
                r.fmt = s.data.m_fmt;
                r.msg = s.data.m_msg;
                r.out = Take(s);
                return r;
            };
            Solver before(1);
            Prepare(before, c, w, g);
            const Result one = sweep(1);
            ASSERT_FALSE(one.ok);
            const std::string line = std::to_string(g.first);
            const std::string where = c.alongX
                                          ? (c.godunov ? "y=" + line + "\n" : "y=" + line + " O=")
                                          : "x=" + line + " ";
            EXPECT_NE(one.text.find(where), std::string::npos) << one.text;
            // The lines before the first failing one advanced, it and those after not.
            const FlowField& f0 = before.state->field;
            const FlowField& f1 = *one.out.field;
            const auto at = [&](int line, int n) {
                return c.alongX ? f0.Idx(n, line) : f0.Idx(line, n);
            };
            const int cells = c.alongX ? f0.extent.columns : f0.extent.rows;
            EXPECT_NE(f1.rho[at(g.first - 1, 20)], f0.rho[at(g.first - 1, 20)]);
            for (const int line : {g.first, g.first + 1, g.second - 1, g.second + 1})
                for (int n = 0; n < cells; ++n)
                    ASSERT_EQ(f1.energy[at(line, n)], f0.energy[at(line, n)]) << line << ", " << n;

            for (const int threads : kThreadCounts) {
                SCOPED_TRACE(std::to_string(threads) + " threads");
                const Result r = sweep(threads);
                EXPECT_FALSE(r.ok);
                EXPECT_EQ(r.text, one.text);
                EXPECT_EQ(r.fmt, one.fmt);
                EXPECT_EQ(r.msg, one.msg);
                EXPECT_TRUE(testing::SameField(*r.out.field, f1)) << "the fields differ";
            }
        }
    }

    // A parting speed whose face takes 101 Newton steps, searched downwards from 5.
    static double GivingUpSpeed(Solver& s) {
        const double Gm1 = s.state->gc.Gm1;
        double w = 5.0;
        for (int i = 0; i < 5000; ++i) {
            w = std::nextafter(w, 0.0);
            const CellState L = Conserved(1, 1.4, -w, 0), R = Conserved(1, 1.4, w, 0);
            const auto p = [&](const CellState& q) {
                return Gm1 * (q.energy - (q.rhoU * q.rhoU + q.rhoV * q.rhoV) / (2 * q.rho));
            };
            if (s.data.Riemann(p(L), L.rho, L.rhoU / L.rho, p(R), R.rho, R.rhoU / R.rho).count ==
                101)
                return w;
        }
        return 0;
    }
};

TEST_F(ParallelFailure, HaltsAtTheFirstFailingLineWithTheStateOfOneThread) {
    ExpectHaltsAsOneThread(Grid{});
}

// On a grid whose sweeps have more chunks of columns and bands of rows than
// the team keeps undo values for, the members reuse the values of lines
// already safe: failing lines far into the sweep still undo every line after
// them that a member advanced.
TEST_F(ParallelFailure, HaltsFarIntoALargeGridWithTheStateOfOneThread) {
    ExpectHaltsAsOneThread({1600, 400, 330, 370});
}

// The x sweeps of the blocks in front of the step and above it share one run
// of the team: a face that fails in a row of the first block halts the step
// there, the fault in a row of the second undone, as one thread leaves it.
TEST_F(ParallelFailure, TimeStepHaltsInTheFirstBlockOfTheXSweepsAsOneThread) {
    double w = 0;
    {
        Solver probe(1);
        probe.state->Reinitialise();
        w = GivingUpSpeed(probe);
    }
    ASSERT_GT(w, 0);
    const Failure godunovX{"God_X", true, true};
    const auto halted = [&](int threads) {
        Solver s(threads);
        s.state->params.method = Godunov;
        s.state->Reinitialise();
        // A jump beyond the step's front, so that an advanced row of block B
        // differs there.
        s.state->FillState(60, s.state->XMax, 0, s.state->YMax, Conserved(0.5, 0.6, 0.2, 0.1));
        PlaceFault(s, godunovX, 10, w);  // block A: rows 2..YTop, cells 2..XFront
        PlaceFault(s, godunovX, 40, w);  // block B
        EXPECT_FALSE(s.data.TimeStep());
        return Take(s);
    };
    const Outcome one = halted(1);
    ASSERT_EQ(one.messages.size(), 1u);
    EXPECT_NE(one.messages[0].find("God_X:  Jt=1 x=30  y=10\n"), std::string::npos)
        << one.messages[0];
    for (const int threads : kThreadCounts) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        ExpectSame(halted(threads), one);
    }
}

TEST(Parallel, FailedTimeStepHaltsWithTheMessageAndStateOfOneThread) {
    const auto halted = [](int threads) {
        Solver s(threads);
        s.state->params.method = Harten;
        s.state->Reinitialise();
        // The time step's scan halts on an unsound fluid cell before any
        // sweep, so the state that fails HarX in a middle row stands in the
        // outlet ghost columns, which only the x sweep reads.
        s.state->field.Set(s.state->XLast + 1, 50, {1.4, 4.2, 0.0, 2.0});
        s.state->field.Set(s.state->XMax, 50, {1.4, 4.2, 0.0, 2.0});
        EXPECT_FALSE(s.data.TimeStep());
        return Take(s);
    };
    const Outcome one = halted(1);
    ASSERT_EQ(one.messages.size(), 1u);
    EXPECT_NE(one.messages[0].find("HarX"), std::string::npos) << one.messages[0];
    for (const int threads : kThreadCounts) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        ExpectSame(halted(threads), one);
    }
}

// A team's step does the scan, the time step and the fills before the x
// sweeps in the x sweeps' run, and the walls' fills in the y sweeps' run:
// each way such a step halts leaves the message and the whole field, ghost
// cells included, that one thread leaves.
TEST(Parallel, EveryWayATeamStepHaltsLeavesTheStateOfOneThread) {
    struct Case {
        const char* name;
        int method;
        std::function<void(FlowState&)> setUp;
        const char* where;
    };
    const Case cases[] = {
        {"HarY after some steps", Harten, [](FlowState& s) { s.params.CFL = 1.5; }, "HarY"},
        {"unsound cell, Harten", Harten, [](FlowState& s) { s.params.CFL = 3; }, "ComputeTimeStep"},
        {"unsound cell, Godunov", Godunov, [](FlowState& s) { s.params.CFL = 1.5; },
         "ComputeTimeStep"},
        {"flow into the outlet", Harten,
         [](FlowState& s) { s.field.Set(s.XLast, 50, Conserved(1, 1, -0.5, 0)); }, "Free_X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto halted = [&](int threads) {
            Solver s(threads);
            s.state->params.method = c.method;
            s.state->Reinitialise();
            c.setUp(*s.state);
            bool failed = false;
            for (int i = 0; i < 50 && !failed; ++i) failed = !s.data.TimeStep();
            EXPECT_TRUE(failed);
            return Take(s);
        };
        const Outcome one = halted(1);
        ASSERT_EQ(one.messages.size(), 1u);
        EXPECT_NE(one.messages[0].find(c.where), std::string::npos) << one.messages[0];
        for (const int threads : kThreadCounts) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            ExpectSame(halted(threads), one);
        }
    }
}

TEST(Parallel, TwoSolversRunningAtOnceGiveTheBitsOfEachAlone) {
    // Each runs its own scheme with its own team to a short Lt on its own
    // solver thread and pauses itself at the end.
    const auto start = [](Solver& s, int method) {
        s.state->params.method = method;
        s.state->params.Lt = 0.15;
        s.state->Reinitialise();
        s.control.Running = 1;
        s.control.RunEvent.Set();
        s.data.Resume();
    };
    const auto finish = [](Solver& s) {
        EXPECT_TRUE(s.host.WaitFor([&] { return s.host.pausePressed > 0; }, 300));
        s.data.Shutdown();
        return Take(s);
    };
    Outcome alone[2];
    const int methods[2] = {Godunov, Harten};
    for (int k = 0; k < 2; ++k) {
        Solver s(1);
        start(s, methods[k]);
        alone[k] = finish(s);
        ASSERT_GT(alone[k].Jt, 10);
    }
    Solver a(3), b(2);
    start(a, methods[0]);
    start(b, methods[1]);
    const Outcome together[2] = {finish(a), finish(b)};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(MethodName(methods[k]));
        ExpectSame(together[k], alone[k]);
    }
}

TEST(Parallel, ThreadsChangedBetweenStepsKeepTheBitsOfOne) {
    // A solver whose team is resized before every step (one to nine
    // members), while it switches schemes, as a pace that moves between one
    // member and the team does.
    const Schedule run{"changed threads",
                       [](FlowParams&) {},
                       {{Godunov, 20}, {Harten, 20}, {LaxWendroff, 10}, {Godunov, 10}}};
    const Outcome one = RunSteps(run, 1);
    Solver s(1);
    s.state->params.method = run.schedule.front().first;
    s.state->Reinitialise();
    int step = 0;
    for (const auto& [method, steps] : run.schedule) {
        s.state->params.method = method;
        for (int i = 0; i < steps; ++i, ++step) {
            const int threads = (step * 5) % 9 + 1;  // 1 6 2 7 3 8 4 9 5 ...
            s.data.SetThreads(threads);
            ASSERT_EQ(s.data.Threads(), threads);
            ASSERT_TRUE(s.data.TimeStep()) << "step " << step;
        }
    }
    ExpectSame(Take(s), one);
}

TEST(Parallel, ThreadCountFromText) {
    struct Case {
        const char* text;
        int threads;
    };
    const Case cases[] = {
        {nullptr, 0},
        {"", 0},
        {"4", 4},
        {" 12 ", 12},
        {"1", 1},
        {"256", 256},
        {"257", 0},
        {"0", 0},
        {"-3", 0},
        {"+3", 0},
        {"3x", 0},
        {"x3", 0},
        {"2.5", 0},
        {"0x10", 0},
        {"1e3", 0},
        {"3 4", 0},
        {"99999999999999999999", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseThreads(c.text), c.threads) << (c.text ? c.text : "(none)");
}

TEST(Parallel, DefaultThreadCountIsTheMachinesCappedByTheLines) {
    Solver s(0);
    const int hw = static_cast<int>(std::thread::hardware_concurrency());
    EXPECT_EQ(s.data.Threads(), std::max(1, std::min(hw, 240)));
    s.state->params.Nx = 3;
    s.state->params.Ny = 2;
    s.data.SetThreads(0);
    EXPECT_EQ(s.data.Threads(), std::max(1, std::min(hw, 3)));
    s.data.SetThreads(5);
    EXPECT_EQ(s.data.Threads(), 5);
    s.data.SetThreads(1000);
    EXPECT_EQ(s.data.Threads(), kMaxThreads);
}

}  // namespace
}  // namespace aerostep
