// Three schemes side by side against the slowest alone: the default problem
// to Lt = 4 with Godunov, Harten and Lax-Wendroff in lockstep, and Godunov
// alone on its solver thread, both with the machine's hardware threads. Run
// with --benchmark_enable_random_interleaving=true and several repetitions;
// the figure is the ratio of the medians.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>

#include "bench/cpu_steal.h"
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

void BM_GodunovAlone(benchmark::State& st) {
    const bench::StealMeter steal;
    for (auto _ : st) {
        auto state = std::make_unique<FlowState>();
        state->params.method = Godunov;
        state->Reinitialise();
        SolverControl control;
        SoloHost host(control);
        Data data(*state, control, host);
        data.SetThreads(0);
        StartCommand(control);
        data.Resume();
        host.Wait();
        data.Shutdown();
        benchmark::DoNotOptimize(state->field.rho[state->field.Idx(100, 40)]);
    }
    bench::ReportSteal(st, steal);
}
BENCHMARK(BM_GodunovAlone)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_ThreeSchemes(benchmark::State& st) {
    const bench::StealMeter steal;
    for (auto _ : st) {
        FlowParams params;
        CompareHost host;
        Comparison c(params, {Godunov, Harten, LaxWendroff}, host);
        c.SetThreads(0);
        c.Start();
        c.Resume();
        host.Wait();
        c.Shutdown();
        benchmark::DoNotOptimize(c.State(0).field.rho[c.State(0).field.Idx(100, 40)]);
    }
    bench::ReportSteal(st, steal);
}
BENCHMARK(BM_ThreeSchemes)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace aerostep

BENCHMARK_MAIN();
