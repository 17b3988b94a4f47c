/*
 * Clamps grid page values and steps integers without overflow.
 */
#include "dialogs/grid_limits.h"

#include <limits>

namespace aerostep {

void ApplyGridLimits(GridValues& v) {
    if (v.Lx <= 0) v.Lx = 0.1;
    if (v.Ly <= 0) v.Ly = 0.1;
    if (v.Nx < 1) v.Nx = 1;
    if (v.Nx > kMaxNx) v.Nx = kMaxNx;
    if (v.Ny < 1) v.Ny = 1;
    if (v.Ny > kMaxNy) v.Ny = kMaxNy;
    if (v.Mx < 0) v.Mx = 0;
    // Nx is already clamped here, so Nx = 500 with Mx = 300 ends as 240 and 240.
    if (v.Mx > v.Nx) v.Mx = v.Nx;
    if (v.My < 0) v.My = 0;
    if (v.My > v.Ny) v.My = v.Ny;
    if (v.Lt < 0) v.Lt = 0.1;
    if (v.Nout < 2) v.Nout = 2;
    if (v.CFL < 0) v.CFL = 0.001;
}

int StepInt(int value, int delta) {
    // Summed in a wider type because int overflow is undefined; the largest int plus 1 stays the
    // largest int.
    const long long sum = static_cast<long long>(value) + delta;
    if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(sum);
}

}  // namespace aerostep
