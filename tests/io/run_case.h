#pragma once

// A solver run driven pass by pass on the calling thread, as the reference
// tests drive it, and the comparison of two runs' complete states.
#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>

#include "solver/data.h"
#include "solver/run_snapshot.h"
#include "tests/solver/test_host.h"

namespace aerostep::testing {

struct SolverRun {
    explicit SolverRun(int method, int threads = 1) {
        state->params.method = method;
        data.SetThreads(threads);
        state->Reinitialise();
        control.Running = 1;
        control.RunEvent.Set();
    }
    // Passes of the loop until Jt reaches `jt`; false if the run halted.
    bool StepTo(int jt) {
        while (state->Jt < jt) {
            const int before = state->Jt;
            data.Pass();
            if (!host.messages.empty() || state->Jt == before) return false;
        }
        return true;
    }

    std::unique_ptr<FlowState> state = std::make_unique<FlowState>();
    SolverControl control;
    TestHost host{control};
    Data data{*state, control, host};
};

// Every value a continuation depends on is the same, bit for bit: the cells
// of the run's grid (0..XMax x 0..YMax, ghosts and step included), the
// counters, the last time step, the parameters and the derived values.
inline ::testing::AssertionResult SameRun(const FlowState& a, double dtA, const FlowState& b,
                                          double dtB) {
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    if (a.XMax != b.XMax || a.YMax != b.YMax)
        return ::testing::AssertionFailure() << "grids differ";
    const FlowField &f = a.field, &g = b.field;
    for (int x = 0; x <= a.XMax; ++x)
        for (int y = 0; y <= a.YMax; ++y) {
            const int i = f.Idx(x, y);
            if (bits(f.rho[i]) != bits(g.rho[i]) || bits(f.rhoU[i]) != bits(g.rhoU[i]) ||
                bits(f.rhoV[i]) != bits(g.rhoV[i]) || bits(f.energy[i]) != bits(g.energy[i]))
                return ::testing::AssertionFailure()
                       << "cell (" << x << ", " << y << ") differs: rho " << f.rho[i] << "/"
                       << g.rho[i];
        }
    if (a.Jt != b.Jt || a.OutIndex != b.OutIndex || bits(a.Time) != bits(b.Time) ||
        bits(dtA) != bits(dtB))
        return ::testing::AssertionFailure()
               << "counters differ: Jt " << a.Jt << "/" << b.Jt << " OutIndex " << a.OutIndex << "/"
               << b.OutIndex << " Time " << a.Time << "/" << b.Time << " dt " << dtA << "/" << dtB;
    if (!(LoadParams(a.params) == LoadParams(b.params)))
        return ::testing::AssertionFailure() << "parameters differ";
    if (a.XLast != b.XLast || a.YLast != b.YLast || a.XFront != b.XFront || a.YTop != b.YTop ||
        a.XMax != b.XMax || a.YMax != b.YMax || bits(a.Dx) != bits(b.Dx) ||
        bits(a.Dy) != bits(b.Dy) || bits(a.Hmin) != bits(b.Hmin) ||
        bits(a.gc.InvGm1) != bits(b.gc.InvGm1) || bits(a.Inflow.energy) != bits(b.Inflow.energy))
        return ::testing::AssertionFailure() << "derived values differ";
    return ::testing::AssertionSuccess();
}

}  // namespace aerostep::testing
