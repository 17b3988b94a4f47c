#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/worker_team.h"
#include "solver/flow_state.h"
#include "solver/frame_link.h"
#include "solver/godunov.h"
#include "solver/harten.h"
#include "solver/lax_wendroff.h"
#include "solver/riemann.h"
#include "solver/solver_control.h"
#include "solver/state_gate.h"
#include "solver/team_pace.h"

namespace aerostep {

class ProbeSet;
class RunHistory;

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
// Index of the first output instant Lt*k/Nout, k >= 1, that lies after
// `time`: where the instants of a new Lt or Nout go on from. Without a
// schedule (Lt or Nout not positive) it stays `current`.
int FirstOutIndexAfter(double Lt, int Nout, double time, int current);

// Most threads a solver object takes.
inline constexpr int kMaxThreads = 256;
// A thread count as text: a whole number 1..kMaxThreads, blanks around it
// allowed; anything else, or no text, gives 0 (the default).
int ParseThreads(const char* text);
// The thread count that AEROSTEP_THREADS asks for, 0 when it is absent or invalid.
int ThreadsFromEnvironment();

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

    // Runs f() on the calling thread, which is not the solver thread, while
    // the solver thread keeps off the state and m_dt: between two time steps
    // of a running solver, at once when it waits or does not run. Returns f's
    // result. For a consistent copy of a running computation.
    template <class F>
    decltype(auto) HoldState(F&& f) {
        return m_gate.Hold(std::forward<F>(f));
    }
    // Once the solver thread keeps off the state, runs load(), which either
    // replaces the state and m_dt and returns true, or changes nothing and
    // returns false. A loaded state pauses the run and supersedes a Reset
    // asked before it; the solver takes no step from it until Start (or a
    // command that needs one more step). A failed load leaves the run as it was.
    template <class F>
    bool LoadPaused(F&& load) {
        return m_gate.Hold([&] {
            if (!load()) return false;
            m_stateReplaced = true;
            m_restartProbes = true;
            m_control.ResetRequest = 0;
            m_control.PauseUnlessRequested();
            return true;
        });
    }

    // Threads that share the work of a time step: 1 computes on the solver
    // thread alone; 0 or less means the machine's hardware threads. Set it
    // before Resume, or from the solver thread between steps. The default
    // never exceeds the lines of the longest sweep, and no count exceeds kMaxThreads.
    void SetThreads(int threads);
    // The threads of the steps: read it before Resume, or on the solver thread.
    int Threads() const { return m_team.Size(); }

    // The probes the loop records after every time step and restarts at a
    // reset; null records none. Set it before Resume; it must outlive the
    // solver thread.
    void SetProbes(ProbeSet* probes) { m_probes = probes; }
    // The run's history the loop records after every time step, started
    // here from the state as it is and restarted with the probes; null
    // records none. As SetProbes.
    void SetHistory(RunHistory* history);

    // The body of the solver thread: one pass after another until Shutdown.
    void SolverLoop();
    // One pass of the loop: hand-over of the state, reset, refresh, redraw,
    // wait, one time step, notification, output instant, end of run.
    void Pass();
    // Steps 5 to 14 of a pass (from Jt += 1 to Time += m_dt). Returns false
    // when a failure halted the step; the rest of it is then abandoned.
    bool TimeStep();
    // Sets m_dt, m_dtdx and m_dtdy from the Courant condition. Returns false,
    // with the failure text set, when a fluid interior cell is unsound (see
    // ReportUnsoundCell), or when the step would not advance Time.
    bool ComputeTimeStep();

    // Boundary fills.
    void FillInflow();
    bool Free_X();  // false: flow enters through the outlet
    void HartenOutletReset();
    void ReflectStepFront();
    void ReflectCeiling();
    void ReflectFloor();
    void ReflectStepTop();
    // The ghost cells that ReflectCeiling, ReflectFloor and ReflectStepTop
    // fill in columns first..last, column by column.
    void ReflectColumns(int first, int last);
    bool RefreshGhostLayers();

    // Lax-Wendroff sweeps (LaxWendroffSweeps), on the members the thread
    // policy gives their cells.
    // Every sweep first fits the work arrays to the grid (a compare when
    // nothing changed), so that one called outside a time step after a reset
    // has arrays that hold its lines.
    void LW_X(int xLo, int xHi, int yLo, int yHi) {
        FitWorkToGrid(true);
        m_lw.SweepX(xLo, xHi, yLo, yHi, m_dtdx, MembersFor(LaxWendroff, Cells(xLo, xHi, yLo, yHi)));
    }
    void LW_Y(int xLo, int xHi, int yLo, int yHi) {
        FitWorkToGrid(true);
        m_lw.SweepY(xLo, xHi, yLo, yHi, m_dtdy, MembersFor(LaxWendroff, Cells(xLo, xHi, yLo, yHi)));
    }

    // The thread policy: a team run over `cells` cells of scheme `method`
    // takes one member per kMemberWork nanoseconds of its work on one thread
    // (the cells times the scheme's cost per cell), at least one and at most
    // the team: a smaller share would cost more to hand over than it saves.
    static constexpr double kMemberWork = 25000.0;
    static double CellCost(int method);
    int MembersFor(int method, long cells) const;
    // The members of the history's sums after a step, within the step's:
    // one per kMemberWork nanoseconds of their work (kHistoryCellCost per
    // fluid cell), but at least kHistoryMembers. The sums take little
    // arithmetic; what costs is fetching from the step's members' caches the
    // lines they have just written. A few members do that side by side,
    // while every further one adds a hand-over, and the row waits for the
    // slowest (bench/history_bench).
    static constexpr double kHistoryCellCost = 0.45;
    static constexpr int kHistoryMembers = 4;
    int HistoryMembers(long cells) const;
    static long Cells(int xLo, int xHi, int yLo, int yHi) {
        return xLo <= xHi && yLo <= yHi ? static_cast<long>(xHi - xLo + 1) * (yHi - yLo + 1) : 0;
    }

    // Exact Riemann solver (GodunovSweeps::Riemann): the state on the face
    // between the left and the right state, with the normal velocities. This
    // overload reads G and the gas constants itself; a sweep reads them once
    // per call and passes them in. On giving up it writes its report into
    // m_fmt and m_msg.
    RiemannResult Riemann(double pL, double rhoL, double uL, double pR, double rhoR, double uR) {
        return m_godunov.Riemann(Gas(), pL, rhoL, uL, pR, rhoR, uR);
    }
    RiemannResult Riemann(const RiemannGas& gas, double pL, double rhoL, double uL, double pR,
                          double rhoR, double uR) {
        return m_godunov.Riemann(gas, pL, rhoL, uL, pR, rhoR, uR);
    }
    // GodunovSweeps::RiemannFaces in the first member's arrays: call it
    // outside a time step, on the thread that owns the object.
    void RiemannFaces(const RiemannGas& gas, int lo, int hi, const double* p, const double* rho,
                      const double* u, RiemannResult* out) {
        m_godunov.RiemannFaces(0, gas, lo, hi, p, rho, u, out);
    }
    // G as the parameters hold it now, with the constants of the last reset.
    RiemannGas Gas() const;

    // Godunov sweeps (GodunovSweeps) of the closed ranges of cells.
    bool God_X(int xLo, int xHi, int yLo, int yHi) {
        FitWorkToGrid(false);
        return m_godunov.Sweep(true, {yLo, yHi, yHi, {xLo, xLo}, {xHi, xHi}}, m_dtdx);
    }
    bool God_Y(int xLo, int xHi, int yLo, int yHi) {
        FitWorkToGrid(false);
        return m_godunov.Sweep(false, {xLo, xHi, xHi, {yLo, yLo}, {yHi, yHi}}, m_dtdy);
    }

    // Harten sweeps (HartenSweeps).
    bool HarX(int xLo, int xHi, int yLo, int yHi) {
        FitWorkToGrid(false);
        return m_harten.SweepX({yLo, yHi, yHi, {xLo, xLo}, {xHi, xHi}}, m_dtdx);
    }
    bool HarY(int xLo, int xHi, int yLo, int yHi) {
        FitWorkToGrid(false);
        return m_harten.SweepY({xLo, xHi, xHi, {yLo, yLo}, {yHi, yHi}}, m_dtdy);
    }
    // The instruction set of the Harten and Lax-Wendroff sweeps (sweep_isa.h).
    void SetSweepIsa(SweepIsa isa) {
        m_harten.SetIsa(isa);
        m_lw.SetIsa(isa);
    }
    SweepIsa GetSweepIsa() const { return m_harten.Isa(); }
    // The Harten workspace of one member of the team, as the last line that
    // member advanced left it.
    const HartenWorkspace& HartenWork(int member = 0) const { return m_harten.Work(member); }

    // Sets the failure text for the first fluid interior cell, columns outer,
    // whose state `method` cannot go on from: a density that is not a finite
    // positive number, or a pressure that is not a finite number (positive,
    // too, for Godunov and Harten). False when there is none.
    bool ReportUnsoundCell(int method);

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
    // The x sweeps of blocks A and B of a time step, and its y sweeps of
    // blocks C and D, of scheme `method`, each block as SweepX and SweepY
    // advance it.
    bool SweepXBlocks(int method, SweepStart* start = nullptr);
    bool SweepYBlocks(int method, SweepStart* start = nullptr);
    // A Godunov or Harten step on more than one member: the scan, the time
    // step and the fills before the x sweeps run with them, and the walls'
    // fills with the y sweeps (StepStart), so the step hands over twice.
    bool TeamTimeStep(int method);
    // TimeStep on the members m_stepMembers of the scheme `method` read once.
    bool TimeStepOn(int method);
    struct StepStart;
    // Stops the run after a failure: message, Running = 0, RunEvent reset,
    // Pause shown pressed. The next pass redraws the state as it is.
    void Halt(const std::string& text);
    void SetFailure(const std::string& text) { m_failText = text; }
    // Failure text of ComputeTimeStep for a step that does not advance Time.
    void ReportStalledStep();
    // Failure text for a run whose step counter has reached kMaxJt.
    void ReportStepCountLimit();

    FlowState& m_state;
    SolverControl& m_control;
    FrameLink& m_frame;

    std::string m_failText;
    ProbeSet* m_probes = nullptr;
    RunHistory* m_history = nullptr;
    friend struct DataTestAccess;  // tests: every run on the whole team
    StateGate m_gate;              // the state between the solver thread and HoldState
    // LoadPaused replaced the state since the pass began; written and read
    // only by the thread the gate lets in.
    bool m_stateReplaced = false;
    // The probes' histories belong to the state a load replaced: the solver
    // thread restarts them at its next pass. Guarded as m_stateReplaced.
    bool m_restartProbes = false;
    std::thread m_thread;
    WorkerTeam m_team;                  // used inside a time step only, by the solver thread
    double m_memberWork = kMemberWork;  // 0 in the tests: every run on the whole team
    // Lax-Wendroff's wavefront waits member on member, so more members can
    // make a step slower and a member that lost its core stalls the others:
    // its steps take the members TeamPace finds fastest, the policy's or one
    // of its halvings.
    TeamPace m_pace;
    int m_stepMembers = 1;  // members of the step under way, or of the last
    // Sizes every work array for the team and the state's grid: with
    // `lwTeam` Lax-Wendroff's team arrays, otherwise those of the Godunov and
    // Harten team path; FitWorkToGrid does so when the grid or the scheme's
    // side is not the one they were sized for. Outside a step, on the thread
    // that owns the state.
    void SizeWork(bool lwTeam);
    void FitWorkToGrid(bool lwTeam);
    bool UsesLaxWendroff() const { return m_state.params.method == LaxWendroff; }
    GridExtent m_workExtent;  // the grid of the work arrays
    bool m_lwTeam = false;    // sized for Lax-Wendroff's team, not the frame's

    // The time step's scan: each member's signal speeds of one column, and
    // for each part of the columns the largest speed and whether a fluid
    // cell was unsound. Within a team run the columns go out in
    // kScanPartsPerMember parts per member, so that the end of the scan is even.
    static constexpr int kScanPartsPerMember = 3;
    static_assert(kScanPartsPerMember <= SweepStart::kMostSharesPerMember);
    struct alignas(64) ScanWork {
        std::vector<double> speed;  // a column's cells
    };
    struct alignas(64) ScanPart {
        double smax = 0.0;
        int unsound = 0;
    };
    std::vector<std::unique_ptr<ScanWork>> m_scan;
    std::vector<ScanPart> m_scanParts;
    // The scan of columns xLo..xHi into `part`, on the speeds of w.
    void ScanColumns(ScanWork& w, ScanPart& part, int xLo, int xHi, double pFloor) const;
    // Part `part` of `parts` of the scan for `method`, on member `member`.
    void ScanShare(int member, int part, WorkerTeam::Range columns, int method);
    // ComputeTimeStep from the scan in `parts` parts.
    bool TimeStepFromScan(int parts, int method);

    // The sweeps of the three schemes, each with its own work arrays, and
    // the frame that shares the Godunov and Harten lines among the team.
    SweepFrame m_lines{m_state.field, m_team};
    GodunovSweeps m_godunov{SweepPlace{m_state, m_team, m_lines, m_fmt, m_msg, m_failText}};
    HartenSweeps m_harten{SweepPlace{m_state, m_team, m_lines, m_fmt, m_msg, m_failText}};
    LaxWendroffSweeps m_lw{m_state, m_team};
};

}  // namespace aerostep
