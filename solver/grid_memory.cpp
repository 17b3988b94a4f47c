#include "solver/grid_memory.h"

#include <algorithm>

#include "solver/flow_state.h"
#include "solver/lax_wendroff.h"

namespace aerostep {

std::uint64_t FieldBytes(int Nx, int Ny) {
    return 4 * sizeof(double) * static_cast<std::uint64_t>(GridExtent::For(Nx, Ny).Cells());
}

std::uint64_t SolverBytes(int Nx, int Ny, int threads) {
    const std::uint64_t field = FieldBytes(Nx, Ny);
    if (threads <= 1) return field;
    // A team keeps a copy of the field to undo a failed Godunov or Harten
    // sweep, or the lines in flight of the Lax-Wendroff sweeps.
    return field + std::max(field, LaxWendroffSweeps::TeamBytes(threads, GridExtent::For(Nx, Ny)));
}

}  // namespace aerostep
