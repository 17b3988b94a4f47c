#pragma once

// A numerical schlieren of the density: S = exp(-k |grad rho| / max |grad rho|)
// on every fluid cell, 1 where the density is uniform and darker the steeper
// it changes, the steepest cell at exp(-k). The gradient takes central
// differences between two fluid neighbours and a one-sided difference where
// a neighbour is a wall's ghost or one of the step's cells; the step's cells
// take no part, neither in the differences nor in the maximum.
#include "solver/flow_state.h"
#include "solver/grid_geometry.h"
#include "solver/run_snapshot.h"

namespace aerostep {

// The default contrast k, and the range a setting of it must lie in.
inline constexpr double kDefaultSchlierenK = 15.0;
inline constexpr double kMinSchlierenK = 0.1;
inline constexpr double kMaxSchlierenK = 1000.0;

// k itself when it is a number in [kMinSchlierenK, kMaxSchlierenK], else the default.
double ValidSchlierenK(double k);

using SchlierenArray = GridArray;

// The schlieren of `rho` (element (x, y) at e.Idx(x, y)) on the grid `g`,
// `out` sized as `rho`:
// fluid cells x = 2 .. Nx + 1, y = 2 .. Ny + 1 outside the step get S; every
// other element of `out` (ghosts, the step's cells, and the whole array when
// the density is uniform or a gradient is not finite, or when the arrays do
// not hold the grid) gets 1. k is taken
// through ValidSchlierenK. Returns max |grad rho| over the fluid cells (0
// when there is none, or when it is not finite).
double CalcSchlieren(const GridArray& rho, const GridExtent& e, const ChannelGrid& g, double k,
                     SchlierenArray& out);

// The grid of a snapshot's last reset, as its cell counts give it.
ChannelGrid ChannelGridOf(const RunSnapshot& snapshot);

}  // namespace aerostep
