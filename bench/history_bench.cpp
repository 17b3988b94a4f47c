// The run's history beside the step it records: passes of the solver loop
// (Lax-Wendroff steps of the developed default flow) with and without the
// history set, timed in pairs of runs of kPasses passes (the order
// alternating) on one thread and on teams of four and fifteen; the counters
// are the median and the mean of (with / without) over the pairs. The passes
// of a run follow each other as in a run of the program, so the history's
// density of the last step is as far out of the caches as it is there. And
// one Record alone, on each instruction set the processor has.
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

constexpr int kPasses = 8;

void BM_PassWithHistoryPaired(benchmark::State& st) {
    const auto isa = static_cast<SweepIsa>(st.range(1));
    if (!SweepIsaAvailable(isa)) return st.SkipWithError("instruction set not available");
    Developed d(LaxWendroff, 300, static_cast<int>(st.range(0)));
    d.state->params.Lt = 1e9;  // no pause
    d.control.Running = 1;
    d.control.RunEvent.Set();
    RunHistory history(kRunHistory, isa);
    bench::TimePairs(st, [&](bool record) {
        d.data.SetHistory(record ? &history : nullptr);  // restarts it from the state
        d.data.Pass();  // untimed: the restart has just brought the density in
        const auto t0 = Clock::now();
        for (int k = 0; k < kPasses; ++k) d.data.Pass();
        return std::chrono::duration<double>(Clock::now() - t0).count();
    });
}
// The history's sums on the processor's widest instruction set, and on one
// thread on the baseline too (isa 0 baseline, 1 AVX2, 2 AVX-512).
BENCHMARK(BM_PassWithHistoryPaired)
    ->ArgNames({"threads", "isa"})
    ->Args({1, static_cast<int>(BestSweepIsa())})
    ->Args({4, static_cast<int>(BestSweepIsa())})
    ->Args({15, static_cast<int>(BestSweepIsa())})
    ->Args({1, 0})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_RecordHistory(benchmark::State& st) {
    const auto isa = static_cast<SweepIsa>(st.range(0));
    if (!SweepIsaAvailable(isa)) return st.SkipWithError("instruction set not available");
    Developed d(LaxWendroff, 300);
    RunHistory history(kRunHistory, isa);
    history.Restart(*d.state);
    for (auto _ : st) {
        history.Record(*d.state, d.data.m_dt);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RecordHistory)
    ->ArgName("isa")  // 0 baseline, 1 AVX2, 2 AVX-512
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
}  // namespace aerostep

BENCHMARK_MAIN();
