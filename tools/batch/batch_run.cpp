#include "tools/batch/batch_run.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>

#include "solver/data.h"

namespace aerostep::batch {

namespace {

using Clock = std::chrono::steady_clock;

// The batch stands in for the main frame: it handles the notification at
// once, shows progress, and pauses the run after the requested steps.
class BatchHost : public FrameLink {
  public:
    BatchHost(FlowState& state, SolverControl& control, const BatchOptions& options,
              std::FILE* progress, const std::function<void()>& onPictures,
              const std::function<void(const FlowState&, double)>& onOutput)
        : m_state(state),
          m_control(control),
          m_options(options),
          m_progress(options.quiet ? nullptr : progress),
          m_onPictures(onPictures),
          m_onOutput(onOutput) {}
    // The solver whose last time step onOutput gets; set before it runs.
    void SetData(const Data* data) { m_data = data; }

    void UpdateCaption() override {
        // Reached in the redraw of a paused pass: after the requested steps
        // the solver now waits.
        if (m_pausedForSteps) Finish();
    }
    void UpdateAllPictures() override {
        if (m_onPictures) m_onPictures();
        if (m_onOutput) m_onOutput(m_state, m_data->m_dt);
    }
    void PostNotification() override {
        m_control.m_notifyPending = 0;
        ShowProgress(false);
        if (m_options.steps && m_state.Jt - m_startJt >= *m_options.steps && !m_pausedForSteps) {
            m_pausedForSteps = true;
            PauseCommand(m_control);
        }
    }
    void ShowPausePressed() override { Finish(); }  // end of run, or a failure
    void ShowMessage(const std::string& text) override {
        std::lock_guard lock(m_mutex);
        m_message = text;
    }

    // Lets the solver go and waits until it has stopped.
    void Run() {
        m_startJt = m_state.Jt;
        if (m_options.steps && *m_options.steps == 0) {
            m_pausedForSteps = true;  // draw, then wait without a step
        } else {
            StartCommand(m_control);
        }
    }
    void WaitUntilFinished() {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_finished; });
        ShowProgress(true);
    }
    std::string Message() {
        std::lock_guard lock(m_mutex);
        return m_message;
    }

  private:
    void Finish() {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_cv.notify_all();
    }
    // A single updating line: share of the requested steps (or of Lt without
    // them), Jt, Time; ten times a second.
    void ShowProgress(bool last) {
        if (!m_progress) return;
        const auto now = Clock::now();
        if (!last && now - m_lastProgress < std::chrono::milliseconds(100)) return;
        m_lastProgress = now;
        const double Lt = m_state.params.Lt, time = m_state.Time;
        const int steps = m_options.steps.value_or(-1);
        const double share = steps > 0 ? std::min(100.0, 100.0 * (m_state.Jt - m_startJt) / steps)
                             : steps == 0 || Lt <= 0 ? 100.0
                                                     : std::min(100.0, 100.0 * time / Lt);
        std::fprintf(m_progress, "\r%5.1f%%  Jt=%d  Time=%.4f%s", share, m_state.Jt.load(), time,
                     last ? "\n" : "");
        std::fflush(m_progress);
    }

    FlowState& m_state;
    SolverControl& m_control;
    const BatchOptions& m_options;
    std::FILE* m_progress;
    const std::function<void()>& m_onPictures;
    const std::function<void(const FlowState&, double)>& m_onOutput;
    const Data* m_data = nullptr;
    std::atomic<bool> m_pausedForSteps{false};
    int m_startJt = 0;  // Jt when the run starts: --steps counts from it
    Clock::time_point m_lastProgress{};
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_finished = false;
    std::string m_message;
};

}  // namespace

std::string SolverFailureLine(int Jt, const std::string& message) {
    const auto has = [&](const char* text) { return message.find(text) != std::string::npos; };
    // The solver names the routine that failed first, then why in its own words.
    const char* what = "the run halted";
    if (has("ComputeTimeStep") && has("наибольшее число шагов"))
        what = "the run has taken the most steps a run may take";
    else if (has("ComputeTimeStep") && has("Time="))
        what = "the time step is too small to advance Time";
    else if (has("ComputeTimeStep"))
        what = "a fluid cell's density or pressure is not finite, or not positive";
    else if (has("Free_X"))
        what = "the flow runs back into the channel at the outlet";
    else if (has("God_X") || has("God_Y"))
        what = "the Riemann solver did not converge in 100 iterations";
    else if (has("HarX") || has("HarY"))
        what = "the square root of a negative number in Harten's scheme";
    return "solver failure at Jt=" + std::to_string(Jt) + ": " + what;
}

std::string Format17g(double value) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 17);
    return std::string(buf, r.ptr);
}

BatchOutcome RunBatch(const BatchOptions& options, FlowState& state, std::FILE* progress,
                      const std::function<void()>& onPictures, const RunSnapshot* from,
                      const std::function<void(const FlowState&, double)>& onOutput,
                      ProbeSet* probes, RunHistory* history) {
    SolverControl control;
    BatchHost host(state, control, options, progress, onPictures, onOutput);
    BatchOutcome outcome;
    const auto start = Clock::now();
    {
        Data data(state, control, host);
        data.SetThreads(options.threads);
        host.SetData(&data);
        data.SetProbes(probes);
        // As the program starts: Running and RunEvent first, then the thread.
        if (from)
            RestoreSnapshot(*from, state, data);
        else
            state.Reinitialise();
        data.SetHistory(history);  // from the state the first step starts from
        host.Run();
        data.Resume();
        host.WaitUntilFinished();
        data.Shutdown();  // joined: the state is ours to read from here on
        outcome.lastDt = data.m_dt;
        outcome.message = host.Message();
        // The next step's scan would halt on what the last step left: a run
        // that ends there has failed all the same.
        if (outcome.message.empty() && data.ReportUnsoundCell(state.params.method))
            outcome.message = data.FailureText();
    }
    outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    outcome.status = outcome.message.empty() ? 0 : 3;
    if (outcome.status != 0)
        outcome.message = SolverFailureLine(state.Jt, outcome.message) + "\n" + outcome.message;
    return outcome;
}

bool WriteDump(const FlowState& s, double lastDt, std::FILE* out) {
    std::fprintf(out, "# Jt Time dt\n# %d %s %s\n", s.Jt.load(), Format17g(s.Time).c_str(),
                 Format17g(lastDt).c_str());
    for (int x = 0; x <= s.XMax; ++x)
        for (int y = 0; y <= s.YMax; ++y) {
            const CellState c = s.field.At(x, y);
            std::fprintf(out, "%d %d %s %s %s %s\n", x, y, Format17g(c.rho).c_str(),
                         Format17g(c.rhoU).c_str(), Format17g(c.rhoV).c_str(),
                         Format17g(c.energy).c_str());
        }
    return std::fflush(out) == 0 && !std::ferror(out);
}

void WriteSummary(const FlowState& s, const BatchOutcome& outcome, std::FILE* out) {
    // Density and pressure over the fluid cells (the step's cells excluded),
    // or "none".
    const auto [rhoMin, rhoMax, pMin, pMax, cells, nonFinite] = FluidRangesOf(s);
    const auto range = [&](double lo, double hi) {
        return nonFinite == cells ? std::string("none")
                                  : "min " + Format17g(lo) + "  max " + Format17g(hi);
    };
    std::fprintf(out,
                 "method   %s\nJt       %d\nTime     %s\ndt       %s\nseconds  %.3f\n"
                 "density  %s\npressure %s\nnon-finite cells  %d of %d\n",
                 MethodName(s.params.method), s.Jt.load(), Format17g(s.Time).c_str(),
                 Format17g(outcome.lastDt).c_str(), outcome.seconds, range(rhoMin, rhoMax).c_str(),
                 range(pMin, pMax).c_str(), nonFinite, cells);
}

}  // namespace aerostep::batch
