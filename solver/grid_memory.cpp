#include "solver/grid_memory.h"

#include "solver/flow_state.h"
#include "solver/lax_wendroff.h"
#include "solver/sweep_frame.h"

namespace aerostep {

std::uint64_t FieldBytes(int Nx, int Ny) {
    return 4 * sizeof(double) * static_cast<std::uint64_t>(GridExtent::For(Nx, Ny).Cells());
}

std::uint64_t SolverBytes(int Nx, int Ny, int threads) {
    const std::uint64_t field = FieldBytes(Nx, Ny);
    if (threads <= 1) return field;
    // The ring that undoes a failed Godunov or Harten sweep, and the
    // Lax-Wendroff team's lines in flight: a run whose scheme changes holds both.
    const GridExtent e = GridExtent::For(Nx, Ny);
    return field + SweepFrame::UndoBytes(e, threads) + LaxWendroffSweeps::TeamBytes(threads, e);
}

}  // namespace aerostep
