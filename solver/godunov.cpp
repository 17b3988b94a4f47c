// Godunov's first-order sweeps: the flux through every face comes from the
// exact Riemann solution on that face, and each cell changes by the
// difference of its two face fluxes.
//
// Each line: primitive variables of its cells, one Riemann solution per face
// (normal velocity into the solver, tangential velocity taken upwind of the
// contact), then the conservative update. Every flux of a line comes from the
// state before the line's update, so the lines are independent and the team
// advances them in parallel.
#include <algorithm>
#include <cstdio>

#include "solver/advance_lines.h"
#include "solver/data.h"

namespace aerostep {

namespace {

constexpr int kFatalSteps = 100;  // a face solved in this many Newton steps stops the run

}  // namespace

template <bool kAlongX>
bool Data::GodunovLine(WorkerScratch& w, const RiemannGas& gas, double r, double* const q[4],
                       int lo, int hi) const {
    const double Gm1 = gas.gc.Gm1, GOverGm1 = gas.gc.GOverGm1;
    double* const rho = w.godW[0].data();
    double* const u = w.godW[1].data();
    double* const v = w.godW[2].data();
    double* const p = w.godW[3].data();
    double* const F1 = w.godF[0].data();
    double* const F2 = w.godF[1].data();
    double* const F3 = w.godF[2].data();
    double* const F4 = w.godF[3].data();
    RiemannResult* const face = w.godFace.data();
    double* const qRho = q[0];
    double* const qU = q[1];
    double* const qV = q[2];
    double* const qE = q[3];

    // 1. Primitive variables of the line, one cell beyond the range each side.
    for (int n = lo - 1; n <= hi + 1; ++n) {
        const double d = qRho[n], m = qU[n], t = qV[n];
        rho[n] = d;
        u[n] = m / d;
        v[n] = t / d;
        p[n] = Gm1 * (qE[n] - (m * m + t * t) / (2 * d));
    }
    // 2. Flux through face n + 1/2, from the Riemann solutions of all faces of
    // the line; the normal velocity is u along x, v along y.
    const double* const un = kAlongX ? u : v;
    const double* const ut = kAlongX ? v : u;
    double* const Fn = kAlongX ? F2 : F3;
    double* const Ft = kAlongX ? F3 : F2;
    RiemannFaces(w, gas, lo - 1, hi, p, rho, un, face);
    for (int n = lo - 1; n <= hi; ++n) {
        const RiemannResult& s = face[n];
        if (s.count >= kFatalSteps) {
            w.failFace = n;
            w.failCount = s.count;
            return false;
        }
        const double ts = s.u >= 0 ? ut[n] : ut[n + 1];
        const double q2 = kAlongX ? s.u * s.u + ts * ts : ts * ts + s.u * s.u;
        F1[n] = s.rho * s.u;
        Fn[n] = s.rho * s.u * s.u + s.P;
        Ft[n] = s.rho * s.u * ts;
        F4[n] = s.u * (s.rho * q2 / 2 + GOverGm1 * s.P);
    }
    // 3. Update, array by array.
    for (int n = lo; n <= hi; ++n) qRho[n] -= r * (F1[n] - F1[n - 1]);
    for (int n = lo; n <= hi; ++n) qU[n] -= r * (F2[n] - F2[n - 1]);
    for (int n = lo; n <= hi; ++n) qV[n] -= r * (F3[n] - F3[n - 1]);
    for (int n = lo; n <= hi; ++n) qE[n] -= r * (F4[n] - F4[n - 1]);
    return true;
}

bool Data::God_X(int xLo, int xHi, int yLo, int yHi) {
    return GodunovSweep(true, {yLo, yHi, yHi, {xLo, xLo}, {xHi, xHi}});
}

bool Data::God_Y(int xLo, int xHi, int yLo, int yHi) {
    return GodunovSweep(false, {xLo, xHi, xHi, {yLo, yLo}, {yHi, yHi}});
}

bool Data::GodunovSweep(bool alongX, const SweepBlocks& b) {
    FlowField& f = m_state.field;
    const RiemannGas gas = Gas();
    const double r = alongX ? m_dtdx : m_dtdy;

    // Rows are advanced on contiguous copies, a block at a time; a column is
    // contiguous in the field and advanced where it lies. Cells lo..hi of
    // the block's lines along the sweep.
    const auto lines = [&](WorkerScratch& w, int first, int last, bool save, int lo, int hi) {
        if (alongX) {
            const auto row = [&](WorkerScratch& m, double* const q[4], int) {
                return GodunovLine<true>(m, gas, r, q, lo, hi);
            };
            return AdvanceRowBlocks(w, first, last, save, 1, lo, hi, row);
        }
        for (int x = first; x <= last; ++x) {
            const int base = Idx(x, 0);
            double* const q[4] = {f.rho.data() + base, f.rhoU.data() + base, f.rhoV.data() + base,
                                  f.energy.data() + base};
            if (save) SaveLine(false, x, lo, hi);
            if (!GodunovLine<false>(w, gas, r, q, lo, hi)) return x;
        }
        return last + 1;
    };
    const auto advance = [&](WorkerScratch& w, int first, int last, bool save) {
        if (first <= b.split) {
            const int end = std::min(last, b.split);
            const int reached = lines(w, first, end, save, b.lo[0], b.hi[0]);
            if (reached <= end || last <= b.split) return reached;
            first = b.split + 1;
        }
        return lines(w, first, last, save, b.lo[1], b.hi[1]);
    };
    const auto restore = [&](int line) {
        RestoreLine(alongX, line, b.lo[b.Block(line)], b.hi[b.Block(line)]);
    };
    const auto row = [&](WorkerScratch& m, double* const q[4], int, int lo, int hi) {
        return GodunovLine<true>(m, gas, r, q, lo, hi);
    };
    const WorkerScratch* const bad = !alongX ? AdvanceLines(b.first, b.last, advance, restore)
                                     : m_team.Size() > 1
                                         ? AdvanceRowTiles(b, 1, row)
                                         : AdvanceLines(b.first, b.last, advance, restore, 1);
    if (bad == nullptr) return true;

    const int n = bad->failFace;
    char text[256];
    if (alongX) {
        // Riemann's report precedes the line when it gave up (solving the
        // face once more writes it); a solution that took exactly the limit
        // leaves no report.
        if (bad->failCount > kFatalSteps) {
            const auto& W = bad->godW;
            Riemann(gas, W[3][n], W[0][n], W[1][n], W[3][n + 1], W[0][n + 1], W[1][n + 1]);
        } else {
            m_msg.clear();
        }
        std::snprintf(text, sizeof text,
                      "Ошибка в God_X:  Jt=%i x=%i  y=%i\nВ Riemann количество итераций "
                      "больше 100",
                      m_state.Jt.load(), n, bad->failLine);
        m_fmt = text;
        m_msg += m_fmt;
    } else {
        std::snprintf(text, sizeof text,
                      "Ошибка в God_Y:  Jt=%i x=%i  y=%i\nВ Riemann количество итераций "
                      "больше 100",
                      m_state.Jt.load(), bad->failLine, n);
        m_fmt = text;
        m_msg = m_fmt;
    }
    SetFailure(m_msg);
    return false;
}

}  // namespace aerostep
