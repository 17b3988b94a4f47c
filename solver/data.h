#pragma once

#include <array>
#include <atomic>
#include <string>
#include <thread>

#include "platform/worker_team.h"
#include "solver/flow_state.h"
#include "solver/frame_link.h"
#include "solver/riemann.h"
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

    // Threads that share the work of a time step: 1 computes on the solver
    // thread alone; 0 or less means the machine's hardware threads. Set it
    // before Resume, or from the solver thread between steps.
    void SetThreads(int threads);
    int Threads() const { return m_team.Size(); }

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
    // A Lax-Wendroff sweep of fewer cells runs on the calling thread alone:
    // waking the team would cost more than it saves.
    int m_lwParallelCells = 2048;

    // Exact Riemann solver (riemann.cpp): the state on the face between the
    // left and the right state, with the normal velocities. This overload
    // reads G and the gas constants itself; a sweep reads them once per call
    // and passes them in. On giving up it writes its report into m_fmt and
    // m_msg.
    RiemannResult Riemann(double pL, double rhoL, double uL, double pR, double rhoR, double uR);
    RiemannResult Riemann(const RiemannGas& gas, double pL, double rhoL, double uL, double pR,
                          double rhoR, double uR);
    // The same solution computed literally step by step, without the
    // shortcuts of Riemann; it must return the same bits, count included.
    RiemannResult RiemannDirect(const RiemannGas& gas, double pL, double rhoL, double uL, double pR,
                                double rhoR, double uR);
    // The faces i = lo .. hi (0 <= lo, hi < kColumns) of a line, face i
    // between cells i and i + 1 of the primitive arrays, each solved as
    // Riemann solves it, into out[i]. A face that gives up gets count 101 but
    // no report. The faces iterate side by side, which hides the latency of
    // their chains of pow calls.
    void RiemannFaces(const RiemannGas& gas, int lo, int hi, const double* p, const double* rho,
                      const double* u, RiemannResult* out);
    // Wave function of side K for the trial star pressure P.
    static WaveValue WaveFunction(const RiemannGas& gas, double P, double pK, double rhoK);
    // State on x/t = 0 inside a rarefaction fan that faces right; uPrime is
    // the side's velocity in that orientation.
    static PrimitiveState FanState(const RiemannGas& gas, double pK, double rhoK, double uPrime);
    // G as the parameters hold it now, with the constants of the last reset.
    RiemannGas Gas() const;

    // Godunov sweeps (godunov.cpp).
    bool God_X(int xLo, int xHi, int yLo, int yHi);
    bool God_Y(int xLo, int xHi, int yLo, int yHi);

    // Harten sweeps (harten.cpp); their workspace is harten_workspace.h.
    bool HarX(int xLo, int xHi, int yLo, int yHi);
    bool HarY(int xLo, int xHi, int yLo, int yHi);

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
    std::thread m_thread;
    WorkerTeam m_team;  // used inside a time step only, by the solver thread

    std::array<double, kRows> m_speed{};  // signal speeds of one column

    static constexpr int kLwBlock = 8;  // rows the one-thread x sweep copies at a time
    // Cells of a Lax-Wendroff line array (a row and its two ghost cells) in
    // whole cache lines.
    static constexpr int kLwCells = (kColumns + 2 + 7) / 8 * 8;
    // Lax-Wendroff work arrays of one thread for one line, addressed from -1
    // (stored at +1): fluxes F, predictor states H, the normal velocity of
    // each cell, the viscosity of each face, and dv, the drop of the
    // tangential velocity across each cell between its two transverse
    // neighbours; for a member of a parallel sweep also the fluxes of the
    // predicted face states without the viscous term (P), the drops of the
    // normal velocity across the faces (w) and the old tangential velocities
    // of the next line (ut). Whole cache lines, so that two members never
    // write one.
    struct alignas(64) LaxWendroffLine {
        using Line = std::array<double, kLwCells>;
        std::array<Line, 4> F{};
        std::array<Line, 4> H{};
        Line un{};
        Line nu{};
        Line dv{};
        std::array<Line, 4> P{};
        Line w{};
        Line ut{};
    };
    // How far a line of a parallel sweep has got, or the next line or column
    // to take; alone in its cache line.
    struct alignas(64) LaxWendroffProgress {
        std::atomic<int> cell{0};
    };
    struct LaxWendroffWork {
        LaxWendroffLine line;  // the one-thread sweeps
        // Contiguous copies of a block of rows for the one-thread x sweep.
        std::array<std::array<std::array<double, kLwCells>, kLwBlock + 2>, 4> rows{};
        // Parallel sweeps, sized outside the sweep: one line buffer per
        // member; the conserved values of the x sweep's rows and the
        // tangential velocities of every line (plane); the lines' progress.
        std::vector<LaxWendroffLine> members;
        std::vector<double> plane;
        std::vector<LaxWendroffProgress> progress;
        LaxWendroffProgress nextLine, nextColumn;
    };
    void LaxWendroffLineStep(double* rho, double* mn, double* mt, double* E, int lo, int hi,
                             double r);
    // The sweep of lines first..last (rows along x, columns along y), cells
    // lo..hi, shared by the team with the same results as the line-by-line
    // sweep.
    void LaxWendroffParallel(bool alongX, int lo, int hi, int first, int last, double r);
    LaxWendroffWork m_lw{};

    // The vacuum solution of a face set up by Riemann.
    RiemannResult Vacuum(const RiemannGas& gas, const RiemannFace& s) const;
    // Writes the report of a Riemann solution that gave up into m_fmt and m_msg.
    void ReportGiveUp(int count, double P, double p1, double rho1, double p2, double rho2, char t1,
                      char t2);

    // Godunov work arrays for one line (a row, or a column in its first 84
    // entries): primitive variables rho, u, v, p of the cells and the four
    // face fluxes.
    std::array<std::array<double, kColumns>, 4> m_godW{};
    std::array<std::array<double, kColumns>, 4> m_godF{};
    std::array<RiemannResult, kColumns> m_godFace{};
    // Riemann's working state of the faces of a line, the sound speeds of its
    // cells and the faces still iterating.
    std::array<RiemannFace, kColumns> m_riemannFace{};
    std::array<double, kColumns> m_riemannC{};
    std::array<int, kColumns> m_riemannActive{};
};

}  // namespace aerostep
