#include "display/quantities.h"

#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <limits>

#include "platform/cpu_state.h"

namespace aerostep {

const char* QuantitySymbol(int Jg) {
    static constexpr const char* kSymbols[kQuantityCount] = {"R", "P",   "E",  "M", "H",
                                                             "S", "|U|", "Ux", "Uy"};
    return Jg >= 0 && Jg < kQuantityCount ? kSymbols[Jg] : "";
}

namespace {

// One column of n cells. The display arrays never overlap the flow arrays,
// which lets the compiler vectorise everything but S.
void ColumnQuantities(int n, double G, const double* __restrict fRho,
                      const double* __restrict fRhoU, const double* __restrict fRhoV,
                      const double* __restrict fEnergy, double* __restrict R, double* __restrict P,
                      double* __restrict E, double* __restrict M, double* __restrict H,
                      double* __restrict S, double* __restrict U, double* __restrict Ux,
                      double* __restrict Uy) {
    for (int i = 0; i < n; ++i) {
        const double rho = fRho[i];
        const double u = fRhoU[i] / rho, v = fRhoV[i] / rho;
        const double q2 = u * u + v * v;
        const double Drho = fEnergy[i] / rho;  // total energy per unit mass
        const double e = Drho - q2 / 2.0;
        const double p = (G - 1.0) * rho * e;
        const double h = G * Drho - ((G - 1.0) / 2.0) * q2;
        R[i] = rho;
        P[i] = p;
        E[i] = e;
        M[i] = std::sqrt(q2 / ((h - q2 / 2.0) * (G - 1.0)));
        H[i] = h;
        U[i] = std::sqrt(q2);
        Ux[i] = u;
        Uy[i] = v;
    }
    // S = p / rho^G through the logarithm and the exponential.
    for (int i = 0; i < n; ++i) S[i] = P[i] * std::exp(-G * std::log(R[i]));
}

}  // namespace

void CalcDisplayFields(const FlowState& state, DisplayData& out) {
    ClearUpperVectorState();
    const double G = state.params.G;
    const FlowField& f = state.field;
    out.grid = {state.XMax,       state.YMax,      state.XMax - 3,
                state.XFront - 1, state.params.Lx, state.params.Ly};
    DisplayFields& q = out.fields;
    for (int x = 0; x <= state.XMax; ++x) {
        const int i = Idx(x, 0);
        ColumnQuantities(state.YMax + 1, G, &f.rho[i], &f.rhoU[i], &f.rhoV[i], &f.energy[i],
                         &q[QR][i], &q[QP][i], &q[QE][i], &q[QM][i], &q[QH][i], &q[QS][i],
                         &q[QU][i], &q[QUx][i], &q[QUy][i]);
    }
}

namespace {

struct ScanResult {
    double lo, hi;
    bool any;
};

// Minimum and maximum of the finite values of columns 0..XMax, rows 0..rows-1,
// visited in any order (they do not depend on it).
ScanResult ScanFiniteExact(const double* q, int XMax, int rows) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (int x = 0; x <= XMax; ++x) {
        for (int y = 0; y < rows; ++y) {
            const double v = q[Idx(x, y)];
            if (!std::isfinite(v)) continue;
            if (v >= hi) hi = v;
            if (v <= lo) lo = v;
        }
    }
    return {lo, hi, lo <= hi};
}

// The same, fast: min and max that pass over nan (minpd and maxpd return
// their second operand, the accumulator, when the first is nan), two values
// at a time with four chains in flight. An infinity reaching lo or hi sends
// the quantity through the exact scan.
ScanResult ScanFinite(const double* q, int XMax, int rows) {
#if defined(__SSE2__)
    constexpr double inf = std::numeric_limits<double>::infinity();
    __m128d lo0 = _mm_set1_pd(inf), lo1 = lo0, lo2 = lo0, lo3 = lo0;
    __m128d hi0 = _mm_set1_pd(-inf), hi1 = hi0, hi2 = hi0, hi3 = hi0;
    const int pairs = rows / 2, quads = rows / 8;
    for (int x = 0; x <= XMax; ++x) {
        const double* col = q + Idx(x, 0);
        int k = 0;
        for (; k < quads; ++k) {
            const double* at = col + 8 * k;
            const __m128d a = _mm_loadu_pd(at), b = _mm_loadu_pd(at + 2);
            const __m128d c = _mm_loadu_pd(at + 4), d = _mm_loadu_pd(at + 6);
            lo0 = _mm_min_pd(a, lo0), hi0 = _mm_max_pd(a, hi0);
            lo1 = _mm_min_pd(b, lo1), hi1 = _mm_max_pd(b, hi1);
            lo2 = _mm_min_pd(c, lo2), hi2 = _mm_max_pd(c, hi2);
            lo3 = _mm_min_pd(d, lo3), hi3 = _mm_max_pd(d, hi3);
        }
        for (k *= 4; k < pairs; ++k) {
            const __m128d a = _mm_loadu_pd(col + 2 * k);
            lo0 = _mm_min_pd(a, lo0), hi0 = _mm_max_pd(a, hi0);
        }
        if (rows % 2) {
            const __m128d a = _mm_set1_pd(col[rows - 1]);
            lo0 = _mm_min_pd(a, lo0), hi0 = _mm_max_pd(a, hi0);
        }
    }
    double l[2], h[2];
    _mm_storeu_pd(l, _mm_min_pd(_mm_min_pd(lo0, lo1), _mm_min_pd(lo2, lo3)));
    _mm_storeu_pd(h, _mm_max_pd(_mm_max_pd(hi0, hi1), _mm_max_pd(hi2, hi3)));
    const double lo = l[0] < l[1] ? l[0] : l[1], hi = h[0] > h[1] ? h[0] : h[1];
    if (lo != -inf && hi != inf) return {lo, hi, lo <= hi};
#endif
    return ScanFiniteExact(q, XMax, rows);
}

}  // namespace

void CalcRangesAndLevels(DisplayData& d) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const int rows = d.grid.YMax + 1;
    for (int Jg = 0; Jg < kQuantityCount; ++Jg) {
        const ScanResult r = ScanFinite(d.fields[Jg].data(), d.grid.XMax, rows);
        d.range[Jg] = r.any ? QuantityRange{r.lo, r.hi} : QuantityRange{kNaN, kNaN};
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
