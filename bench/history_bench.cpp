// The run's history beside the step it records: one pass of the solver loop
// (a Lax-Wendroff step of the developed default flow, with its output
// instants) with and without the history set, timed in pairs of passes (the
// order alternating) on one thread and on a team of four; the counters are
// the median and the mean of (with / without) over the pairs. And one Record
// alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/developed_flow.h"
#include "bench/paired_ratio.h"
#include "solver/run_history.h"

namespace aerostep {
namespace {

using bench::Developed;
using Clock = std::chrono::steady_clock;

void BM_PassWithHistoryPaired(benchmark::State& st) {
    Developed d(LaxWendroff, 300, static_cast<int>(st.range(0)));
    d.state->params.Lt = 1e9;  // no pause
    d.control.Running = 1;
    d.control.RunEvent.Set();
    RunHistory history;
    bench::TimePairs(st, [&](bool record) {
        d.data.SetHistory(record ? &history : nullptr);  // restarts it from the state
        const auto t0 = Clock::now();
        d.data.Pass();
        return std::chrono::duration<double>(Clock::now() - t0).count();
    });
}
BENCHMARK(BM_PassWithHistoryPaired)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_RecordHistory(benchmark::State& st) {
    Developed d(LaxWendroff, 300);
    RunHistory history;
    history.Restart(*d.state);
    for (auto _ : st) {
        history.Record(*d.state, d.data.m_dt);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RecordHistory)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace aerostep

BENCHMARK_MAIN();
