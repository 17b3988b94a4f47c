// Godunov's first-order sweeps: the flux through every face comes from the
// exact Riemann solution on that face, and each cell changes by the
// difference of its two face fluxes.
//
// Each line: primitive variables of its cells, one Riemann solution per face
// (normal velocity into the solver, tangential velocity taken upwind of the
// contact), then the conservative update. Every flux of a line comes from the
// state before the line's update, so the lines are independent.
#include <cstdio>

#include "solver/data.h"

namespace aerostep {

namespace {

constexpr int kFatalSteps = 100;  // a face solved in this many Newton steps stops the run

}  // namespace

bool Data::God_X(int xLo, int xHi, int yLo, int yHi) {
    FlowField& f = m_state.field;
    const RiemannGas gas = Gas();
    const double Gm1 = gas.gc.Gm1, GOverGm1 = gas.gc.GOverGm1;
    const double r = m_dtdx;
    double* const rho = m_godW[0].data();
    double* const u = m_godW[1].data();
    double* const v = m_godW[2].data();
    double* const p = m_godW[3].data();
    double* const F1 = m_godF[0].data();
    double* const F2 = m_godF[1].data();
    double* const F3 = m_godF[2].data();
    double* const F4 = m_godF[3].data();
    RiemannResult* const face = m_godFace.data();

    for (int y = yLo; y <= yHi; ++y) {
        // 1. Primitive variables of the row, one cell beyond the range each side.
        for (int n = xLo - 1; n <= xHi + 1; ++n) {
            const int i = Idx(n, y);
            const double d = f.rho[i], m = f.rhoU[i], w = f.rhoV[i];
            rho[n] = d;
            u[n] = m / d;
            v[n] = w / d;
            p[n] = Gm1 * (f.energy[i] - (m * m + w * w) / (2 * d));
        }
        // 2. Flux through face n + 1/2, from the Riemann solutions of all faces of the row.
        RiemannFaces(gas, xLo - 1, xHi, p, rho, u, face);
        for (int n = xLo - 1; n <= xHi; ++n) {
            const RiemannResult& s = face[n];
            if (s.count >= kFatalSteps) {
                // Riemann's report precedes the line when it gave up (solving the
                // face once more writes it); a solution that took exactly the
                // limit leaves no report.
                if (s.count > kFatalSteps)
                    Riemann(gas, p[n], rho[n], u[n], p[n + 1], rho[n + 1], u[n + 1]);
                else
                    m_msg.clear();
                char text[256];
                std::snprintf(text, sizeof text,
                              "Ошибка в God_X:  Jt=%i x=%i  y=%i\nВ Riemann количество итераций "
                              "больше 100",
                              m_state.Jt.load(), n, y);
                m_fmt = text;
                m_msg += m_fmt;
                SetFailure(m_msg);
                return false;
            }
            const double vs = s.u >= 0 ? v[n] : v[n + 1];
            F1[n] = s.rho * s.u;
            F2[n] = s.rho * s.u * s.u + s.P;
            F3[n] = s.rho * s.u * vs;
            F4[n] = s.u * (s.rho * (s.u * s.u + vs * vs) / 2 + GOverGm1 * s.P);
        }
        // 3. Update, array by array.
        for (int n = xLo; n <= xHi; ++n) f.rho[Idx(n, y)] -= r * (F1[n] - F1[n - 1]);
        for (int n = xLo; n <= xHi; ++n) f.rhoU[Idx(n, y)] -= r * (F2[n] - F2[n - 1]);
        for (int n = xLo; n <= xHi; ++n) f.rhoV[Idx(n, y)] -= r * (F3[n] - F3[n - 1]);
        for (int n = xLo; n <= xHi; ++n) f.energy[Idx(n, y)] -= r * (F4[n] - F4[n - 1]);
    }
    return true;
}

bool Data::God_Y(int xLo, int xHi, int yLo, int yHi) {
    FlowField& f = m_state.field;
    const RiemannGas gas = Gas();
    const double Gm1 = gas.gc.Gm1, GOverGm1 = gas.gc.GOverGm1;
    const double r = m_dtdy;
    double* const rho = m_godW[0].data();
    double* const u = m_godW[1].data();
    double* const v = m_godW[2].data();
    double* const p = m_godW[3].data();
    double* const F1 = m_godF[0].data();
    double* const F2 = m_godF[1].data();
    double* const F3 = m_godF[2].data();
    double* const F4 = m_godF[3].data();
    RiemannResult* const face = m_godFace.data();

    for (int x = xLo; x <= xHi; ++x) {
        // The column is contiguous in y.
        double* const qRho = f.rho.data() + Idx(x, 0);
        double* const qU = f.rhoU.data() + Idx(x, 0);
        double* const qV = f.rhoV.data() + Idx(x, 0);
        double* const qE = f.energy.data() + Idx(x, 0);

        // 1. Primitive variables of the column, one cell beyond the range each side.
        for (int n = yLo - 1; n <= yHi + 1; ++n) {
            const double d = qRho[n], m = qU[n], w = qV[n];
            rho[n] = d;
            u[n] = m / d;
            v[n] = w / d;
            p[n] = Gm1 * (qE[n] - (m * m + w * w) / (2 * d));
        }
        // 2. Flux through face n + 1/2; the normal velocity is v.
        RiemannFaces(gas, yLo - 1, yHi, p, rho, v, face);
        for (int n = yLo - 1; n <= yHi; ++n) {
            const RiemannResult& s = face[n];
            if (s.count >= kFatalSteps) {
                char text[256];
                std::snprintf(text, sizeof text,
                              "Ошибка в God_Y:  Jt=%i x=%i  y=%i\nВ Riemann количество итераций "
                              "больше 100",
                              m_state.Jt.load(), x, n);
                m_fmt = text;
                m_msg = m_fmt;
                SetFailure(m_msg);
                return false;
            }
            const double us = s.u >= 0 ? u[n] : u[n + 1];
            F1[n] = s.rho * s.u;
            F2[n] = s.rho * s.u * us;
            F3[n] = s.rho * s.u * s.u + s.P;
            F4[n] = s.u * (s.rho * (us * us + s.u * s.u) / 2 + GOverGm1 * s.P);
        }
        // 3. Update, array by array.
        for (int n = yLo; n <= yHi; ++n) qRho[n] -= r * (F1[n] - F1[n - 1]);
        for (int n = yLo; n <= yHi; ++n) qU[n] -= r * (F2[n] - F2[n - 1]);
        for (int n = yLo; n <= yHi; ++n) qV[n] -= r * (F3[n] - F3[n - 1]);
        for (int n = yLo; n <= yHi; ++n) qE[n] -= r * (F4[n] - F4[n - 1]);
    }
    return true;
}

}  // namespace aerostep
