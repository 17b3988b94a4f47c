#pragma once

// The default 240 x 80 problem advanced a few hundred steps on the benchmark's
// own thread, which starts clean of upper vector state as the solver thread
// does; the link to the main frame does nothing.
#include <memory>

#include "platform/cpu_state.h"
#include "solver/data.h"

namespace aerostep::bench {

class NullLink : public FrameLink {
  public:
    void UpdateCaption() override {}
    void UpdateAllPictures() override {}
    void PostNotification() override {}
    void ShowPausePressed() override {}
    void ShowMessage(const std::string&) override {}
};

// The problem on a grid `k` times finer, the step where it was.
inline void Refine(FlowParams& p, int k) {
    p.Nx = p.Nx * k;
    p.Ny = p.Ny * k;
    p.Mx = p.Mx * k;
    p.My = p.My * k;
}

struct Developed {
    explicit Developed(int method = LaxWendroff, int warmup = 300, int threads = 1) {
        ClearUpperVectorState();
        data.SetThreads(threads);
        state->params.method = method;
        state->Reinitialise();
        for (int i = 0; i < warmup; ++i) data.TimeStep();
    }
    std::unique_ptr<FlowState> state = std::make_unique<FlowState>();
    SolverControl control;
    NullLink link;
    Data data{*state, control, link};
};

}  // namespace aerostep::bench
