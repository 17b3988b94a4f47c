// The cost of one cell-update on one thread at three grids of the default
// problem: 240 x 80 and the problem refined 4 and 8 times (960 x 320,
// 1920 x 640; Nx, Ny, Mx and My all multiplied, the step where it was).
//
// The flow is developed as in bench/developed_flow.h: the default grid is
// advanced 300 steps, and each refined grid to the same physical time (the
// first step at or after it), so that every grid holds the bow shock, the
// fan and the reflections at the same stage; a uniform flow would cost the
// Riemann solver far less. The refined grids are advanced there on a team
// (the bits do not depend on the thread count) and then timed on one thread.
//
// Each repetition restores every grid's developed field and times about the
// same number of cell-updates on each (16 steps of 240 x 80, one step of the
// refined grids), the grids in rotating order, so that a drift of the
// machine's speed touches all alike. Reported: ns per cell-update of each
// grid (the Nx x Ny interior cells of a step) and the ratio of each refined
// grid to 240 x 80 within the repetition, medians over the repetitions.
// HartenSweepX/Y and LaxWendroffSweepX/Y time the scheme's sweep of the rows
// (columns) above the step alone, per cell swept, in the same way.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "bench/developed_flow.h"
#include "platform/cpu_state.h"
#include "solver/data.h"

namespace aerostep {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::array<int, 3> kRefine{1, 4, 8};
constexpr int kCoarseWarmup = 300;

struct Grid {
    Grid(int method, int refine, double untilTime) {
        data.SetThreads(
            refine == 1 ? 1
                        : std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8));
        state->params.method = method;
        bench::Refine(state->params, refine);
        state->Reinitialise();
        if (refine == 1) {
            for (int i = 0; i < kCoarseWarmup; ++i) data.TimeStep();
        } else {
            while (state->Time < untilTime && data.TimeStep()) {
            }
        }
        data.SetThreads(1);
        developed = std::make_unique<FlowField>(state->field);
        cells = static_cast<double>(state->params.Nx) * static_cast<double>(state->params.Ny);
        steps = refine == 1 ? 16 : 1;
    }
    // ns per cell-update of `steps` steps from the developed field, or of
    // as many Harten (sweep 1, 2) or Lax-Wendroff (3, 4) sweeps of the rows
    // (or columns) above the step.
    double Time(int sweep = 0) {
        state->field = *developed;
        ClearUpperVectorState();
        const Clock::time_point start = Clock::now();
        const FlowState& s = *state;
        for (int i = 0; i < steps; ++i) {
            if (sweep == 0)
                data.TimeStep();
            else if (sweep == 1)
                data.HarX(2, s.XLast, s.YTop + 1, s.YLast);
            else if (sweep == 2)
                data.HarY(2, s.XLast, s.YTop + 1, s.YLast);
            else if (sweep == 3)
                data.LW_X(2, s.XLast, s.YTop + 1, s.YLast);
            else
                data.LW_Y(2, s.XLast, s.YTop + 1, s.YLast);
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double work =
            sweep == 0 ? cells : static_cast<double>(s.XLast - 1) * (s.YLast - s.YTop);
        return seconds * 1e9 / (work * steps);
    }
    std::unique_ptr<FlowState> state = std::make_unique<FlowState>();
    SolverControl control;
    bench::NullLink link;
    Data data{*state, control, link};
    std::unique_ptr<FlowField> developed;
    double cells = 0;
    int steps = 1;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The developed grids of a scheme, made once for all its benchmarks.
std::vector<std::unique_ptr<Grid>>& GridsOf(int method) {
    static std::map<int, std::vector<std::unique_ptr<Grid>>> made;
    std::vector<std::unique_ptr<Grid>>& grids = made[method];
    if (grids.empty()) {
        grids.push_back(std::make_unique<Grid>(method, kRefine[0], 0.0));
        const double time = grids[0]->state->Time;
        for (size_t k = 1; k < kRefine.size(); ++k)
            grids.push_back(std::make_unique<Grid>(method, kRefine[k], time));
    }
    return grids;
}

void BM_CellUpdate(benchmark::State& st) {
    const int method = static_cast<int>(st.range(0));
    const int sweep = static_cast<int>(st.range(1));
    std::vector<std::unique_ptr<Grid>>& grids = GridsOf(method);
    std::array<std::vector<double>, kRefine.size()> ns, ratio;
    int rotation = 0;
    for (auto _ : st) {
        std::array<double, kRefine.size()> t{};
        for (size_t n = 0; n < kRefine.size(); ++n) {
            const size_t k = (n + rotation) % kRefine.size();
            t[k] = grids[k]->Time(sweep);
        }
        ++rotation;
        for (size_t k = 0; k < kRefine.size(); ++k) {
            ns[k].push_back(t[k]);
            ratio[k].push_back(t[k] / t[0]);
        }
    }
    const char* const names[] = {"ns_240x80", "ns_960x320", "ns_1920x640"};
    for (size_t k = 0; k < kRefine.size(); ++k) st.counters[names[k]] = Median(ns[k]);
    st.counters["ratio_960x320"] = Median(ratio[1]);
    st.counters["ratio_1920x640"] = Median(ratio[2]);
    st.counters["steps_1920x640"] = grids[2]->state->Jt.load();
}
BENCHMARK(BM_CellUpdate)
    ->Args({Godunov, 0})
    ->Name("CellUpdate/Godunov")
    ->Iterations(15)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_CellUpdate)
    ->Args({Harten, 0})
    ->Name("CellUpdate/Harten")
    ->Iterations(15)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_CellUpdate)
    ->Args({LaxWendroff, 0})
    ->Name("CellUpdate/LaxWendroff")
    ->Iterations(15)
    ->Unit(benchmark::kSecond);
// Harten's sweeps alone, along x (rows) and y (columns) above the step.
BENCHMARK(BM_CellUpdate)
    ->Args({Harten, 1})
    ->Name("HartenSweepX")
    ->Iterations(40)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_CellUpdate)
    ->Args({Harten, 2})
    ->Name("HartenSweepY")
    ->Iterations(40)
    ->Unit(benchmark::kSecond);
// Lax-Wendroff's sweeps alone, in the same way.
BENCHMARK(BM_CellUpdate)
    ->Args({LaxWendroff, 3})
    ->Name("LaxWendroffSweepX")
    ->Iterations(40)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_CellUpdate)
    ->Args({LaxWendroff, 4})
    ->Name("LaxWendroffSweepY")
    ->Iterations(40)
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace aerostep

BENCHMARK_MAIN();
