#pragma once

#include <array>
#include <atomic>
#include <string>
#include <thread>

#include "solver/flow_state.h"
#include "solver/frame_link.h"
#include "solver/solver_control.h"

namespace aerostep {

// The solver object: owns the solver thread and its time loop, the boundary
// fills and the sweeps of the three schemes. It works on one FlowState and is
// steered through one SolverControl; it reaches the main frame only through
// FrameLink.
//
// Every sweep takes the closed ranges xLo..xHi, yLo..yHi of the cells it
// advances, visits the lines across its direction in increasing order and
// works in place; the face between cells i and i + 1 of a line is stored at i.
// A sweep that returns false has met a numerical failure and has set the text
// to show (FailureText); the time loop then halts the run.
// Index of the first output instant Lt*k/Nout that lies after `time`, and at
// least current + 1 (just current + 1 when Lt or Nout gives no schedule).
int NextOutIndex(double Lt, int Nout, double time, int current);

class Data {
  public:
    Data(FlowState& state, SolverControl& control, FrameLink& frame);
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;
    // Ends and joins the solver thread if it was started.
    ~Data();

    // The thread is created suspended: it starts running SolverLoop here.
    void Resume();
    // Asks the loop to end at its next wait or pass and joins the thread.
    // The program itself never stops the solver; tests and tools do.
    void Shutdown();

    // The body of the solver thread: one pass after another until Shutdown.
    void SolverLoop();
    // One pass of the loop: reset, refresh, redraw, wait, one time step,
    // notification, output instant, end of run.
    void Pass();
    // Steps 5 to 14 of a pass (from Jt += 1 to Time += m_dt). Returns false
    // when a failure halted the step; the rest of it is then abandoned.
    bool TimeStep();
    // Sets m_dt, m_dtdx and m_dtdy from the Courant condition.
    void ComputeTimeStep();

    // Boundary fills.
    void FillInflow();
    bool Free_X();  // false: flow enters through the outlet
    void HartenOutletReset();
    void ReflectStepFront();
    void ReflectCeiling();
    void ReflectFloor();
    void ReflectStepTop();
    bool RefreshGhostLayers();

    // Lax-Wendroff sweeps.
    void LW_X(int xLo, int xHi, int yLo, int yHi);
    void LW_Y(int xLo, int xHi, int yLo, int yHi);

    // The text of the last failure, as shown to the user.
    const std::string& FailureText() const { return m_failText; }

    // Time step of the current step. It is 0 until a step computes one, so a
    // run started with CFL = 0 takes steps of length 0.
    double m_dt = 0.0;
    double m_dtdx = 0.0;  // m_dt / Dx
    double m_dtdy = 0.0;  // m_dt / Dy
    std::string m_fmt;    // diagnostics formatted by the schemes
    std::string m_msg;    // text of a fatal message

  private:
    // x and y sweeps of the scheme that `method` names at the moment of the call.
    bool SweepX(int xLo, int xHi, int yLo, int yHi);
    bool SweepY(int xLo, int xHi, int yLo, int yHi);
    // Stops the run after a failure: message, Running = 0, RunEvent reset,
    // Pause shown pressed. The next pass redraws the state as it is.
    void Halt(const std::string& text);
    void SetFailure(const std::string& text) { m_failText = text; }

    FlowState& m_state;
    SolverControl& m_control;
    FrameLink& m_frame;

    std::string m_failText;
    std::atomic<bool> m_quit{false};
    std::thread m_thread;

    std::array<double, kRows> m_speed{};  // signal speeds of one column

    static constexpr int kLwBlock = 8;  // rows the x sweep copies at a time
    // Lax-Wendroff work arrays for one line, addressed from -1 (stored at +1):
    // fluxes F, predictor states H, the normal velocity of each cell, the
    // viscosity of each face, the drop of the tangential velocity across it; and contiguous copies
    // of a block of rows for the x sweep.
    struct LaxWendroffLine {
        std::array<std::array<double, kColumns + 2>, 4> F{};
        std::array<std::array<double, kColumns + 2>, 4> H{};
        std::array<double, kColumns + 2> un{};
        std::array<double, kColumns + 2> nu{};
        std::array<double, kColumns + 2> dt{};
        std::array<std::array<std::array<double, kColumns + 2>, kLwBlock + 2>, 4> rows{};
    };
    void LaxWendroffLineStep(double* rho, double* mn, double* mt, double* E, int lo, int hi,
                             double r);
    LaxWendroffLine m_lw{};
};

}  // namespace aerostep
