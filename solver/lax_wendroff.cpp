// Two-step (Richtmyer) Lax-Wendroff sweeps with an artificial viscosity that
// acts only where the flow is compressed.
//
// Each line: exact Euler fluxes of the cells, a predictor state at every face
// at the half step, the fluxes of those face states plus the viscosity, and a
// conservative corrector. Lines are advanced in place one after another, so
// the viscosity of a line reads the previous line already advanced and the
// next one not yet; within a line every flux comes from the values before the
// line's own update.
//
// Both sweeps share one line step written for the momentum normal to the
// faces (mn) and the one along them (mt). The x sweep copies its rows into
// contiguous lines first, so that the line step vectorises in both directions.
#include <algorithm>

#include "solver/data.h"

namespace aerostep {

// Advances cells lo..hi of one contiguous line; it reads lo - 1 .. hi + 1 and
// m_lw.dt, the drop of the tangential velocity across each cell between its
// two transverse neighbours.
void Data::LaxWendroffLineStep(double* __restrict rho, double* __restrict mn, double* __restrict mt,
                               double* __restrict E, int lo, int hi, double r) {
    const double G = m_state.params.G;
    const double nuCoef = m_state.params.ViscosityCoef;
    const double Gm1 = m_state.gc.Gm1, Gm1Half = m_state.gc.Gm1Half;
    const double T = m_state.gc.ThreeMinusGHalf;
    // Components in the order rho, normal momentum, tangential momentum, E.
    double* __restrict F0 = m_lw.F[0].data() + 1;
    double* __restrict F1 = m_lw.F[1].data() + 1;
    double* __restrict F2 = m_lw.F[2].data() + 1;
    double* __restrict F3 = m_lw.F[3].data() + 1;
    double* __restrict H0 = m_lw.H[0].data() + 1;
    double* __restrict H1 = m_lw.H[1].data() + 1;
    double* __restrict H2 = m_lw.H[2].data() + 1;
    double* __restrict H3 = m_lw.H[3].data() + 1;
    double* __restrict un = m_lw.un.data() + 1;
    double* __restrict nu = m_lw.nu.data() + 1;
    const double* __restrict dt = m_lw.dt.data() + 1;

    // 1. Cell fluxes and normal velocities.
    for (int i = lo - 1; i <= hi + 1; ++i) {
        const double d = rho[i], m = mn[i], n = mt[i], e = E[i];
        F0[i] = m;
        F1[i] = (T * m * m - Gm1Half * n * n) / d + Gm1 * e;
        F2[i] = n * m / d;
        F3[i] = (G * m * e - (m * m + n * n) * (Gm1Half * m) / d) / d;
        un[i] = m / d;
    }
    // 2. Predictor at face i + 1/2.
    for (int i = lo - 1; i <= hi; ++i) {
        H0[i] = (rho[i + 1] + rho[i] - (F0[i + 1] - F0[i]) * r) * 0.5;
        H1[i] = (mn[i + 1] + mn[i] - (F1[i + 1] - F1[i]) * r) * 0.5;
        H2[i] = (mt[i + 1] + mt[i] - (F2[i + 1] - F2[i]) * r) * 0.5;
        H3[i] = (E[i + 1] + E[i] - (F3[i + 1] - F3[i]) * r) * 0.5;
    }
    // 3. Viscosity of face i + 1/2: S measures the compression there.
    for (int i = lo - 1; i <= hi; ++i) {
        const double S = dt[i] + (un[i] - un[i + 1]) + 0.25 * dt[i + 1];
        nu[i] = S < 0 ? 0.0 : nuCoef * S;
    }
    // Flux of the predicted face state, plus the viscous term.
    for (int i = lo - 1; i <= hi; ++i) {
        const double d = H0[i], m = H1[i], n = H2[i], e = H3[i];
        F0[i] = m + nu[i] * (rho[i] - rho[i + 1]);
        F1[i] = Gm1 * e + (T * m * m - Gm1Half * n * n) / d + nu[i] * (mn[i] - mn[i + 1]);
        F2[i] = n * m / d + nu[i] * (mt[i] - mt[i + 1]);
        F3[i] = (G * m * e - (Gm1Half * m) * (n * n + m * m) / d) / d + nu[i] * (E[i] - E[i + 1]);
    }
    // 4. Corrector. (F[lo - 1] is the face flux; step 3 wrote every face first.)
    for (int i = lo; i <= hi; ++i) {
        rho[i] = rho[i] - (F0[i] - F0[i - 1]) * r;
        mn[i] = mn[i] - (F1[i] - F1[i - 1]) * r;
        mt[i] = mt[i] - (F2[i] - F2[i - 1]) * r;
        E[i] = E[i] - (F3[i] - F3[i - 1]) * r;
    }
}

void Data::LW_X(int xLo, int xHi, int yLo, int yHi) {
    if (yLo > yHi) return;
    FlowField& f = m_state.field;
    double* const q[4] = {f.rho.data(), f.rhoU.data(), f.rhoV.data(), f.energy.data()};
    double* const dv = m_lw.dt.data() + 1;
    auto& rows = m_lw.rows;  // rows[k][r][x + 1]: row y0 - 1 + r of component k

    // Rows are copied in blocks, with one row below and one above each block,
    // because a cache line of the column-major field holds several rows. The
    // rows of a block are still advanced one after another, in place.
    for (int y0 = yLo; y0 <= yHi; y0 += kLwBlock) {
        const int y1 = std::min(y0 + kLwBlock - 1, yHi);
        const int count = y1 - y0 + 3;
        for (int k = 0; k < 4; ++k)
            for (int r = 0; r < count; ++r) {
                const double* src = q[k] + Idx(0, y0 - 1 + r);
                double* dst = rows[k][r].data() + 1;
                for (int x = xLo - 1; x <= xHi + 1; ++x) dst[x] = src[x * kStride];
            }
        for (int y = y0; y <= y1; ++y) {
            const int r = y - y0 + 1;
            // The drop of v across each cell between the row below (already
            // advanced) and the row above.
            const double* rhoB = rows[0][r - 1].data() + 1;
            const double* rhoVB = rows[2][r - 1].data() + 1;
            const double* rhoA = rows[0][r + 1].data() + 1;
            const double* rhoVA = rows[2][r + 1].data() + 1;
            for (int x = xLo - 1; x <= xHi + 1; ++x)
                dv[x] = rhoVB[x] / rhoB[x] - rhoVA[x] / rhoA[x];
            LaxWendroffLineStep(rows[0][r].data() + 1, rows[1][r].data() + 1, rows[2][r].data() + 1,
                                rows[3][r].data() + 1, xLo, xHi, m_dtdx);
        }
        for (int k = 0; k < 4; ++k)
            for (int r = 1; r <= y1 - y0 + 1; ++r) {
                const double* src = rows[k][r].data() + 1;
                double* dst = q[k] + Idx(0, y0 - 1 + r);
                for (int x = xLo; x <= xHi; ++x) dst[x * kStride] = src[x];
            }
    }
}

void Data::LW_Y(int xLo, int xHi, int yLo, int yHi) {
    if (xLo > xHi) return;
    FlowField& f = m_state.field;
    double* const du = m_lw.dt.data() + 1;

    for (int x = xLo; x <= xHi; ++x) {
        // The drop of u across each cell between the column on the left
        // (already advanced) and the one on the right.
        const double* const rhoL = f.rho.data() + Idx(x - 1, 0);
        const double* const rhoUL = f.rhoU.data() + Idx(x - 1, 0);
        const double* const rhoR = f.rho.data() + Idx(x + 1, 0);
        const double* const rhoUR = f.rhoU.data() + Idx(x + 1, 0);
        for (int y = yLo - 1; y <= yHi + 1; ++y) du[y] = rhoUL[y] / rhoL[y] - rhoUR[y] / rhoR[y];
        // A column is contiguous: it is advanced in place, normal momentum rhoV.
        LaxWendroffLineStep(f.rho.data() + Idx(x, 0), f.rhoV.data() + Idx(x, 0),
                            f.rhoU.data() + Idx(x, 0), f.energy.data() + Idx(x, 0), yLo, yHi,
                            m_dtdy);
    }
}

}  // namespace aerostep
