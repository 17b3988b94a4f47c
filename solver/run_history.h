#pragma once

// The run's history: after every time step the solver thread appends one row
// (the step's number, the process time after it, its dt, the change of the
// density per unit time over the fluid cells, and the mass and total energy
// in the channel) to a ring of the last steps.
//
// Threads. As the probes' rings (probes.h): the solver thread alone records
// and restarts, takes no lock and never waits; any other thread reads a copy
// with plain atomic loads and drops the rows the solver may have overwritten
// meanwhile. The ring and the density of the last step are allocated by the
// constructor, never during a step.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "solver/flow_state.h"
#include "solver/sweep_isa.h"

namespace aerostep {

class WorkerTeam;

// Steps the history holds by default.
inline constexpr int kRunHistory = 100000;

// One step. Over the fluid cells (the interior outside the step), with
// rho' the density after the step, rho before it and N the number of cells:
//   residualL1  = sum |rho' - rho| / (N dt), the mean change per unit time
//   residualMax = max |rho' - rho| / dt
//   mass        = sum rho' Dx Dy
//   energy      = sum E' Dx Dy (the total energy per volume, integrated)
struct HistoryRow {
    int Jt = 0;
    double Time = 0.0;
    double dt = 0.0;
    double residualL1 = 0.0;
    double residualMax = 0.0;
    double mass = 0.0;
    double energy = 0.0;
};

// A reader's copy, brought up to date by RunHistory::Read.
struct HistoryCopy {
    std::vector<HistoryRow> rows;  // oldest first, at most the capacity
    std::uint64_t epoch = 0;       // the restart it belongs to (0: none yet)
    std::uint64_t next = 0;        // rows recorded since the history began when taken
};

class RunHistory {
  public:
    // `capacity`: steps kept, 1 or more; `isa`: the instruction set of the
    // sums, one the processor runs (the rows are the same bits with any).
    explicit RunHistory(int capacity = kRunHistory, SweepIsa isa = BestSweepIsa());
    RunHistory(const RunHistory&) = delete;
    RunHistory& operator=(const RunHistory&) = delete;
    ~RunHistory();

    int Capacity() const { return m_capacity; }

    // The solver thread (or, before it runs, its owner): empties the history
    // and keeps the density of `state` as the start of the next step. The
    // rows that follow are taken over the fluid cells of this state's grid.
    void Restart(const FlowState& state);
    // The solver thread, after a time step of length dt: appends its row and
    // keeps the new density, in one vectorised pass over the fluid cells.
    // With `team` (the solver's own), `members` of it share the pass: the
    // step's members, each reading columns its caches are likely to hold.
    // The row is the same bits with any team or none.
    void Record(const FlowState& state, double dt, WorkerTeam* team = nullptr, int members = 1);
    // The fluid cells the rows are taken over (the grid at the last restart).
    long long Cells() const { return m_cells; }

    // Any thread: brings `h` up to date, appending the new rows when it holds
    // an earlier part of the current history, otherwise replacing it by every
    // row held.
    void Read(HistoryCopy& h) const;

    // A column's fluid cells: the index of the first, and how many.
    struct CellRun {
        int first = 0;
        int cells = 0;
        int previous = 0;  // where its cells' previous density begins
    };
    // The partial sums of a few runs (run_history.cpp).
    struct ChunkSums;

  private:
    struct Ring;
    const int m_capacity;
    std::unique_ptr<Ring> m_ring;
    // Solver thread only: the runs of fluid cells of the grid at the last
    // restart, their number and cell count, and rho before the step, the
    // runs' cells one after another.
    std::unique_ptr<CellRun[]> m_runs;
    int m_runCount = 0;
    long long m_cells = 0;
    std::unique_ptr<double[]> m_previous;
    std::unique_ptr<ChunkSums[]> m_chunkSums;
    const SweepIsa m_isa;
    // The grid of the runs, and the columns and cells the arrays hold.
    GridExtent m_extent;
    int m_columnCapacity = 0;
    std::size_t m_cellCapacity = 0;
    // Arrays for a grid of extent e, reallocated only when it is larger.
    void SizeFor(const GridExtent& e);
};

}  // namespace aerostep
