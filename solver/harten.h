#pragma once

// Harten's second-order TVD sweeps.
#include <memory>
#include <vector>

#include "solver/harten_workspace.h"
#include "solver/sweep_frame.h"
#include "solver/sweep_isa.h"

namespace aerostep {

class HartenSweeps {
  public:
    explicit HartenSweeps(const SweepPlace& place);
    HartenSweeps(const HartenSweeps&) = delete;
    HartenSweeps& operator=(const HartenSweeps&) = delete;

    // Work arrays for `members` members of the team, for lines of up to
    // `lineCells` cells.
    void Size(int members, int lineCells);

    // The sweep along x (rows) or y (columns) of the blocks b, r the time
    // step over the cell size. Returns false, with the failure text set, at a
    // face whose averaged state has no real sound speed: the lines before the
    // first such line advanced, it and those after unchanged. With `start`
    // the team run does its part too (see SweepStart): r is read once Settle
    // has set it, and a failed Settle returns false with its own text.
    bool SweepX(const SweepBlocks& b, const double& r, SweepStart* start = nullptr);
    bool SweepY(const SweepBlocks& b, double r, SweepStart* start = nullptr);

    // The instruction set of the sweeps: the widest the processor runs unless
    // set; one it does not run gives the baseline.
    void SetIsa(SweepIsa isa);
    SweepIsa Isa() const { return m_isa; }
    // The workspace of one member, as the last line that member advanced left
    // it (a line longer than 256 cells is advanced in pieces, each at its own
    // indices from 0: the last piece's values).
    const HartenWorkspace& Work(int member) const { return *m_work[static_cast<size_t>(member)]; }

  private:
    SweepPlace m_place;
    SweepIsa m_isa = BestSweepIsa();
    std::vector<std::unique_ptr<HartenWorkspace>> m_work;
    // The cells of a block of long rows as they were before its segments
    // were advanced on one thread, as whole cache lines of the field.
    std::vector<double> m_kept;
};

}  // namespace aerostep
