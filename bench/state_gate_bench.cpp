// Copies of the default problem's state through the state gate: how long the
// interface thread waits for a copy of a running solver (up to the next
// checkpoint, then the copy), against the copy alone; and what the gate adds
// to a pass of the loop when nobody asks, against a time step.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

#include "bench/developed_flow.h"
#include "solver/run_snapshot.h"

namespace aerostep {
namespace {

using bench::Developed;

// The copy alone, of a state that nothing steps.
void BM_CopyIdle(benchmark::State& st) {
    Developed d(LaxWendroff, 300);
    auto snapshot = std::make_unique<RunSnapshot>();
    for (auto _ : st) {
        TakeSnapshot(*d.state, d.data, *snapshot);
        benchmark::DoNotOptimize(snapshot->field.rho[snapshot->field.Idx(100, 40)]);
    }
}
BENCHMARK(BM_CopyIdle)->Name("Copy/idle")->Unit(benchmark::kMicrosecond)->UseRealTime();

// A copy of the solver running on its own thread with range(0) as the scheme
// and range(1) threads: the wait for its next checkpoint (the rest of the
// step in hand) and the copy.
void BM_CopyRunning(benchmark::State& st) {
    Developed d(static_cast<int>(st.range(0)), 300, static_cast<int>(st.range(1)));
    d.state->params.Lt = 1e9;
    d.control.Running = 1;
    d.control.RunEvent.Set();
    d.data.Resume();
    auto snapshot = std::make_unique<RunSnapshot>();
    const int jt0 = d.state->Jt;
    std::chrono::steady_clock::duration held{};
    for (auto _ : st) {
        // Between two copies the solver takes a step, so that each copy
        // asks at some point of a step, as a user's command would.
        st.PauseTiming();
        const int jt = d.state->Jt;
        while (d.state->Jt == jt) std::this_thread::yield();
        st.ResumeTiming();
        d.data.HoldState([&] {
            const auto t0 = std::chrono::steady_clock::now();
            TakeSnapshot(*d.state, d.data, *snapshot);
            held += std::chrono::steady_clock::now() - t0;
        });
        benchmark::DoNotOptimize(snapshot->field.rho[snapshot->field.Idx(100, 40)]);
    }
    d.data.Shutdown();
    // How long the run stood still for a copy.
    st.counters["held_us"] =
        std::chrono::duration<double, std::micro>(held).count() / double(st.iterations());
    st.counters["steps_per_copy"] = double(d.state->Jt - jt0) / double(st.iterations());
}
BENCHMARK(BM_CopyRunning)
    ->Name("Copy/running")
    ->ArgNames({"method", "threads"})
    ->Args({LaxWendroff, 1})
    ->Args({Godunov, 4})
    ->Args({Harten, 4})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// What the gate does in one pass when nobody asks for the state: the
// checkpoint and letting the state go and taking it back around the wait.
void BM_GatePerPass(benchmark::State& st) {
    StateGate gate;
    ManualResetEvent running(true);
    gate.Enter();
    for (auto _ : st) {
        gate.Checkpoint();
        gate.WaitOutside(running);
    }
    gate.Leave();
}
BENCHMARK(BM_GatePerPass)->Name("Gate/pass")->Unit(benchmark::kNanosecond);

// A time step of the default grid, for scale.
void BM_Step(benchmark::State& st) {
    Developed d(LaxWendroff, 300);
    for (auto _ : st) {
        d.data.TimeStep();
        benchmark::DoNotOptimize(d.state->field.rho[d.state->field.Idx(100, 40)]);
    }
}
BENCHMARK(BM_Step)->Name("Gate/time_step_for_scale")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace aerostep

BENCHMARK_MAIN();
