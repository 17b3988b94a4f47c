#include "solver/grid_memory.h"

#include "solver/flow_state.h"
#include "solver/sweep_frame.h"

namespace aerostep {

std::uint64_t FieldBytes(int Nx, int Ny) {
    return 4 * sizeof(double) * static_cast<std::uint64_t>(GridExtent::For(Nx, Ny).Cells());
}

std::uint64_t SolverBytes(int Nx, int Ny, int threads) {
    const std::uint64_t field = FieldBytes(Nx, Ny);
    if (threads <= 1) return field;
    // The Lax-Wendroff planes: 13 arrays of every line of each direction.
    const GridExtent e = GridExtent::For(Nx, Ny);
    const auto padded = [](int n) { return static_cast<std::uint64_t>((n + 2 + 7) / 8 * 8); };
    const std::uint64_t planes = 13 * sizeof(double) *
                                 (static_cast<std::uint64_t>(e.rows) * padded(e.columns) +
                                  static_cast<std::uint64_t>(e.columns) * padded(e.rows));
    return field + SweepFrame::UndoBytes(e, threads) + planes;
}

}  // namespace aerostep
