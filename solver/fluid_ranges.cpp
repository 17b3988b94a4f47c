#include "solver/fluid_ranges.h"

#include <cmath>
#include <limits>

namespace aerostep {

FluidRanges FluidRangesOf(const FlowState& s) {
    // A cell whose density or pressure is not a finite number is counted, not
    // ranged: the ranges are those of the other cells.
    double rhoMin = std::numeric_limits<double>::infinity(), rhoMax = -rhoMin;
    double pMin = rhoMin, pMax = -rhoMin;
    int cells = 0, nonFinite = 0;
    const double G = s.params.G;
    for (int x = 2; x <= s.XLast; ++x)
        for (int y = 2; y <= s.YLast; ++y) {
            if (x > s.XFront && y <= s.YTop) continue;
            ++cells;
            const CellState c = s.field.At(x, y);
            const double p =
                (G - 1) * (c.energy - (c.rhoU * c.rhoU + c.rhoV * c.rhoV) / (2 * c.rho));
            if (!std::isfinite(c.rho) || !std::isfinite(p)) {
                ++nonFinite;
                continue;
            }
            rhoMin = std::fmin(rhoMin, c.rho);
            rhoMax = std::fmax(rhoMax, c.rho);
            pMin = std::fmin(pMin, p);
            pMax = std::fmax(pMax, p);
        }
    return {rhoMin, rhoMax, pMin, pMax, cells, nonFinite};
}

}  // namespace aerostep
