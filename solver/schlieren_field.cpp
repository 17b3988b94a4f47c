/*
 * Shades a density array in two passes over the fluid cells: the first finds each gradient and the
 * largest of them, the second turns gradients into shades relative to that largest. Both passes
 * and the choice of difference formula share one fluid test, so they agree on which cells count.
 * Cells that fail it keep the 1 the output is filled with at the start.
 */
#include "solver/schlieren_field.h"

#include <algorithm>
#include <cmath>

namespace aerostep {

namespace {

bool Fluid(const ChannelGrid& g, int x, int y) {
    return x >= 2 && x <= g.Nx + 1 && y >= 2 && y <= g.Ny + 1 && !IsStepCell(g, x, y);
}

// The derivative along one axis at a fluid cell from its two neighbours
// (lo before it, hi after it) at spacing h: central when both are fluid,
// one-sided when one is, zero when neither is.
double Derivative(double lo, double mid, double hi, bool loFluid, bool hiFluid, double h) {
    if (loFluid && hiFluid) return (hi - lo) / (2 * h);
    if (hiFluid) return (hi - mid) / h;
    if (loFluid) return (mid - lo) / h;
    return 0.0;
}

}  // namespace

ChannelGrid ChannelGridOf(const RunSnapshot& s) {
    ChannelGrid g;
    // Interior cells start at index 2, so a last index of 101 means 100 cells.
    g.Nx = s.XLast - 1, g.Ny = s.YLast - 1;
    g.Mx = s.XFront - 1, g.My = s.YTop - 1;
    g.Lx = s.Lx, g.Ly = s.Ly;
    return g;
}

double ValidSchlierenK(double k) {
    // NaN fails both comparisons and so gets the default.
    return k >= kMinSchlierenK && k <= kMaxSchlierenK ? k : kDefaultSchlierenK;
}

double CalcSchlieren(const GridArray& rho, const GridExtent& e, const ChannelGrid& g, double k,
                     SchlierenArray& out) {
    out.assign(rho.size(), 1.0);
    // Two extra cells on each side keep the neighbour reads at x - 1 and x + 1 inside the array.
    const bool held = g.Nx > 0 && g.Ny > 0 && g.Nx + 4 <= e.columns && g.Ny + 4 <= e.rows &&
                      e.rows <= e.stride && rho.size() >= e.Cells();
    if (!held || !(g.Lx > 0) || !(g.Ly > 0)) return 0.0;
    const auto Idx = [&e](int x, int y) { return e.Idx(x, y); };
    k = ValidSchlierenK(k);
    const double dx = g.Lx / g.Nx, dy = g.Ly / g.Ny;
    // |grad rho| into out first, then scaled in place.
    double top = 0.0;
    bool finite = true;
    for (int x = 2; x <= g.Nx + 1; ++x)
        for (int y = 2; y <= g.Ny + 1; ++y) {
            if (!Fluid(g, x, y)) continue;
            const double r = rho[Idx(x, y)];
            const double ddx = Derivative(rho[Idx(x - 1, y)], r, rho[Idx(x + 1, y)],
                                          Fluid(g, x - 1, y), Fluid(g, x + 1, y), dx);
            const double ddy = Derivative(rho[Idx(x, y - 1)], r, rho[Idx(x, y + 1)],
                                          Fluid(g, x, y - 1), Fluid(g, x, y + 1), dy);
            const double grad = std::hypot(ddx, ddy);
            // Tracked apart from the maximum, because std::max(top, grad) keeps top when grad is
            // NaN.
            finite = finite && std::isfinite(grad);
            top = std::max(top, grad);
            out[Idx(x, y)] = grad;
        }
    if (!finite || !(top > 0)) {
        std::fill(out.begin(), out.end(), 1.0);
        return 0.0;
    }
    // With k = 15, a cell at half the largest gradient gets exp(-7.5), about 0.00055.
    for (int x = 2; x <= g.Nx + 1; ++x)
        for (int y = 2; y <= g.Ny + 1; ++y)
            if (Fluid(g, x, y)) out[Idx(x, y)] = std::exp(-k * out[Idx(x, y)] / top);
    return top;
}

}  // namespace aerostep
