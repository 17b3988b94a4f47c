#pragma once

#include <cstdio>
#include <functional>

#include "solver/flow_state.h"
#include "solver/fluid_ranges.h"
#include "solver/probes.h"
#include "solver/run_history.h"
#include "solver/run_snapshot.h"
#include "tools/batch/batch_options.h"

namespace aerostep::batch {

// What a run hands back besides its exit status.
struct BatchOutcome {
    int status = 0;        // 0 done, 3 the solver failed
    double lastDt = 0.0;   // the last time step
    double seconds = 0.0;  // wall-clock time of the run
    std::string message;   // SolverFailureLine, a line break, the solver's message
};

// Runs the problem in `state` (parameters already applied) on the solver
// thread, exactly as the interactive program does, until the run pauses
// itself after Lt, or after options.steps steps, or the solver fails. A run
// whose last step left a state the next step would halt on fails too.
// `onPictures` runs on the solver thread wherever the program would redraw
// its pictures. Progress goes to `progress` unless options.quiet. With
// `start` the run goes on from that snapshot instead of the initial state;
// `onOutput` runs beside `onPictures`, given the state and the last time step.
// `probes` and `history`, if given, record every step.
BatchOutcome RunBatch(const BatchOptions& options, FlowState& state, std::FILE* progress,
                      const std::function<void()>& onPictures = {},
                      const RunSnapshot* start = nullptr,
                      const std::function<void(const FlowState&, double)>& onOutput = {},
                      ProbeSet* probes = nullptr, RunHistory* history = nullptr);

// Writes the state as text: "# Jt Time dt", "# <values>", then one line
// "x y rho rhoU rhoV energy" per cell, x outer, every number with 17
// significant digits. Returns false when the file cannot be written.
bool WriteDump(const FlowState& state, double lastDt, std::FILE* out);

// The end-of-run summary for stdout: the density and pressure ranges of the
// fluid cells and the count of those whose density or pressure is not finite.
void WriteSummary(const FlowState& state, const BatchOutcome& outcome, std::FILE* out);

// The English line that goes before the solver's own (Russian) failure
// message in the tool's failure messages: "solver failure at Jt=<Jt>: <what
// failed>", what failed told from the routine the message names.
std::string SolverFailureLine(int Jt, const std::string& message);

// A double as C's "%.17g" writes it in the "C" locale, whatever the locale.
std::string Format17g(double value);

}  // namespace aerostep::batch
