#pragma once

// Two-step Lax-Wendroff sweeps with an artificial viscosity.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/worker_team.h"
#include "solver/flow_state.h"
#include "solver/sweep_isa.h"

namespace aerostep {

class LaxWendroffSweeps {
  public:
    LaxWendroffSweeps(FlowState& state, WorkerTeam& team) : m_state(state), m_team(team) {
        Size(1, state.field.extent);
    }
    LaxWendroffSweeps(const LaxWendroffSweeps&) = delete;
    LaxWendroffSweeps& operator=(const LaxWendroffSweeps&) = delete;

    // Work arrays for a team of `members` (those of the parallel sweeps: none
    // for one) on the grid of `extent`.
    void Size(int members, const GridExtent& extent);
    // Bytes of the work arrays Size(members, extent) adds to those of one
    // thread: a few lines per member.
    static std::uint64_t TeamBytes(int members, const GridExtent& extent);

    // The sweep along x of rows yLo..yHi, cells xLo..xHi, and along y of
    // columns xLo..xHi, cells yLo..yHi; r is the time step over the cell size.
    // The lines are advanced in order, in place; up to `members` members of
    // the team share them (as many as the wavefront keeps busy).
    void SweepX(int xLo, int xHi, int yLo, int yHi, double r, int members);
    void SweepY(int xLo, int xHi, int yLo, int yHi, double r, int members);

    // The instruction set of the sweeps' loops: the widest the processor runs
    // unless set; one it does not run gives the baseline.
    void SetIsa(SweepIsa isa);
    SweepIsa Isa() const { return m_isa; }

  private:
    static constexpr int kLwBlock = 8;    // rows the one-thread x sweep copies at a time
    static constexpr int kLwStrip = 256;  // cells of a row it advances at a time
    // Work arrays of one thread for one line, addressed from -1
    // (stored at +1): fluxes F, predictor states H, the normal velocity of
    // each cell, the viscosity of each face, and dv, the drop of the
    // tangential velocity across each cell between its two transverse
    // neighbours.
    struct alignas(64) LineArrays {
        using Line = std::vector<double>;
        std::array<Line, 4> F;
        std::array<Line, 4> H;
        Line un;
        Line nu;
        Line dv;
        // A team member's: the viscosity and dv of each line of its band in
        // hand, line after line.
        Line band;
        // Every array but band for `cells` cells.
        void Size(int cells);
    };
    // How far the last line of a band of a parallel sweep has got; alone in
    // its cache line.
    struct alignas(64) Progress {
        std::atomic<int> cell{0};
    };
    // Advances cells from..to of one contiguous line of cells lo..hi, in
    // pieces from lo on (LineStepKernel); it reads up to to + 1 and m_line.dv.
    void LineStep(double* rho, double* mn, double* mt, double* E, int lo, int from, int to,
                  double r);
    // The sweep of lines first..last (rows along x, columns along y), cells
    // lo..hi, shared by `members` members of the team with the same results
    // as the line-by-line sweep.
    void Parallel(bool alongX, int lo, int hi, int first, int last, double r, int members);

    FlowState& m_state;
    WorkerTeam& m_team;
    SweepIsa m_isa = BestSweepIsa();
    // The ring of a parallel sweep holds slots, each a band's lines from
    // their preparation until the band is done: at least kLwSlotsPerMember
    // per member, so that a member can prepare the band after the one in
    // hand, and more, up to every band's, within kLwRingBytes.
    static constexpr int kLwSlotsPerMember = 2;
    static constexpr std::size_t kLwRingBytes = std::size_t{16} << 20;
    static int RingSlots(int members, const GridExtent& extent);
    static std::size_t RingDoubles(int members, const GridExtent& extent);
    // Cells of a line array (the longest line and the two cells beyond it)
    // in whole cache lines, and the line lengths of the x and y sweeps' line
    // arrays in a slot, all for the grid the arrays are sized for.
    int m_lineCells = 0;
    int m_strideX = 0, m_strideY = 0;
    GridExtent m_extent;
    LineArrays m_line;  // the one-thread sweeps
    // Contiguous copies of a block of rows for the one-thread x sweep: row r
    // of component k at (k * (kLwBlock + 2) + r) * m_lineCells.
    std::vector<double> m_rows;
    // What the next piece of each row of the one-thread x sweep reads of the
    // piece before: the fluxes at its last face and its next cell, that
    // cell's normal velocity and drop dv.
    struct Carry {
        double face[4], cell[4], un, dv;
    };
    std::vector<Carry> m_carry;
    // Parallel sweeps, sized with the team: each member's cell fluxes and
    // predictors of the line in hand; the ring of the bands' line arrays (see
    // Parallel) and its m_slots slots; the bands' progress.
    std::vector<std::unique_ptr<LineArrays>> m_members;
    std::vector<double> m_ring;
    int m_slots = 0;
    std::vector<Progress> m_progress;
    std::vector<int> m_bandSlots;  // each band's slot in the sweep under way
};

}  // namespace aerostep
