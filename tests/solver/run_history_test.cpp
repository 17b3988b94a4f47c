#include "solver/run_history.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "solver/data.h"
#include "tests/solver/test_host.h"

namespace aerostep {
namespace {

std::vector<int> Steps(const HistoryCopy& h) {
    std::vector<int> out;
    for (const HistoryRow& r : h.rows) out.push_back(r.Jt);
    return out;
}

std::vector<int> Range(int first, int last) {
    std::vector<int> out;
    for (int k = first; k <= last; ++k) out.push_back(k);
    return out;
}

// A small grid, so that the loop's steps are quick.
std::unique_ptr<FlowState> SmallState() {
    auto s = std::make_unique<FlowState>();
    s->params.Nx = 40, s->params.Ny = 16, s->params.Mx = 8, s->params.My = 3;
    s->Reinitialise();
    return s;
}

// The loop records a row after every step: its Jt, Time and dt are the
// step's, a copy brought up to date appends the new rows, the ring keeps the
// last `capacity` steps, and a reset empties it.
TEST(RunHistory, TheLoopRecordsEveryStepKeepsTheLastOnesAndAResetEmptiesIt) {
    auto state = SmallState();
    SolverControl control;
    testing::TestHost host(control);
    Data data(*state, control, host);
    RunHistory history(25);
    data.SetHistory(&history);
    std::vector<HistoryRow> expected;
    host.onNotification = [&] {
        HistoryRow r;
        r.Jt = state->Jt, r.Time = state->Time, r.dt = data.m_dt;
        expected.push_back(r);
    };
    control.Running = 1;
    control.RunEvent.Set();
    HistoryCopy copy;
    while (state->Jt < 10) data.Pass();
    history.Read(copy);
    EXPECT_EQ(Steps(copy), Range(1, 10));
    while (state->Jt < 40) data.Pass();
    history.Read(copy);
    ASSERT_EQ(Steps(copy), Range(16, 40));
    for (const HistoryRow& r : copy.rows) {
        const HistoryRow& e = expected[r.Jt - 1];
        EXPECT_EQ(r.Time, e.Time) << "Jt " << r.Jt;
        EXPECT_EQ(r.dt, e.dt) << "Jt " << r.Jt;
        EXPECT_GT(r.residualMax, r.residualL1) << "Jt " << r.Jt;
        EXPECT_GT(r.mass, 0.0) << "Jt " << r.Jt;
    }
    HistoryCopy fresh;
    history.Read(fresh);
    EXPECT_EQ(Steps(fresh), Steps(copy));

    // The reset on the solver thread, as the toolbar asks for it.
    host.onNotification = nullptr;
    const int captions = host.Locked([&] { return host.captions; });
    PauseCommand(control);
    data.Resume();
    ASSERT_TRUE(host.WaitFor([&] { return host.captions > captions; }));  // paused, waiting
    ResetCommand(control);
    ASSERT_TRUE(host.WaitFor([&] { return host.captions > captions + 1; }));
    data.Shutdown();
    EXPECT_EQ(state->Jt, 0);
    history.Read(copy);
    EXPECT_TRUE(copy.rows.empty());
}

// Recording reads the state only: the same steps with and without it give
// the same bits.
TEST(RunHistory, RecordingLeavesTheResultsBitForBit) {
    std::unique_ptr<FlowState> states[2] = {SmallState(), SmallState()};
    RunHistory history;
    for (int k = 0; k < 2; ++k) {
        SolverControl control;
        testing::TestHost host(control);
        Data data(*states[k], control, host);
        if (k == 1) data.SetHistory(&history);
        control.Running = 1;
        control.RunEvent.Set();
        while (states[k]->Jt < 60) data.Pass();
    }
    EXPECT_TRUE(testing::SameField(states[0]->field, states[1]->field));
    EXPECT_EQ(states[0]->Time, states[1]->Time);
}

// The team shares the history's sums in fixed chunks of columns: the rows
// are the same bits on one thread, on teams of three and four that take
// every sweep and the sums, and on eight threads by the thread policy, where
// the sums take fewer members than the step; on a grid whose columns end in
// part of a vector.
TEST(RunHistory, RowsAreTheSameBitsAtAnyThreadCount) {
    struct Run {
        int threads;
        bool wholeTeam;
    };
    std::vector<std::vector<HistoryRow>> runs;
    for (const Run run : {Run{1, false}, Run{3, true}, Run{4, true}, Run{8, false}}) {
        auto state = std::make_unique<FlowState>();
        state->params.Nx = 200, state->params.Ny = 42, state->params.Mx = 40, state->params.My = 9;
        state->params.method = Harten;  // its members follow the policy alone, not the clock
        state->Reinitialise();
        SolverControl control;
        testing::TestHost host(control);
        Data data(*state, control, host);
        data.SetThreads(run.threads);
        if (run.wholeTeam) testing::ShareEverySweep(data);
        RunHistory history;
        data.SetHistory(&history);
        control.Running = 1;
        control.RunEvent.Set();
        while (state->Jt < 30) data.Pass();
        if (run.threads == 8) {
            ASSERT_GT(DataTestAccess::StepMembers(data), Data::kHistoryMembers)
                << "the step's members: the sums should take fewer";
        }
        HistoryCopy copy;
        history.Read(copy);
        ASSERT_EQ(Steps(copy), Range(1, 30)) << run.threads << " threads";
        runs.push_back(copy.rows);
    }
    for (std::size_t k = 1; k < runs.size(); ++k)
        for (std::size_t i = 0; i < runs[0].size(); ++i) {
            const HistoryRow &a = runs[0][i], &b = runs[k][i];
            const auto bits = [](const HistoryRow& r) {
                return std::vector<std::uint64_t>{std::bit_cast<std::uint64_t>(r.Time),
                                                  std::bit_cast<std::uint64_t>(r.dt),
                                                  std::bit_cast<std::uint64_t>(r.residualL1),
                                                  std::bit_cast<std::uint64_t>(r.residualMax),
                                                  std::bit_cast<std::uint64_t>(r.mass),
                                                  std::bit_cast<std::uint64_t>(r.energy)};
            };
            EXPECT_EQ(a.Jt, b.Jt);
            EXPECT_EQ(bits(a), bits(b))
                << "Jt " << a.Jt << ": l1 " << a.residualL1 << " / " << b.residualL1 << ", max "
                << a.residualMax << " / " << b.residualMax << ", mass " << a.mass << " / " << b.mass
                << ", energy " << a.energy << " / " << b.energy;
        }
}

// The sums run on each instruction set the processor has, the baseline's in
// vectors of two doubles and the others' in vectors of four: every row is the
// same bits, on a grid whose columns end in part of a vector.
TEST(RunHistory, RowsAreTheSameBitsOnEveryInstructionSet) {
    auto state = SmallState();
    SolverControl control;
    testing::TestHost host(control);
    Data data(*state, control, host);
    std::vector<std::unique_ptr<RunHistory>> histories;
    for (const SweepIsa isa : {SweepIsa::Baseline, SweepIsa::Avx2, SweepIsa::Avx512})
        if (SweepIsaAvailable(isa)) histories.push_back(std::make_unique<RunHistory>(64, isa));
    for (auto& h : histories) h->Restart(*state);
    for (int k = 0; k < 40; ++k) {
        ASSERT_TRUE(data.TimeStep()) << data.FailureText();
        for (auto& h : histories) h->Record(*state, data.m_dt);
    }
    HistoryCopy baseline;
    histories[0]->Read(baseline);
    ASSERT_EQ(Steps(baseline), Range(1, 40));
    for (std::size_t k = 1; k < histories.size(); ++k) {
        HistoryCopy copy;
        histories[k]->Read(copy);
        ASSERT_EQ(Steps(copy), Steps(baseline));
        for (std::size_t i = 0; i < copy.rows.size(); ++i) {
            const HistoryRow &a = baseline.rows[i], &b = copy.rows[i];
            EXPECT_EQ(std::bit_cast<std::uint64_t>(a.residualL1),
                      std::bit_cast<std::uint64_t>(b.residualL1))
                << "instruction set " << k << ", Jt " << a.Jt;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(a.residualMax),
                      std::bit_cast<std::uint64_t>(b.residualMax))
                << "instruction set " << k << ", Jt " << a.Jt;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(a.mass), std::bit_cast<std::uint64_t>(b.mass))
                << "instruction set " << k << ", Jt " << a.Jt;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(a.energy),
                      std::bit_cast<std::uint64_t>(b.energy))
                << "instruction set " << k << ", Jt " << a.Jt;
        }
    }
}

// Copies taken on another thread while the solver thread records into a
// small ring: every copy holds consecutive steps with the values of their
// step (Time grows, dt is Time's step), never a row half overwritten.
TEST(RunHistory, CopiesTakenWhileRecordingHoldOnlyWholeRows) {
    auto state = SmallState();
    SolverControl control;
    testing::TestHost host(control);
    Data data(*state, control, host);
    RunHistory history(8);
    data.SetHistory(&history);
    state->params.Lt = 1e9;
    StartCommand(control);
    data.Resume();
    HistoryCopy copy;
    int copies = 0;
    while (copies < 2000 || copy.rows.empty() || copy.rows.back().Jt < 300) {
        history.Read(copy);
        ++copies;
        ASSERT_LE(copy.rows.size(), 8u);
        for (std::size_t k = 1; k < copy.rows.size(); ++k) {
            const HistoryRow &a = copy.rows[k - 1], &b = copy.rows[k];
            ASSERT_EQ(b.Jt, a.Jt + 1);
            ASSERT_EQ(b.Time, a.Time + b.dt) << "Jt " << b.Jt;
        }
    }
    data.Shutdown();
}

}  // namespace
}  // namespace aerostep
