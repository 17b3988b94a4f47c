#pragma once

// The memory the arrays of a grid take, for a check before anything of a run
// is allocated.
#include <cstdint>

namespace aerostep {

// Bytes of the four conserved arrays of the grid Nx x Ny (ghosts and padding
// included): a flow state's, or one copy of it.
std::uint64_t FieldBytes(int Nx, int Ny);

// Bytes a solver object allocates for the grid with a team of `threads`, for
// any scheme: the four arrays, and with more than one thread the ring of
// values that undoes a failed Godunov or Harten sweep (SweepFrame::UndoBytes)
// and the Lax-Wendroff team's lines in flight. The one-thread per-line arrays
// are left out: they are a few lines' worth.
std::uint64_t SolverBytes(int Nx, int Ny, int threads);

}  // namespace aerostep
