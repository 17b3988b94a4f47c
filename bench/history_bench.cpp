// The run's history beside the step it records: a Lax-Wendroff step of the
// developed default flow with and without RunHistory::Record after it, timed
// in pairs of steps (the order alternating) on one thread and on a team of
// four (the row's sums shared among a team of the same size); the counters are the median and the
// mean of (with / without) over the pairs. And one Record alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/developed_flow.h"
#include "solver/run_history.h"

namespace aerostep {
namespace {

using bench::Developed;
using Clock = std::chrono::steady_clock;

void BM_StepWithHistoryPaired(benchmark::State& st) {
    Developed d(LaxWendroff, 300, static_cast<int>(st.range(0)));
    // A team as large as the step's, as the solver thread's own would be.
    WorkerTeam team(static_cast<int>(st.range(0)));
    RunHistory history;
    history.Restart(*d.state);
    std::vector<double> ratios;
    ratios.reserve(1 << 16);
    bool withFirst = false;
    const auto timed = [&](bool record) {
        const auto t0 = Clock::now();
        d.data.TimeStep();
        if (record) history.Record(*d.state, d.data.m_dt, &team);
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    for (auto _ : st) {
        double with = 0, without = 0;
        if (withFirst) {
            with = timed(true), without = timed(false);
        } else {
            without = timed(false), with = timed(true);
        }
        withFirst = !withFirst;
        ratios.push_back(with / without);
    }
    std::sort(ratios.begin(), ratios.end());
    double sum = 0;
    for (double r : ratios) sum += r;
    st.counters["ratio_median"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
    st.counters["ratio_mean"] = ratios.empty() ? 0.0 : sum / ratios.size();
}
BENCHMARK(BM_StepWithHistoryPaired)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_RecordHistory(benchmark::State& st) {
    Developed d(LaxWendroff, 300);
    WorkerTeam team(static_cast<int>(st.range(0)));
    RunHistory history;
    history.Restart(*d.state);
    for (auto _ : st) {
        history.Record(*d.state, d.data.m_dt, &team);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RecordHistory)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
}  // namespace aerostep

BENCHMARK_MAIN();
