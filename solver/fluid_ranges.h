#pragma once

#include "solver/flow_state.h"

namespace aerostep {

// The density and pressure ranges of the interior fluid cells (the step's
// cells excluded) and the count of those whose density or pressure is not
// finite, which the ranges leave out (min > max when every cell is such).
struct FluidRanges {
    double rhoMin, rhoMax, pMin, pMax;
    int cells = 0, nonFinite = 0;
};
FluidRanges FluidRangesOf(const FlowState& state);

}  // namespace aerostep
