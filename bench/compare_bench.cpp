// Three schemes side by side against the slowest alone: the default problem
// to Lt = 4 with Godunov, Harten and Lax-Wendroff in lockstep, and each of
// them alone on its solver thread, all with the machine's hardware threads.
// BM_ThreeOverSlowestAlone gives the ratio from alternating pairs, and where
// the excess goes: Godunov's own computing time among the three (its wall
// time less its waits at the common instants) over its time alone, and the
// share of the three's wall time it waited for the others. The
// others time each run apart (run them with
// --benchmark_enable_random_interleaving=true and several repetitions).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "bench/cpu_steal.h"
#include "bench/paired_ratio.h"
#include "solver/comparison.h"

namespace aerostep {
namespace {

// Waits for the end of a solo run; hands the notification back at once.
class SoloHost : public FrameLink {
  public:
    explicit SoloHost(SolverControl& c) : m_control(c) {}
    void UpdateCaption() override {}
    void UpdateAllPictures() override {}
    void PostNotification() override { m_control.m_notifyPending = 0; }
    void ShowPausePressed() override {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_cv.notify_all();
    }
    void ShowMessage(const std::string&) override {}
    void Wait() {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_done; });
    }

  private:
    SolverControl& m_control;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
};

class CompareHost : public ComparisonLink {
  public:
    void AllStopped() override {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_cv.notify_all();
    }
    void Wait() {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_done; });
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
};

// One run of `method` alone on its solver thread with the machine's threads,
// as the desktop program runs it; its seconds from Start to the end.
double RunAlone(int method) {
    auto state = std::make_unique<FlowState>();
    state->params.method = method;
    state->Reinitialise();
    SolverControl control;
    SoloHost host(control);
    Data data(*state, control, host);
    data.SetThreads(0);
    const auto start = std::chrono::steady_clock::now();
    StartCommand(control);
    data.Resume();
    host.Wait();
    const auto end = std::chrono::steady_clock::now();
    data.Shutdown();
    benchmark::DoNotOptimize(state->field.rho[state->field.Idx(100, 40)]);
    return std::chrono::duration<double>(end - start).count();
}

// The three schemes compared, as the comparison window runs them; `own`, if
// given, gets each one's computing time.
double RunThree(double* own = nullptr) {
    FlowParams params;
    CompareHost host;
    Comparison c(params, {Godunov, Harten, LaxWendroff}, host);
    c.SetThreads(0);
    const auto start = std::chrono::steady_clock::now();
    c.Start();
    c.Resume();
    host.Wait();
    const auto end = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(end - start).count();
    if (own)
        for (int k = 0; k < 3; ++k) own[k] = seconds - c.WaitedSeconds(k);
    c.Shutdown();
    benchmark::DoNotOptimize(c.State(0).field.rho[c.State(0).field.Idx(100, 40)]);
    return seconds;
}

void BM_Alone(benchmark::State& st) {
    const bench::StealMeter steal;
    for (auto _ : st) st.SetIterationTime(RunAlone(static_cast<int>(st.range(0))));
    bench::ReportSteal(st, steal);
}
BENCHMARK(BM_Alone)
    ->ArgName("method")
    ->Arg(Godunov)
    ->Arg(Harten)
    ->Arg(LaxWendroff)
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);

void BM_ThreeSchemes(benchmark::State& st) {
    const bench::StealMeter steal;
    for (auto _ : st) st.SetIterationTime(RunThree());
    bench::ReportSteal(st, steal);
}
BENCHMARK(BM_ThreeSchemes)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// The three compared over the slowest of the three alone, in pairs whose
// order alternates: the counters are the median and the mean of the pairs'
// ratios, the share of pairs in which Godunov was the slowest alone, and the
// medians over the pairs of Godunov's own computing time among the three
// over its time alone (own_godunov) and of its waits over the three's wall
// time (waited_godunov).
void BM_ThreeOverSlowestAlone(benchmark::State& st) {
    const bench::StealMeter steal;
    int pairs = 0, threes = 0, godunovSlowest = 0;
    double own[3] = {}, alone[3] = {};
    double threeSeconds = 0;
    std::vector<double> ownRatio, waitedShare;
    const int methods[3] = {Godunov, Harten, LaxWendroff};
    bench::TimePairs(st, [&](bool three) {
        double seconds = 0;
        if (three) {
            seconds = threeSeconds = RunThree(own);
            ++threes;
        } else {
            for (int k = 0; k < 3; ++k) alone[k] = RunAlone(methods[k]);
            ++pairs;
            godunovSlowest += alone[0] >= std::max(alone[1], alone[2]);
            seconds = std::max({alone[0], alone[1], alone[2]});
        }
        // The pair is complete once both have run.
        if (threes == pairs && ownRatio.size() < static_cast<std::size_t>(pairs)) {
            ownRatio.push_back(own[0] / alone[0]);
            waitedShare.push_back(1.0 - own[0] / threeSeconds);
        }
        return seconds;
    });
    st.counters["godunov_slowest"] = pairs > 0 ? static_cast<double>(godunovSlowest) / pairs : 0;
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    st.counters["own_godunov"] = median(ownRatio);
    st.counters["waited_godunov"] = median(waitedShare);
    bench::ReportSteal(st, steal);
}
BENCHMARK(BM_ThreeOverSlowestAlone)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(6);

}  // namespace
}  // namespace aerostep

BENCHMARK_MAIN();
