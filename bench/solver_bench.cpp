// One full time step of the default 240 x 80 problem on a developed flow.
#include <benchmark/benchmark.h>

#include <memory>

#include "solver/data.h"

namespace aerostep {
namespace {

class NullLink : public FrameLink {
  public:
    void UpdateCaption() override {}
    void UpdateAllPictures() override {}
    void PostNotification() override {}
    void ShowPausePressed() override {}
    void ShowMessage(const std::string&) override {}
};

// The default problem with `method`, advanced `warmup` steps on this thread.
struct Developed {
    explicit Developed(int method, int warmup = 300) {
        state->params.method = method;
        state->Reinitialise();
        for (int i = 0; i < warmup; ++i) data.TimeStep();
    }
    std::unique_ptr<FlowState> state = std::make_unique<FlowState>();
    SolverControl control;
    NullLink link;
    Data data{*state, control, link};
};

void BM_TimeStep(benchmark::State& st) {
    Developed d(static_cast<int>(st.range(0)));
    for (auto _ : st) {
        d.data.TimeStep();
        benchmark::DoNotOptimize(d.state->field.rho[Idx(100, 40)]);
    }
}
BENCHMARK(BM_TimeStep)
    ->Arg(LaxWendroff)
    ->Name("TimeStep/LaxWendroff")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace aerostep

BENCHMARK_MAIN();
