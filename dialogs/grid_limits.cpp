/*
 * Turns a grid size into upper bounds, clamps the grid page's values in place against them, and
 * steps int fields without overflow.
 */
#include "dialogs/grid_limits.h"

#include <algorithm>
#include <limits>

namespace aerostep {

GridBounds GridBoundsFor(int Nx, int Ny) {
    GridBounds b;
    // Each side widens on its own: an accepted 300 x 40 gives bounds of 300 x 80.
    if (GridWithinBounds(Nx, Ny)) b.maxNx = std::max(b.maxNx, Nx), b.maxNy = std::max(b.maxNy, Ny);
    return b;
}

void ApplyGridLimits(GridValues& v, const GridBounds& bounds) {
    if (v.Lx <= 0) v.Lx = 0.1;
    if (v.Ly <= 0) v.Ly = 0.1;
    if (v.Nx < 1) v.Nx = 1;
    if (v.Nx > bounds.maxNx) v.Nx = bounds.maxNx;
    if (v.Ny < 1) v.Ny = 1;
    if (v.Ny > bounds.maxNy) v.Ny = bounds.maxNy;
    if (v.Mx < 0) v.Mx = 0;
    // Nx must already be clamped here: with default bounds, Nx 500 and Mx 300 both end at 240.
    if (v.Mx > v.Nx) v.Mx = v.Nx;
    if (v.My < 0) v.My = 0;
    if (v.My > v.Ny) v.My = v.Ny;
    if (v.Lt < 0) v.Lt = 0.1;
    if (v.Nout < 2) v.Nout = 2;
    if (v.CFL < 0) v.CFL = 0.001;
}

int StepInt(int value, int delta) {
    // Summed in the wider type because int overflow would be undefined before the tests below
    // could see it.
    const long long sum = static_cast<long long>(value) + delta;
    if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(sum);
}

}  // namespace aerostep
