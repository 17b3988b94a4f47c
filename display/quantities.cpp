#include "display/quantities.h"

#include <cmath>
#include <limits>

namespace aerostep {

const char* QuantitySymbol(int Jg) {
    static constexpr const char* kSymbols[kQuantityCount] = {"R", "P",   "E",  "M", "H",
                                                             "S", "|U|", "Ux", "Uy"};
    return Jg >= 0 && Jg < kQuantityCount ? kSymbols[Jg] : "";
}

void CalcDisplayFields(const FlowState& state, DisplayData& out) {
    const double G = state.params.G;
    const FlowField& f = state.field;
    out.grid = {state.XMax,       state.YMax,      state.XMax - 3,
                state.XFront - 1, state.params.Lx, state.params.Ly};
    const int rows = state.YMax + 1;
    double* R = out.fields[QR].data();
    double* P = out.fields[QP].data();
    double* E = out.fields[QE].data();
    double* M = out.fields[QM].data();
    double* H = out.fields[QH].data();
    double* S = out.fields[QS].data();
    double* U = out.fields[QU].data();
    double* Ux = out.fields[QUx].data();
    double* Uy = out.fields[QUy].data();
    for (int x = 0; x <= state.XMax; ++x) {
        const int base = Idx(x, 0);
        for (int i = base; i < base + rows; ++i) {
            const double rho = f.rho[i];
            const double u = f.rhoU[i] / rho, v = f.rhoV[i] / rho;
            const double q2 = u * u + v * v;
            const double Drho = f.energy[i] / rho;
            const double e = Drho - q2 / 2.0;
            const double p = (G - 1.0) * rho * e;
            const double h = G * Drho - ((G - 1.0) / 2.0) * q2;
            R[i] = rho;
            P[i] = p;
            E[i] = e;
            M[i] = std::sqrt(q2 / ((h - q2 / 2.0) * (G - 1.0)));
            H[i] = h;
            S[i] = p * std::exp(-G * std::log(rho));
            U[i] = std::sqrt(q2);
            Ux[i] = u;
            Uy[i] = v;
        }
    }
}

void CalcRangesAndLevels(DisplayData& d) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const int rows = d.grid.YMax + 1;
    for (int Jg = 0; Jg < kQuantityCount; ++Jg) {
        // Minimum and maximum do not depend on the visiting order: memory order.
        double lo = std::numeric_limits<double>::max(), hi = -lo;
        bool any = false;
        const double* q = d.fields[Jg].data();
        for (int x = 0; x <= d.grid.XMax; ++x) {
            for (int i = Idx(x, 0); i < Idx(x, 0) + rows; ++i) {
                const double v = q[i];
                if (!std::isfinite(v)) continue;
                any = true;
                if (v >= hi) hi = v;
                if (v <= lo) lo = v;
            }
        }
        d.range[Jg] = any ? QuantityRange{lo, hi} : QuantityRange{kNaN, kNaN};
    }
    for (int Jg = 0; Jg < kQuantityCount; ++Jg) {
        const double lo = d.range[Jg].min, hi = d.range[Jg].max;
        const double span = hi - lo;
        for (int k = 0; k < LevelCount; ++k) {
            const double t = static_cast<double>(k) / (LevelCount - 1);
            // A span beyond the double range would turn level 0 into 0 * inf.
            d.levels[k][Jg] = std::isfinite(span) ? lo + t * span : lo * (1.0 - t) + hi * t;
        }
    }
}

}  // namespace aerostep
