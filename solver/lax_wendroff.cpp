// Two-step (Richtmyer) Lax-Wendroff sweeps with an artificial viscosity that
// acts only where the flow is compressed.
//
// Each line: exact Euler fluxes of the cells, a predictor state at every face
// at the half step, the fluxes of those face states plus the viscosity, and a
// conservative corrector. Lines are advanced in place one after another, so
// the viscosity of a line reads the previous line already advanced and the
// next one not yet; within a line every flux comes from the values before the
// line's own update.
#include "solver/data.h"

namespace aerostep {

void Data::LW_X(int xLo, int xHi, int yLo, int yHi) {
    if (yLo > yHi) return;
    FlowField& f = m_state.field;
    double* const q[4] = {f.rho.data(), f.rhoU.data(), f.rhoV.data(), f.energy.data()};
    const double G = m_state.params.G;
    const double nuCoef = m_state.params.ViscosityCoef;
    const double Gm1 = m_state.gc.Gm1, Gm1Half = m_state.gc.Gm1Half;
    const double T = m_state.gc.ThreeMinusGHalf;
    const double r = m_dtdx;
    // Work arrays addressed from -1.
    double* F[4] = {m_lwF[0].data() + 1, m_lwF[1].data() + 1, m_lwF[2].data() + 1,
                    m_lwF[3].data() + 1};
    double* H[4] = {m_lwH[0].data() + 1, m_lwH[1].data() + 1, m_lwH[2].data() + 1,
                    m_lwH[3].data() + 1};
    double* const un = m_lwUn.data() + 1;
    double* const dv = m_lwDt.data() + 1;

    for (int y = yLo; y <= yHi; ++y) {
        // 1. Cell fluxes, and the velocities the viscosity needs.
        for (int x = xLo - 1; x <= xHi + 1; ++x) {
            const int i = Idx(x, y);
            const double rho = q[0][i], m = q[1][i], n = q[2][i], E = q[3][i];
            F[0][x] = m;
            F[1][x] = (T * m * m - Gm1Half * n * n) / rho + Gm1 * E;
            F[2][x] = n * m / rho;
            F[3][x] = (G * m * E - (m * m + n * n) * (Gm1Half * m) / rho) / rho;
            un[x] = m / rho;
            const int below = Idx(x, y - 1), above = Idx(x, y + 1);
            dv[x] = q[2][below] / q[0][below] - q[2][above] / q[0][above];
        }
        // 2. Predictor at face x + 1/2, and 3. its flux plus the viscosity.
        for (int x = xLo - 1; x <= xHi; ++x) {
            const int i = Idx(x, y), j = Idx(x + 1, y);
            for (int k = 0; k < 4; ++k)
                H[k][x] = (q[k][j] + q[k][i] - (F[k][x + 1] - F[k][x]) * r) * 0.5;
            const double rho = H[0][x], m = H[1][x], n = H[2][x], E = H[3][x];
            F[0][x] = m;
            F[1][x] = Gm1 * E + (T * m * m - Gm1Half * n * n) / rho;
            F[2][x] = n * m / rho;
            F[3][x] = (G * m * E - (Gm1Half * m) * (n * n + m * m) / rho) / rho;

            const double S = dv[x] + (un[x] - un[x + 1]) + 0.25 * dv[x + 1];
            const double nu = S < 0 ? 0.0 : nuCoef * S;
            for (int k = 0; k < 4; ++k) F[k][x] = F[k][x] + nu * (q[k][i] - q[k][j]);
        }
        // 4. Corrector.
        for (int k = 0; k < 4; ++k)
            for (int x = xLo; x <= xHi; ++x)
                q[k][Idx(x, y)] = q[k][Idx(x, y)] - (F[k][x] - F[k][x - 1]) * r;
    }
}

void Data::LW_Y(int xLo, int xHi, int yLo, int yHi) {
    if (xLo > xHi) return;
    FlowField& f = m_state.field;
    const double G = m_state.params.G;
    const double nuCoef = m_state.params.ViscosityCoef;
    const double Gm1 = m_state.gc.Gm1, Gm1Half = m_state.gc.Gm1Half;
    const double T = m_state.gc.ThreeMinusGHalf;
    const double r = m_dtdy;
    double* F[4] = {m_lwF[0].data() + 1, m_lwF[1].data() + 1, m_lwF[2].data() + 1,
                    m_lwF[3].data() + 1};
    double* H[4] = {m_lwH[0].data() + 1, m_lwH[1].data() + 1, m_lwH[2].data() + 1,
                    m_lwH[3].data() + 1};
    double* const vn = m_lwUn.data() + 1;
    double* const du = m_lwDt.data() + 1;

    for (int x = xLo; x <= xHi; ++x) {
        // The column and its two neighbours; a column is contiguous in y.
        double* const q[4] = {f.rho.data() + Idx(x, 0), f.rhoU.data() + Idx(x, 0),
                              f.rhoV.data() + Idx(x, 0), f.energy.data() + Idx(x, 0)};
        const double* const rhoL = f.rho.data() + Idx(x - 1, 0);
        const double* const rhoUL = f.rhoU.data() + Idx(x - 1, 0);
        const double* const rhoR = f.rho.data() + Idx(x + 1, 0);
        const double* const rhoUR = f.rhoU.data() + Idx(x + 1, 0);

        // 1. Cell fluxes, and the velocities the viscosity needs.
        for (int y = yLo - 1; y <= yHi + 1; ++y) {
            const double rho = q[0][y], m = q[1][y], n = q[2][y], E = q[3][y];
            F[0][y] = n;
            F[1][y] = n * m / rho;
            F[2][y] = (T * n * n - Gm1Half * m * m) / rho + Gm1 * E;
            F[3][y] = (G * n * E - (n * n + m * m) * (Gm1Half * n) / rho) / rho;
            vn[y] = n / rho;
            du[y] = rhoUL[y] / rhoL[y] - rhoUR[y] / rhoR[y];
        }
        // 2. Predictor at face y + 1/2, and 3. its flux plus the viscosity.
        for (int y = yLo - 1; y <= yHi; ++y) {
            for (int k = 0; k < 4; ++k)
                H[k][y] = (q[k][y + 1] + q[k][y] - (F[k][y + 1] - F[k][y]) * r) * 0.5;
            const double rho = H[0][y], m = H[1][y], n = H[2][y], E = H[3][y];
            F[0][y] = n;
            F[1][y] = n * m / rho;
            F[2][y] = (T * n * n - Gm1Half * m * m) / rho + Gm1 * E;
            F[3][y] = (G * n * E - (Gm1Half * n) * (n * n + m * m) / rho) / rho;

            const double S = du[y] + (vn[y] - vn[y + 1]) + 0.25 * du[y + 1];
            const double nu = S < 0 ? 0.0 : nuCoef * S;
            for (int k = 0; k < 4; ++k) F[k][y] = F[k][y] + nu * (q[k][y] - q[k][y + 1]);
        }
        // 4. Corrector.
        for (int k = 0; k < 4; ++k)
            for (int y = yLo; y <= yHi; ++y) q[k][y] = q[k][y] - (F[k][y] - F[k][y - 1]) * r;
    }
}

}  // namespace aerostep
