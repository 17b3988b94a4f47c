// Godunov's first-order sweeps: the flux through every face comes from the
// exact Riemann solution on that face, and each cell changes by the
// difference of its two face fluxes.
//
// Each line: primitive variables of its cells, one Riemann solution per face
// (normal velocity into the solver, tangential velocity taken upwind of the
// contact), then the conservative update. Every flux of a line comes from the
// state before the line's update, so the lines are independent and the team
// advances them in parallel.
#include "solver/godunov.h"

#include <algorithm>
#include <cstdio>

namespace aerostep {

namespace {

constexpr int kFatalSteps = 100;  // a face solved in this many Newton steps stops the run

}  // namespace

GodunovSweeps::GodunovSweeps(const SweepPlace& place) : m_place(place) {
    Size(1, place.state.field.extent.LongestLine());
}

void GodunovSweeps::Size(int members, int lineCells) {
    while (static_cast<int>(m_work.size()) < members) m_work.push_back(std::make_unique<Work>());
    m_work.resize(static_cast<size_t>(std::max(members, 1)));
    for (auto& w : m_work) w->Size(lineCells);
}

void GodunovSweeps::Work::Size(int cells) {
    const auto n = static_cast<size_t>(std::max(cells, 1));
    if (face.size() == n) return;
    for (auto& a : W) a.assign(n, 0.0);
    for (auto& a : F) a.assign(n, 0.0);
    face.assign(n, RiemannResult{});
    riemannFace.assign(n, RiemannFace{});
    riemannC.assign(n, 0.0);
    riemannActive.assign(n, 0);
}

template <bool kAlongX>
bool GodunovSweeps::Line(SweepFrame::LineWork& lw, const RiemannGas& gas, double r,
                         double* const q[4], int lo, int hi) const {
    Work& w = *m_work[static_cast<size_t>(lw.member)];
    const double Gm1 = gas.gc.Gm1, GOverGm1 = gas.gc.GOverGm1;
    double* const rho = w.W[0].data();
    double* const u = w.W[1].data();
    double* const v = w.W[2].data();
    double* const p = w.W[3].data();
    double* const F1 = w.F[0].data();
    double* const F2 = w.F[1].data();
    double* const F3 = w.F[2].data();
    double* const F4 = w.F[3].data();
    RiemannResult* const face = w.face.data();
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
    RiemannFaces(lw.member, gas, lo - 1, hi, p, rho, un, face);
    for (int n = lo - 1; n <= hi; ++n) {
        const RiemannResult& s = face[n];
        if (s.count >= kFatalSteps) {
            lw.failFace = n;
            lw.failCount = s.count;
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

bool GodunovSweeps::Sweep(bool alongX, const SweepBlocks& b, const double& r, SweepStart* start) {
    FlowState& state = m_place.state;
    FlowField& f = state.field;
    SweepFrame& frame = m_place.frame;
    using LineWork = SweepFrame::LineWork;
    const RiemannGas gas = Gas();

    // Rows are advanced on contiguous copies, a block at a time; a column is
    // contiguous in the field and advanced where it lies. Cells lo..hi of
    // the block's lines along the sweep.
    const auto lines = [&](LineWork& w, int first, int last, bool save, int lo, int hi) {
        if (alongX) {
            const auto row = [&](LineWork& m, double* const q[4], int) {
                return Line<true>(m, gas, r, q, lo, hi);
            };
            return frame.AdvanceRowBlocks(w, first, last, 1, lo, hi, row);
        }
        for (int x = first; x <= last; ++x) {
            const int base = f.Idx(x, 0);
            double* const q[4] = {f.rho.data() + base, f.rhoU.data() + base, f.rhoV.data() + base,
                                  f.energy.data() + base};
            if (save) frame.SaveColumn(x, lo, hi);
            if (!Line<false>(w, gas, r, q, lo, hi)) return x;
        }
        return last + 1;
    };
    const auto advance = [&](LineWork& w, int first, int last, bool save) {
        if (first <= b.split) {
            const int end = std::min(last, b.split);
            const int reached = lines(w, first, end, save, b.lo[0], b.hi[0]);
            if (reached <= end || last <= b.split) return reached;
            first = b.split + 1;
        }
        return lines(w, first, last, save, b.lo[1], b.hi[1]);
    };
    // Only columns are ever undone here: rows on a team go by tiles, which
    // undo their own, and one thread has nothing to undo.
    const auto restore = [&](int line) {
        frame.RestoreColumn(line, b.lo[b.Block(line)], b.hi[b.Block(line)]);
    };
    const auto row = [&](LineWork& m, double* const q[4], int, int lo, int hi) {
        return Line<true>(m, gas, r, q, lo, hi);
    };
    const LineWork* const bad =
        !alongX ? frame.AdvanceLines(b.first, b.last, advance, restore, 1, start)
        : m_place.team.Size() > 1 || start
            ? frame.AdvanceRowTiles(b, 1, row, start)
            : frame.AdvanceLines(b.first, b.last, advance, restore, 1);
    if (start && !start->settled) return false;
    if (bad == nullptr) return true;

    const int n = bad->failFace;
    char text[256];
    if (alongX) {
        // Riemann's report precedes the line when it gave up (solving the
        // face once more writes it); a solution that took exactly the limit
        // leaves no report.
        if (bad->failCount > kFatalSteps) {
            const auto& W = m_work[static_cast<size_t>(bad->member)]->W;
            Riemann(gas, W[3][n], W[0][n], W[1][n], W[3][n + 1], W[0][n + 1], W[1][n + 1]);
        } else {
            m_place.msg.clear();
        }
        std::snprintf(text, sizeof text,
                      "Ошибка в God_X:  Jt=%i x=%i  y=%i\nВ Riemann количество итераций "
                      "больше 100",
                      state.Jt.load(), n, bad->failLine);
        m_place.fmt = text;
        m_place.msg += m_place.fmt;
    } else {
        std::snprintf(text, sizeof text,
                      "Ошибка в God_Y:  Jt=%i x=%i  y=%i\nВ Riemann количество итераций "
                      "больше 100",
                      state.Jt.load(), bad->failLine, n);
        m_place.fmt = text;
        m_place.msg = m_place.fmt;
    }
    m_place.failure = m_place.msg;
    return false;
}

}  // namespace aerostep
