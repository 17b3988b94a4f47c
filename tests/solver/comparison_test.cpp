// Schemes side by side: each solver of a comparison computes the bits of its
// solo run, the pictures show one output instant in every running solver, a
// failing scheme halts alone, and the commands reach every solver.
#include "solver/comparison.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/solver/reference_run.h"
#include "tests/solver/test_host.h"

namespace aerostep {
namespace {

// What a picture showed of each solver.
struct Shown {
    bool running;
    int OutIndex, Jt;
    double Time;
};

class RecordingLink : public ComparisonLink {
  public:
    void UpdateAllPictures(const Comparison& c) override {
        std::vector<Shown> shown;
        for (int k = 0; k < c.Count(); ++k) {
            const FlowState& s = c.State(k);
            shown.push_back({c.Running(k), s.OutIndex, s.Jt, s.Time});
        }
        Record([&] { pictures.push_back(std::move(shown)); });
    }
    void SchemeStepped(int index) override {
        if (onStep) onStep(index);
    }
    void SchemeFailed(int index, const std::string& text) override {
        Record([&] { failures.emplace_back(index, text); });
    }
    void AllStopped() override {
        Record([&] { ++allStopped; });
    }

    bool WaitFor(const std::function<bool()>& pred, double seconds = 300.0) {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::duration<double>(seconds), pred);
    }
    template <class F>
    auto Locked(F f) {
        std::lock_guard lock(m_mutex);
        return f();
    }

    std::vector<std::vector<Shown>> pictures;
    std::vector<std::pair<int, std::string>> failures;
    int allStopped = 0;
    std::function<void(int)> onStep;  // on the solver thread, without the lock

  private:
    template <class F>
    void Record(F f) {
        {
            std::lock_guard lock(m_mutex);
            f();
        }
        m_cv.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_cv;
};

// The lockstep holds in a picture: every running solver stands at the same
// output instant, its Time at or after that instant and before the next; or
// every one has ended its run.
::testing::AssertionResult OneInstant(const std::vector<Shown>& picture, double Lt, int Nout) {
    bool ended = true;
    for (const Shown& s : picture) ended &= !s.running || s.Time > Lt;
    if (ended) return ::testing::AssertionSuccess();
    int index = -1;
    for (std::size_t k = 0; k < picture.size(); ++k) {
        const Shown& s = picture[k];
        if (!s.running) continue;
        if (index < 0) index = s.OutIndex;
        if (s.OutIndex != index)
            return ::testing::AssertionFailure()
                   << "solver " << k << " at OutIndex " << s.OutIndex << ", another at " << index;
        // Instant OutIndex - 1 has been taken, OutIndex not yet.
        const double taken = Lt * (s.OutIndex - 1) / Nout, next = Lt * s.OutIndex / Nout;
        if (s.Jt > 0 && !(taken <= s.Time && s.Time < next))
            return ::testing::AssertionFailure() << "solver " << k << " at Time " << s.Time
                                                 << ", not in [" << taken << ", " << next << ")";
    }
    return ::testing::AssertionSuccess();
}

// A solo run of `method` with `params` on its own solver thread, as the
// program runs it, to the end of the run; the digest of its last state.
testing::ReferenceValues SoloRun(const FlowParams& params, int method) {
    auto state = std::make_unique<FlowState>();
    FlowParams& p = state->params;
    p.CFL = params.CFL.load(), p.Lt = params.Lt.load(), p.Nout = params.Nout.load();
    p.ViscosityCoef = params.ViscosityCoef.load();
    p.method = method;
    state->Reinitialise();
    SolverControl control;
    testing::TestHost host(control);
    Data data(*state, control, host);
    StartCommand(control);
    data.Resume();
    EXPECT_TRUE(host.WaitFor([&] { return host.pausePressed > 0; }, 300.0));
    data.Shutdown();
    EXPECT_TRUE(host.messages.empty());
    return testing::Digest(*state, data.m_dt);
}

// Runs `methods` to the step limit or to the end of the run; returns when
// every solver has stopped.
struct ComparedRun {
    ComparedRun(const std::vector<int>& methods, const std::function<void(FlowParams&)>& set = {},
                int threads = 0, int stepLimit = -1) {
        if (set) set(params);
        comparison = std::make_unique<Comparison>(params, methods, link);
        comparison->SetThreads(threads);
        comparison->SetStepLimit(stepLimit);
    }
    void ToTheEnd() {
        comparison->Start();
        comparison->Resume();
        ASSERT_TRUE(link.WaitFor([&] { return link.allStopped > 0; })) << "the run did not stop";
        comparison->Shutdown();
    }
    FlowParams params;
    RecordingLink link;
    std::unique_ptr<Comparison> comparison;
};

struct SoloCase {
    const char* name;
    std::vector<int> methods;
    int threads;  // shared among the solvers
};

const SoloCase kSoloCases[] = {
    {"Three_16", {Godunov, Harten, LaxWendroff}, 16},
    {"Three_3", {LaxWendroff, Harten, Godunov}, 3},
    {"HartenGodunov_7", {Harten, Godunov}, 7},
    {"LaxWendroffHarten_2", {LaxWendroff, Harten}, 2},
};

class SoloBits : public ::testing::TestWithParam<SoloCase> {};

// Each solver's field, counters and last time step are the stored reference
// of its scheme's solo run, bit for bit, whoever shares the machine with it.
TEST_P(SoloBits, EverySolverComputesTheStoredSoloRun) {
    const SoloCase& c = GetParam();
    ComparedRun run(c.methods, {}, c.threads, testing::kReferenceSteps);
    run.ToTheEnd();
    for (int k = 0; k < run.comparison->Count(); ++k) {
        EXPECT_FALSE(run.comparison->Failed(k)) << run.comparison->FailureText(k);
        EXPECT_TRUE(testing::MatchesReference(
            c.methods[k], testing::kReferenceSteps,
            testing::Digest(run.comparison->State(k), run.comparison->Solver(k).m_dt)));
    }
}

INSTANTIATE_TEST_SUITE_P(, SoloBits, ::testing::ValuesIn(kSoloCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct LockstepCase {
    const char* name;
    int Nout;
    int slow;  // the solver held up at every step, -1 none
};

// Nout 2000 puts several instants into one step, a different number per
// scheme: most instants are no common one, and the solvers meet at the next.
const LockstepCase kLockstepCases[] = {
    {"Nout_10", 10, -1},     {"Nout_10_FirstSlow", 10, 0},      {"Nout_10_LastSlow", 10, 2},
    {"Nout_2000", 2000, -1}, {"Nout_2000_MiddleSlow", 2000, 1},
};

class Lockstep : public ::testing::TestWithParam<LockstepCase> {};

// No picture shows one solver at a later output instant than another, and
// each solver still ends its own run with its own steps.
TEST_P(Lockstep, EveryPictureShowsOneInstant) {
    const LockstepCase& c = GetParam();
    constexpr double Lt = 0.1;
    ComparedRun run({Godunov, Harten, LaxWendroff}, [&](FlowParams& p) {
        p.Lt = Lt;
        p.Nout = c.Nout;
    });
    if (c.slow >= 0)
        run.link.onStep = [&](int index) {
            if (index == c.slow) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        };
    run.ToTheEnd();
    run.link.Locked([&] {
        ASSERT_GE(run.link.pictures.size(), 3u);
        for (std::size_t k = 0; k < run.link.pictures.size(); ++k)
            EXPECT_TRUE(OneInstant(run.link.pictures[k], Lt, c.Nout)) << "picture " << k;
        EXPECT_TRUE(run.link.failures.empty());
    });
    if (c.Nout == 10) {
        EXPECT_GE(run.comparison->Instants(), 10u);
    }
    for (int k = 0; k < 3; ++k) {
        EXPECT_GT(run.comparison->State(k).Time, Lt) << k;
        EXPECT_FALSE(run.comparison->Running(k)) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(, Lockstep, ::testing::ValuesIn(kLockstepCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ViscosityCoef = 17 blows Lax-Wendroff up within a few steps and means
// nothing to the other schemes: Lax-Wendroff halts with its message, the
// others go on to the end, in lockstep with each other, with the bits of
// their solo runs.
TEST(ComparisonFailure, OneSchemeHaltsTheOthersGoOn) {
    constexpr double Lt = 0.1;
    const auto set = [&](FlowParams& p) {
        p.Lt = Lt;
        p.ViscosityCoef = 17;
    };
    ComparedRun run({LaxWendroff, Godunov, Harten}, set);
    run.ToTheEnd();
    Comparison& c = *run.comparison;
    EXPECT_TRUE(c.Failed(0));
    EXPECT_EQ(c.FailureText(0).rfind("Ошибка в ComputeTimeStep", 0), 0u) << c.FailureText(0);
    run.link.Locked([&] {
        ASSERT_EQ(run.link.failures.size(), 1u);
        EXPECT_EQ(run.link.failures[0].first, 0);
        EXPECT_EQ(run.link.failures[0].second, c.FailureText(0));
        int after = 0;  // pictures without the failed solver
        for (const auto& picture : run.link.pictures) {
            EXPECT_TRUE(OneInstant(picture, Lt, 80));
            after += !picture[0].running && picture[1].running;
        }
        EXPECT_GT(after, 5);
    });
    EXPECT_LT(c.State(0).Time, Lt);
    for (int k = 1; k < 3; ++k) {
        EXPECT_FALSE(c.Failed(k));
        EXPECT_GT(c.State(k).Time, Lt);
        // The solo run of the scheme, to the end of its run.
        FlowParams solo;
        set(solo);
        const testing::ReferenceValues alone = SoloRun(solo, c.Method(k));
        EXPECT_EQ(testing::Digest(c.State(k), c.Solver(k).m_dt), alone) << MethodName(c.Method(k));
    }
    // The pair of the two that went on met at the last instant; the failed
    // one's pairs are where it last met them.
    const PairDifference live = c.Difference(1, 2);
    ASSERT_TRUE(live.valid);
    EXPECT_EQ(live.Jt[0], c.State(1).Jt);
    EXPECT_EQ(live.Jt[1], c.State(2).Jt);
    EXPECT_GT(live.d.rhoMax, 0.0);
    const PairDifference failed = c.Difference(0, 1);
    ASSERT_TRUE(failed.valid);
    EXPECT_LE(failed.Jt[0], c.State(0).Jt);
    EXPECT_LT(failed.Jt[1], c.State(1).Jt);
}

// A state's difference with itself is zero in every norm; with another
// scheme's state it is not.
TEST(ComparisonDifference, ASchemeWithItselfIsExactlyZero) {
    constexpr double Lt = 0.05;
    ComparedRun run({Godunov, Harten}, [&](FlowParams& p) { p.Lt = Lt; });
    run.ToTheEnd();
    for (int k = 0; k < 2; ++k) {
        const FieldDifference self =
            DifferenceOf(run.comparison->State(k), run.comparison->State(k));
        EXPECT_EQ(self.rhoL1, 0.0);
        EXPECT_EQ(self.rhoMax, 0.0);
        EXPECT_EQ(self.pL1, 0.0);
        EXPECT_EQ(self.pMax, 0.0);
    }
    const FieldDifference d = DifferenceOf(run.comparison->State(0), run.comparison->State(1));
    EXPECT_GT(d.rhoL1, 0.0);
    EXPECT_GT(d.pL1, 0.0);
    EXPECT_GE(d.rhoMax, d.rhoL1);
    EXPECT_GE(d.pMax, d.pL1);
    const PairDifference p = run.comparison->Difference(1, 0);
    ASSERT_TRUE(p.valid);
    EXPECT_EQ(p.d.rhoMax, d.rhoMax);
    EXPECT_EQ(p.Jt[0], run.comparison->State(1).Jt);
}

// Pause stops every solver at one output instant; Start goes on from there;
// Reset brings every solver back to the initial state and shows it.
TEST(ComparisonCommands, PauseStartAndResetReachEverySolver) {
    RecordingLink link;
    FlowParams params;
    Comparison c(params, {Harten, LaxWendroff, Godunov}, link);
    c.SetThreads(6);
    c.Resume();
    // The initial pictures, before any step.
    ASSERT_TRUE(link.WaitFor([&] { return !link.pictures.empty(); }));
    c.Start();
    ASSERT_TRUE(link.WaitFor([&] { return link.pictures.size() >= 4; }));
    c.Pause();
    const auto paused = [&] {
        for (int k = 0; k < 3; ++k)
            if (c.Control(k).Running != 0) return false;
        return true;
    };
    ASSERT_TRUE(link.WaitFor(paused));
    // Each solver waits for a command: nothing moves until Start.
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(testing::StaysPaused(c.Solver(k), c.Control(k))) << "solver " << k;
    int out[3], jt[3];
    link.Locked([&] {
        for (int k = 0; k < 3; ++k) out[k] = c.State(k).OutIndex, jt[k] = c.State(k).Jt;
    });
    EXPECT_EQ(out[0], out[1]);
    EXPECT_EQ(out[1], out[2]);
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(testing::StaysPaused(c.Solver(k), c.Control(k))) << "solver " << k;
        EXPECT_EQ(c.State(k).Jt, jt[k]) << "solver " << k << " ran on";
    }

    c.Start();
    // The pictures, not the running states, tell how far the solvers have got.
    const auto shownBeyond = [&](int k, int index) {
        return !link.pictures.empty() && link.pictures.back()[k].OutIndex > index;
    };
    ASSERT_TRUE(link.WaitFor([&] { return shownBeyond(0, out[0] + 2); }));
    const std::size_t before = link.Locked([&] { return link.pictures.size(); });
    c.Reset();
    ASSERT_TRUE(link.WaitFor([&] {
        for (std::size_t k = before; k < link.pictures.size(); ++k) {
            bool initial = true;
            for (const Shown& s : link.pictures[k]) initial &= s.Jt == 0 && s.OutIndex == 1;
            if (initial) return true;
        }
        return false;
    })) << "no picture of the initial state after Reset";
    for (int k = 0; k < 3; ++k) EXPECT_EQ(c.Control(k).Running, 0);
    c.Start();
    ASSERT_TRUE(link.WaitFor([&] { return shownBeyond(2, 3); }));
    c.Shutdown();
    link.Locked([&] {
        for (const auto& picture : link.pictures) EXPECT_TRUE(OneInstant(picture, 4.0, 80));
    });
}

TEST(ComparisonMethods, TwoOrThreeDistinctSchemes) {
    EXPECT_TRUE(Comparison::ValidMethods({Godunov, Harten}));
    EXPECT_TRUE(Comparison::ValidMethods({LaxWendroff, Harten, Godunov}));
    EXPECT_FALSE(Comparison::ValidMethods({Godunov}));
    EXPECT_FALSE(Comparison::ValidMethods({Godunov, Godunov}));
    EXPECT_FALSE(Comparison::ValidMethods({Godunov, Harten, LaxWendroff, Godunov}));
    EXPECT_FALSE(Comparison::ValidMethods({Godunov, 7}));
}

}  // namespace
}  // namespace aerostep

namespace aerostep {
namespace {

// The threads go where the work is: each scheme takes its share of the work
// per step (Godunov 360, Harten 40, Lax-Wendroff 24 ns a cell), the costliest
// rounded up and the others down, whatever the order of the schemes, and
// nobody goes without; the shares of the machine's threads stay within them.
TEST(ComparisonThreads, SharedOutByCostPerStep) {
    const struct {
        std::vector<int> methods;
        int total;
        std::vector<int> expected;
    } cases[] = {
        {{Godunov, Harten, LaxWendroff}, 16, {14, 1, 1}},  // 13.6, 1.5, 0.9
        {{LaxWendroff, Harten, Godunov}, 16, {1, 1, 14}},
        {{Godunov, Harten, LaxWendroff}, 15, {13, 1, 1}},  // 12.7, 1.4, 0.8
        {{Godunov, Harten, LaxWendroff}, 32, {28, 3, 1}},  // 27.2, 3.0, 1.8
        {{Godunov, Harten}, 16, {15, 1}},                  // 14.4, 1.6
        {{Harten, LaxWendroff}, 4, {3, 1}},                // 2.5, 1.5
        {{Godunov, LaxWendroff}, 5, {5, 1}},               // 4.7, 0.3
        {{Godunov, Harten, LaxWendroff}, 2, {2, 1, 1}},
        {{Godunov, Harten}, 1, {1, 1}},
    };
    for (const auto& c : cases) {
        ComparisonLink link;
        FlowParams params;
        Comparison comparison(params, c.methods, link);
        comparison.SetThreads(c.total);
        for (int k = 0; k < comparison.Count(); ++k)
            EXPECT_EQ(comparison.Solver(k).Threads(), c.expected[k])
                << MethodName(c.methods[k]) << " of " << c.total;
    }
}

}  // namespace
}  // namespace aerostep
