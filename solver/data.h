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
#include "solver/harten_workspace.h"
#include "solver/riemann.h"
#include "solver/solver_control.h"
#include "solver/state_gate.h"

namespace aerostep {

class ProbeSet;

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

// Most threads a solver object takes.
inline constexpr int kMaxThreads = 256;
// A thread count as text: a whole number 1..kMaxThreads, blanks around it
// allowed; anything else, or no text, gives 0 (the default).
int ParseThreads(const char* text);
// The thread count that AEROSTEP_THREADS asks for, 0 when it is absent or invalid.
int ThreadsFromEnvironment();

// Instruction sets the Harten sweeps are built for, all giving the same bits.
enum class SweepIsa { Baseline, Avx2, Avx512 };
// Whether this processor runs `isa`; the widest one it runs.
bool SweepIsaAvailable(SweepIsa isa);
SweepIsa BestSweepIsa();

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
    // As SetThreads, with `spare` threads more that sleep until lent.
    void SetThreads(int threads, int spare);
    // Lets the steps use `count` of the spare threads beside their own (no
    // more than there are): another solver that stands still has lent its
    // cores. From any thread; the next step takes it. Lax-Wendroff's steps
    // keep to their own threads.
    void LendThreads(int count) { m_lent.store(count, std::memory_order_relaxed); }
    // The threads of the steps: read it before Resume, or on the solver thread.
    int Threads() const { return m_team.Size(); }

    // The probes the loop records after every time step and restarts at a
    // reset; null records none. Set it before Resume; it must outlive the
    // solver thread.
    void SetProbes(ProbeSet* probes) { m_probes = probes; }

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
    bool RefreshGhostLayers();

    // Lax-Wendroff sweeps.
    void LW_X(int xLo, int xHi, int yLo, int yHi);
    void LW_Y(int xLo, int xHi, int yLo, int yHi);

    // The thread policy: a team run over `cells` cells of scheme `method`
    // takes one member per kMemberWork nanoseconds of its work on one thread
    // (the cells times the scheme's cost per cell), at least one and at most
    // the team: a smaller share would cost more to hand over than it saves.
    static constexpr double kMemberWork = 25000.0;
    static double CellCost(int method);
    int MembersFor(int method, long cells) const;

    // Exact Riemann solver (riemann.cpp): the state on the face between the
    // left and the right state, with the normal velocities. This overload
    // reads G and the gas constants itself; a sweep reads them once per call
    // and passes them in. On giving up it writes its report into m_fmt and
    // m_msg.
    RiemannResult Riemann(double pL, double rhoL, double uL, double pR, double rhoR, double uR);
    RiemannResult Riemann(const RiemannGas& gas, double pL, double rhoL, double uL, double pR,
                          double rhoR, double uR);
    // The faces i = lo .. hi (0 <= lo, hi < kColumns) of a line, face i
    // between cells i and i + 1 of the primitive arrays, each solved as
    // Riemann solves it, into out[i]. A face that gives up gets count 101 but
    // no report. The faces iterate side by side, which hides the latency of
    // their chains of pow calls. This overload works in the first member's
    // arrays: call it outside a time step, on the thread that owns the object.
    void RiemannFaces(const RiemannGas& gas, int lo, int hi, const double* p, const double* rho,
                      const double* u, RiemannResult* out);
    // G as the parameters hold it now, with the constants of the last reset.
    RiemannGas Gas() const;

    // Godunov sweeps (godunov.cpp).
    bool God_X(int xLo, int xHi, int yLo, int yHi);
    bool God_Y(int xLo, int xHi, int yLo, int yHi);

    // Harten sweeps (harten.cpp); their workspace is harten_workspace.h.
    bool HarX(int xLo, int xHi, int yLo, int yHi);
    bool HarY(int xLo, int xHi, int yLo, int yHi);
    // The instruction set of the Harten sweeps: the widest the processor runs
    // unless set; one it does not run gives the baseline.
    void SetSweepIsa(SweepIsa isa);
    SweepIsa GetSweepIsa() const { return m_sweepIsa; }
    // The Harten workspace of one member of the team, as the last line that
    // member advanced left it.
    const HartenWorkspace& HartenWork(int member = 0) const { return m_work[member]->harten; }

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
    // The lines first..last of a sweep in two blocks, advanced as one sweep
    // of the first block and then one of the second would advance them, but
    // in one run of the team: lines first..split advance the cells
    // lo[0]..hi[0], lines split + 1..last the cells lo[1]..hi[1].
    struct SweepBlocks {
        int first, split, last;
        int lo[2], hi[2];
        int Block(int line) const { return line <= split ? 0 : 1; }
    };
    // The x sweeps of blocks A and B of a time step, and its y sweeps of
    // blocks C and D, each block as SweepX and SweepY advance it.
    bool SweepXBlocks();
    bool SweepYBlocks();
    bool HarXBlocks(const SweepBlocks& b);
    bool HarYBlocks(const SweepBlocks& b);
    // Stops the run after a failure: message, Running = 0, RunEvent reset,
    // Pause shown pressed. The next pass redraws the state as it is.
    void Halt(const std::string& text);
    void SetFailure(const std::string& text) { m_failText = text; }
    // Failure text of ComputeTimeStep for a step that does not advance Time.
    void ReportStalledStep();

    FlowState& m_state;
    SolverControl& m_control;
    FrameLink& m_frame;

    std::string m_failText;
    ProbeSet* m_probes = nullptr;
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
    int m_ownThreads = 1;               // of the team, the ones not lent
    std::atomic<int> m_lent{0};         // spare threads lent, see LendThreads
    double m_memberWork = kMemberWork;  // 0 in the tests: every run on the whole team
    // The solver thread, before a step: the team uses the threads lent.
    void UseLentThreads();

    static constexpr int kLwBlock = 8;  // rows the one-thread x sweep copies at a time
    // Cells of a Lax-Wendroff line array (a row and its two ghost cells) in
    // whole cache lines.
    static constexpr int kLwCells = (kColumns + 2 + 7) / 8 * 8;
    // Lax-Wendroff work arrays of one thread for one line, addressed from -1
    // (stored at +1): fluxes F, predictor states H, the normal velocity of
    // each cell, the viscosity of each face, and dv, the drop of the
    // tangential velocity across each cell between its two transverse
    // neighbours.
    struct alignas(64) LaxWendroffLine {
        using Line = std::array<double, kLwCells>;
        std::array<Line, 4> F{};
        std::array<Line, 4> H{};
        Line un{};
        Line nu{};
        Line dv{};
    };
    // How far the last line of a band of a parallel sweep has got; alone in
    // its cache line.
    struct alignas(64) LaxWendroffProgress {
        std::atomic<int> cell{0};
    };
    struct LaxWendroffWork {
        LaxWendroffLine line;  // the one-thread sweeps
        // Contiguous copies of a block of rows for the one-thread x sweep.
        std::array<std::array<std::array<double, kLwCells>, kLwBlock + 2>, 4> rows{};
        // Parallel sweeps, sized with the team: each member's cell fluxes and
        // predictors of the line in hand; the line arrays of every line of
        // the sweep (plane, see lax_wendroff.cpp); the bands' progress, and
        // the bands finished.
        std::vector<std::unique_ptr<LaxWendroffLine>> members;
        std::vector<double> plane;
        std::vector<LaxWendroffProgress> progress;
        LaxWendroffProgress finished;
    };
    void LaxWendroffLineStep(double* rho, double* mn, double* mt, double* E, int lo, int hi,
                             double r);
    // The sweep of lines first..last (rows along x, columns along y), cells
    // lo..hi, shared by the team with the same results as the line-by-line
    // sweep.
    void LaxWendroffParallel(bool alongX, int lo, int hi, int first, int last, double r,
                             int members);
    // The parallel sweeps' arrays for a team of `threads` (none for one).
    void SizeLaxWendroffWork(int threads);
    LaxWendroffWork m_lw{};

    // The vacuum solution of a face set up by Riemann.
    RiemannResult Vacuum(const RiemannGas& gas, const RiemannFace& s) const;
    // Writes the report of a Riemann solution that gave up into m_fmt and m_msg.
    void ReportGiveUp(int count, double P, double p1, double rho1, double p2, double rho2, char t1,
                      char t2);

    // Rows that the Godunov and Harten x sweeps copy out at a time. A member
    // writes its rows back once a block: the column-major field keeps 8 rows
    // of a column in one cache line, which members writing single rows
    // would pass to and fro.
    static constexpr int kRowBlock = 8;
    // Work arrays of one member of the team for one line of any sweep.
    // Godunov's: primitive variables rho, u, v, p of the cells (a row, or a
    // column in its first 84 entries), the four face fluxes, the face
    // solutions, Riemann's working state of the faces, the sound speeds of
    // the cells and the faces still iterating. Each member's block is
    // allocated on its own, on whole cache lines, when the team is sized.
    struct alignas(64) WorkerScratch {
        HartenWorkspace harten;
        // Contiguous copies of a block of rows of the x sweeps, rows[k][c]:
        // row k of the block, component rho, rhoU, rhoV, E.
        std::array<std::array<std::array<double, kColumns>, 4>, kRowBlock> rows{};
        std::array<std::array<double, kColumns>, 4> godW{};
        std::array<std::array<double, kColumns>, 4> godF{};
        std::array<RiemannResult, kColumns> godFace{};
        std::array<RiemannFace, kColumns> riemannFace{};
        std::array<double, kColumns> riemannC{};
        std::array<int, kColumns> riemannActive{};
        // The time step's scan over the member's columns: the signal speeds
        // of one column, the largest of them, and whether a fluid cell was
        // unsound.
        std::array<double, kRows> speed{};
        double smax = 0.0;
        int unsound = 0;
        // The chunk of lines in hand: odd chunks write rows back from the far end.
        int block = 0;
        // The member's first failure in the sweep at hand: the line (beyond
        // the sweep when none), the face and its value (Newton steps of a
        // Godunov face, O of a Harten face).
        int failLine = 0;
        int failFace = 0;
        int failCount = 0;
        double failO = 0.0;
    };
    std::vector<std::unique_ptr<WorkerScratch>> m_work;
    // The time step's scan of columns xLo..xHi into w.smax and w.unsound.
    void ScanColumns(WorkerScratch& w, int xLo, int xHi, double pFloor) const;
    SweepIsa m_sweepIsa = BestSweepIsa();
    // The values before the sweep at hand of the lines of every chunk but the
    // first, components one after another: rows at y * kColumns + x, columns
    // at Idx(x, y). Empty with one thread.
    std::vector<double> m_undo;
    // Chunks of lines that AdvanceLines hands out, per member and sweep (on
    // average), and the first line of each chunk that was not advanced.
    static constexpr int kChunksPerMember = 2;
    std::array<int, kColumns> m_reached{};

    // Advances the lines lo..hi of a sweep on the team, in chunks of
    // contiguous lines: advance(work, first, last, save)
    // advances lines first..last in order, stops at the first that fails and
    // returns it (last + 1 when none fails), the failure described in the
    // work; with `save` it keeps the values it overwrites in m_undo first, and
    // restore(line) puts them back. Returns the work that describes the first
    // failing line of lo..hi, nullptr when none fails; the lines after it are
    // then as before the sweep, those before it advanced, as one thread would
    // leave them.
    template <class Advance, class Restore>
    const WorkerScratch* AdvanceLines(int lo, int hi, Advance&& advance, Restore&& restore,
                                      int align = 1);
    // Advances rows first..last of an x sweep as advance of AdvanceLines does,
    // a block of rows at a time on contiguous copies: line(work, Q, y)
    // advances cells lo..hi of row y whose components start at Q[c] (element
    // 0), reading `reach` cells beyond them, and returns false when it fails,
    // the row unchanged.
    template <class Line>
    int AdvanceRowBlocks(WorkerScratch& w, int first, int last, bool save, int reach, int lo,
                         int hi, Line&& line);
    // The rows of an x sweep on the team, in tiles: bands of rows that end at
    // whole cache lines of a column (and at the end of the first block), each
    // cut into segments of cells, so that every member has a share of the
    // long rows. A tile reads `reach` cells beyond its segment; where they
    // belong to the next segment they come from m_halo, saved before the run,
    // as the neighbour may have written its cells back already. line(work,
    // Q, y, lo, hi) advances cells lo..hi of the copy Q of row y and returns
    // false when it fails, the copy unchanged. Returns as AdvanceLines; the
    // first failure is the first face of the first failing row.
    template <class Line>
    const WorkerScratch* AdvanceRowTiles(const SweepBlocks& b, int reach, Line&& line);
    struct RowTile {
        int first, last;  // rows
        int lo, hi;       // cells
        int block, segment, reached;
    };
    static constexpr int kTilesPerMember = 4;
    static constexpr int kMaxSegments = 16;
    static constexpr int kMaxReach = 2;
    static constexpr int kMinSegmentCells = 16;
    std::array<RowTile, (kRows / kRowBlock + 3) * kMaxSegments> m_tiles{};
    // The cells beside each cut of a block's rows, as they were before the sweep:
    // per block, cut, component and column, a column of kStride rows.
    std::vector<double> m_halo;
    double* Halo(int block, int cut, int c, int column) {
        return m_halo.data() +
               ((((block * kMaxSegments + cut) * 4 + c) * 2 * kMaxReach) + column) * kStride;
    }
    // Cells lo..hi of rows y .. y + count - 1 of the four components, from the
    // field into the member's row copies, or back.
    void RowsOut(WorkerScratch& w, int y, int count, int lo, int hi) const;
    void RowsIn(const WorkerScratch& w, int y, int count, int lo, int hi);
    // Copies cells lo..hi of row y (alongX) or column x of the field into
    // m_undo, or back.
    void SaveLine(bool alongX, int line, int lo, int hi);
    void RestoreLine(bool alongX, int line, int lo, int hi);
    double* UndoRow(int c, int y) { return m_undo.data() + c * kCells + y * kColumns; }

    // Godunov's sweep along x or y, and its step for one line: cells lo..hi
    // of the contiguous line whose components start at q[c] (element 0).
    // Returns false, with the face and its Newton steps in the work's
    // failure, when a face took 100 steps or more; the line is then unchanged.
    bool GodunovSweep(bool alongX, const SweepBlocks& b);
    template <bool kAlongX>
    bool GodunovLine(WorkerScratch& w, const RiemannGas& gas, double r, double* const q[4], int lo,
                     int hi) const;
    // RiemannFaces on the given work arrays.
    void RiemannFaces(WorkerScratch& w, const RiemannGas& gas, int lo, int hi, const double* p,
                      const double* rho, const double* u, RiemannResult* out) const;
};

}  // namespace aerostep
