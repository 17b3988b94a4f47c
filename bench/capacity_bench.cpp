// What the machine gives and what one run takes of it, measured in one
// sitting, interleaved, for the default problem from its start (Harten 600
// steps, Godunov 150, Lax-Wendroff 1500):
//   S(k) = time of one run on 1 thread / time of one run on k threads;
//   C(k) = k x time of one 1-thread run alone / time of k 1-thread runs at once;
//   E(k) = S(k) / C(k), the share of the machine's capacity that one run uses;
// and, under a competing load of one-thread runs, S(k) again (Loaded/*).
// Capacity960/* does the same on the problem refined 4 times (960 x 320,
// the step where it was) for a quarter of the steps, 4 times the work.
// Each repetition times the three in turn (the order rotates), so that a
// drift of the machine's speed touches all three alike; the host's steal is
// reported beside them. Quote the medians of the repetitions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "bench/cpu_steal.h"
#include "bench/developed_flow.h"
#include "bench/paired_ratio.h"
#include "platform/cpu_state.h"
#include "solver/data.h"

namespace aerostep {
namespace {

using Clock = std::chrono::steady_clock;

using bench::NullLink;

int StepsOf(int method, int refine = 1) {
    const int steps = method == Harten ? 600 : method == Godunov ? 150 : 1500;
    return refine == 1 ? steps : steps / 4;
}

// One run of the default problem on a grid `refine` times finer, prepared
// before the clock starts.
struct Run {
    Run(int method, int threads, int refine = 1) {
        data.SetThreads(threads);
        state->params.method = method;
        bench::Refine(state->params, refine);
        state->Reinitialise();
    }
    void Go(int steps) {
        ClearUpperVectorState();
        for (int i = 0; i < steps && data.TimeStep(); ++i) {
        }
    }
    std::unique_ptr<FlowState> state = std::make_unique<FlowState>();
    SolverControl control;
    NullLink link;
    Data data{*state, control, link};
};

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// One run on `threads` threads, on a thread of its own as the solver thread is.
double TimeOne(int method, int threads, int refine = 1) {
    Run run(method, threads, refine);
    double seconds = 0;
    std::thread t([&] {
        const Clock::time_point start = Clock::now();
        run.Go(StepsOf(method, refine));
        seconds = Seconds(start, Clock::now());
    });
    t.join();
    return seconds;
}

// k one-thread runs started at once; the time until the last has ended.
double TimeCopies(int method, int k, int refine = 1) {
    std::vector<std::unique_ptr<Run>> runs;
    for (int i = 0; i < k; ++i) runs.push_back(std::make_unique<Run>(method, 1, refine));
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < k; ++i)
        threads.emplace_back([&, i] {
            ready.fetch_add(1);
            while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
            runs[static_cast<size_t>(i)]->Go(StepsOf(method, refine));
        });
    while (ready.load() < k) std::this_thread::yield();
    const Clock::time_point start = Clock::now();
    go.store(true, std::memory_order_release);
    for (std::thread& t : threads) t.join();
    return Seconds(start, Clock::now());
}

void BM_Capacity(benchmark::State& st) {
    const int method = static_cast<int>(st.range(0));
    const int k = static_cast<int>(st.range(1));
    const int refine = static_cast<int>(st.range(2));
    static int rotation = 0;
    double S = 0, C = 0;
    const bench::StealMeter steal;
    for (auto _ : st) {
        double alone = 0, team = 0, copies = 0;
        const int first = rotation++ % 3;
        for (int n = 0; n < 3; ++n) {
            switch ((first + n) % 3) {
                case 0:
                    alone = TimeOne(method, 1, refine);
                    break;
                case 1:
                    team = TimeOne(method, k, refine);
                    break;
                default:
                    copies = TimeCopies(method, k, refine);
                    break;
            }
        }
        S = alone / team;
        C = k * alone / copies;
        st.SetIterationTime(team);
    }
    st.counters["k"] = k;
    st.counters["S"] = S;
    st.counters["C"] = C;
    st.counters["E"] = S / C;
    bench::ReportSteal(st, steal);
}

void CapacityArgs(benchmark::internal::Benchmark* b, int method, int refine = 1) {
    b->ArgNames({"method", "k", "refine"});
    const int hw = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    std::vector<int> ks = {2, 4, 8, hw};
    ks.erase(std::remove_if(ks.begin(), ks.end(), [&](int k) { return k > hw; }), ks.end());
    ks.erase(std::unique(ks.begin(), ks.end()), ks.end());
    for (const int k : ks) b->Args({method, k, refine});
    b->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Capacity)->Name("Capacity/Harten")->Apply([](auto* b) { CapacityArgs(b, Harten); });
BENCHMARK(BM_Capacity)->Name("Capacity/Godunov")->Apply([](auto* b) { CapacityArgs(b, Godunov); });
BENCHMARK(BM_Capacity)->Name("Capacity/LaxWendroff")->Apply([](auto* b) {
    CapacityArgs(b, LaxWendroff);
});
BENCHMARK(BM_Capacity)->Name("Capacity960/Harten")->Apply([](auto* b) {
    CapacityArgs(b, Harten, 4);
});
BENCHMARK(BM_Capacity)->Name("Capacity960/Godunov")->Apply([](auto* b) {
    CapacityArgs(b, Godunov, 4);
});
BENCHMARK(BM_Capacity)->Name("Capacity960/LaxWendroff")->Apply([](auto* b) {
    CapacityArgs(b, LaxWendroff, 4);
});

// Under a competing load: while `load` one-thread runs of the same scheme
// step without pause (one per hardware thread by default), one run on k
// threads against one on one thread, in pairs whose order alternates. The
// counters: ratio_median and ratio_mean of (k threads / 1 thread) over the
// pairs, and S = 1 / ratio_median, the speed-up the team still gives.
void BM_Loaded(benchmark::State& st) {
    const int method = static_cast<int>(st.range(0));
    const int k = static_cast<int>(st.range(1));
    const int load = static_cast<int>(st.range(2));
    std::vector<std::unique_ptr<Run>> others;
    for (int i = 0; i < load; ++i) others.push_back(std::make_unique<Run>(method, 1));
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < load; ++i)
        threads.emplace_back([&, i] {
            ClearUpperVectorState();
            while (!stop.load(std::memory_order_relaxed) &&
                   others[static_cast<size_t>(i)]->data.TimeStep()) {
            }
        });
    const bench::StealMeter steal;
    bench::TimePairs(st, [&](bool team) { return TimeOne(method, team ? k : 1); });
    stop = true;
    for (std::thread& t : threads) t.join();
    st.counters["S"] = 1.0 / st.counters["ratio_median"];
    st.counters["k"] = k;
    st.counters["load"] = load;
    bench::ReportSteal(st, steal);
}

void LoadedArgs(benchmark::internal::Benchmark* b, int method) {
    b->ArgNames({"method", "k", "load"});
    const int hw = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    for (const int k : {2, 4}) b->Args({method, k, hw});
    b->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Loaded)->Name("Loaded/Harten")->Apply([](auto* b) { LoadedArgs(b, Harten); });
BENCHMARK(BM_Loaded)->Name("Loaded/Godunov")->Apply([](auto* b) { LoadedArgs(b, Godunov); });
BENCHMARK(BM_Loaded)->Name("Loaded/LaxWendroff")->Apply([](auto* b) {
    LoadedArgs(b, LaxWendroff);
});

}  // namespace
}  // namespace aerostep

BENCHMARK_MAIN();
