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
// With a team of threads the lines are advanced as a pipeline that gives the
// same bits (LaxWendroffParallel).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "solver/data.h"

// The hot loops are compiled also for AVX2 and AVX-512 and chosen at run time.
// Without contraction into fused multiply-adds (-ffp-contract=off) every
// variant computes the same bits. The sanitizers' runtimes are not up yet
// when the loader picks a variant, so their builds keep one.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__ELF__) && \
    !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
#define AEROSTEP_VECTOR_CLONES __attribute__((target_clones("default", "avx2", "avx512f")))
#else
#define AEROSTEP_VECTOR_CLONES
#endif

namespace aerostep {
namespace {

// Constants of one sweep; r is the time step over the cell size.
struct LwConsts {
    double G, nuCoef, Gm1, Gm1Half, T, r;
};

// A member's work arrays for one line, each addressed from -1.
struct LwScratch {
    double* F[4];
    double* H[4];
    double* un;
    double* nu;
    double* dv;
};

// The part of a line step that reads the line alone: the cell fluxes, the
// predictor at every face and the flux of its state without the viscous term
// (P) and the drop of the normal velocity across every face (w). Each value
// is computed exactly as the line step computes it.
[[gnu::noinline]] AEROSTEP_VECTOR_CLONES void PrepareLineKernel(
    const LwConsts& c, const double* __restrict rho, const double* __restrict mn,
    const double* __restrict mt, const double* __restrict E, int lo, int hi, double* __restrict F0,
    double* __restrict F1, double* __restrict F2, double* __restrict F3, double* __restrict H0,
    double* __restrict H1, double* __restrict H2, double* __restrict H3, double* __restrict un,
    double* __restrict P0, double* __restrict P1, double* __restrict P2, double* __restrict P3,
    double* __restrict w) {
    const double G = c.G, Gm1 = c.Gm1, Gm1Half = c.Gm1Half, T = c.T, r = c.r;
    for (int i = lo - 1; i <= hi + 1; ++i) {
        const double d = rho[i], m = mn[i], n = mt[i], e = E[i];
        F0[i] = m;
        F1[i] = (T * m * m - Gm1Half * n * n) / d + Gm1 * e;
        F2[i] = n * m / d;
        F3[i] = (G * m * e - (m * m + n * n) * (Gm1Half * m) / d) / d;
        un[i] = m / d;
    }
    for (int i = lo - 1; i <= hi; ++i) {
        H0[i] = (rho[i + 1] + rho[i] - (F0[i + 1] - F0[i]) * r) * 0.5;
        H1[i] = (mn[i + 1] + mn[i] - (F1[i + 1] - F1[i]) * r) * 0.5;
        H2[i] = (mt[i + 1] + mt[i] - (F2[i + 1] - F2[i]) * r) * 0.5;
        H3[i] = (E[i + 1] + E[i] - (F3[i + 1] - F3[i]) * r) * 0.5;
    }
    for (int i = lo - 1; i <= hi; ++i) {
        const double d = H0[i], m = H1[i], n = H2[i], e = H3[i];
        P0[i] = m;
        P1[i] = Gm1 * e + (T * m * m - Gm1Half * n * n) / d;
        P2[i] = n * m / d;
        P3[i] = (G * m * e - (Gm1Half * m) * (n * n + m * m) / d) / d;
        w[i] = un[i] - un[i + 1];
    }
}

void PrepareLine(const LwConsts& c, const double* rho, const double* mn, const double* mt,
                 const double* E, int lo, int hi, const LwScratch& s, double* P0, double* P1,
                 double* P2, double* P3, double* w) {
    PrepareLineKernel(c, rho, mn, mt, E, lo, hi, s.F[0], s.F[1], s.F[2], s.F[3], s.H[0], s.H[1],
                      s.H[2], s.H[3], s.un, P0, P1, P2, P3, w);
}

// The rest of the line step for the cells from..to, once the faces before
// `from` are done: the drop dv from the tangential velocities of the line
// before (uPrev, already advanced) and after (uNext, not yet), the viscosity
// and the fluxes of faces from - 1 (first piece only) .. to, the corrector,
// and the new tangential velocities of the advanced cells into u.
[[gnu::noinline]] AEROSTEP_VECTOR_CLONES void AdvancePiece(
    const LwConsts& c, double* __restrict rho, double* __restrict mn, double* __restrict mt,
    double* __restrict E, int lo, int from, int to, const LwScratch& s, const double* __restrict P0,
    const double* __restrict P1, const double* __restrict P2, const double* __restrict P3,
    const double* __restrict w, const double* __restrict uPrev, const double* __restrict uNext,
    double* __restrict u) {
    const double nuCoef = c.nuCoef, r = c.r;
    double* __restrict F0 = s.F[0];
    double* __restrict F1 = s.F[1];
    double* __restrict F2 = s.F[2];
    double* __restrict F3 = s.F[3];
    double* __restrict nu = s.nu;
    double* __restrict dv = s.dv;
    const int face = from == lo ? lo - 1 : from;
    for (int i = from == lo ? lo - 1 : from + 1; i <= to + 1; ++i) dv[i] = uPrev[i] - uNext[i];
    for (int i = face; i <= to; ++i) {
        const double S = dv[i] + w[i] + 0.25 * dv[i + 1];
        nu[i] = S < 0 ? 0.0 : nuCoef * S;
    }
    for (int i = face; i <= to; ++i) {
        F0[i] = P0[i] + nu[i] * (rho[i] - rho[i + 1]);
        F1[i] = P1[i] + nu[i] * (mn[i] - mn[i + 1]);
        F2[i] = P2[i] + nu[i] * (mt[i] - mt[i + 1]);
        F3[i] = P3[i] + nu[i] * (E[i] - E[i + 1]);
    }
    for (int i = from; i <= to; ++i) {
        rho[i] = rho[i] - (F0[i] - F0[i - 1]) * r;
        mn[i] = mn[i] - (F1[i] - F1[i - 1]) * r;
        mt[i] = mt[i] - (F2[i] - F2[i - 1]) * r;
        E[i] = E[i] - (F3[i] - F3[i - 1]) * r;
        u[i] = mt[i] / rho[i];
    }
}

void PauseCpu() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Waits until `a` holds at least v and returns what it holds. A hand-over
// takes microseconds and waking a sleeping thread takes tens of them, so it
// spins first; after 50 us it yields, and after 200 us it sleeps until the
// value changes, so that a member whose thread lost its core gets it back
// instead of competing with the others' waiting.
int AwaitAtLeast(const std::atomic<int>& a, int v) {
    int now = a.load(std::memory_order_acquire);
    if (now >= v) return now;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    for (unsigned n = 1; (now = a.load(std::memory_order_acquire)) < v; ++n) {
        if (n % 64 != 0) {
            PauseCpu();
            continue;
        }
        const Clock::duration waited = Clock::now() - start;
        if (waited < std::chrono::microseconds(50)) continue;
        if (waited < std::chrono::microseconds(200))
            std::this_thread::yield();
        else
            a.wait(now, std::memory_order_acquire);
    }
    return now;
}

// Publishes how far a member has got and wakes the members waiting for it.
// The store is sequentially consistent so that it cannot pass the check for
// sleeping waiters inside notify_all.
void Publish(std::atomic<int>& a, int v) {
    a.store(v, std::memory_order_seq_cst);
    a.notify_all();
}

// Line arrays of the plane: the four conserved values of an x-sweep row (a
// column is advanced in the field itself) and the tangential velocities u.
enum LwArray { kLwRho, kLwMn, kLwMt, kLwE, kLwU, kLwArrays };
// Line length of the plane in each direction, in whole cache lines.
constexpr int kLwStrideX = (kColumns + 2 + 7) / 8 * 8;
constexpr int kLwStrideY = (kRows + 2 + 7) / 8 * 8;
constexpr int kLwPlaneX = kRows * kLwStrideX, kLwPlaneY = kColumns * kLwStrideY;
constexpr int kLwPlaneArray = std::max(kLwPlaneX, kLwPlaneY);
// A line's progress before its first piece.
constexpr int kLwUnprepared = -1000;
// Cells a line advances at least per hand-over, unless it reaches its end,
// and at most, in multiples of that.
constexpr int kLwPieceX = 32, kLwPieceY = 16, kLwPieceMax = 4;

}  // namespace

// Advances cells lo..hi of one contiguous line; it reads lo - 1 .. hi + 1 and
// m_lw.line.dv, the drop of the tangential velocity across each cell between its
// two transverse neighbours.
AEROSTEP_VECTOR_CLONES void Data::LaxWendroffLineStep(double* __restrict rho, double* __restrict mn,
                                                      double* __restrict mt, double* __restrict E,
                                                      int lo, int hi, double r) {
    const double G = m_state.params.G;
    const double nuCoef = m_state.params.ViscosityCoef;
    const double Gm1 = m_state.gc.Gm1, Gm1Half = m_state.gc.Gm1Half;
    const double T = m_state.gc.ThreeMinusGHalf;
    // Components in the order rho, normal momentum, tangential momentum, E.
    LaxWendroffLine& w = m_lw.line;
    double* __restrict F0 = w.F[0].data() + 1;
    double* __restrict F1 = w.F[1].data() + 1;
    double* __restrict F2 = w.F[2].data() + 1;
    double* __restrict F3 = w.F[3].data() + 1;
    double* __restrict H0 = w.H[0].data() + 1;
    double* __restrict H1 = w.H[1].data() + 1;
    double* __restrict H2 = w.H[2].data() + 1;
    double* __restrict H3 = w.H[3].data() + 1;
    double* __restrict un = w.un.data() + 1;
    double* __restrict nu = w.nu.data() + 1;
    const double* __restrict dv = w.dv.data() + 1;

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
        const double S = dv[i] + (un[i] - un[i + 1]) + 0.25 * dv[i + 1];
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
    if (m_team.Size() > 1 && xLo <= xHi && yLo <= yHi &&
        (xHi - xLo + 1) * (yHi - yLo + 1) >= m_lwParallelCells) {
        LaxWendroffParallel(true, xLo, xHi, yLo, yHi, m_dtdx);
        return;
    }
    FlowField& f = m_state.field;
    double* const q[4] = {f.rho.data(), f.rhoU.data(), f.rhoV.data(), f.energy.data()};
    double* const dv = m_lw.line.dv.data() + 1;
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
    if (m_team.Size() > 1 && xLo <= xHi && yLo <= yHi &&
        (xHi - xLo + 1) * (yHi - yLo + 1) >= m_lwParallelCells) {
        LaxWendroffParallel(false, yLo, yHi, xLo, xHi, m_dtdy);
        return;
    }
    FlowField& f = m_state.field;
    double* const du = m_lw.line.dv.data() + 1;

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

// The line step split in two. The part that reads the line alone (cell
// fluxes, predictors, their fluxes) comes first. What remains depends on the
// neighbour lines: line L reads the new tangential velocities of line L - 1
// and the old ones of line L + 1. The members take the lines in turn: each
// prepares its line, takes the old velocities of the next line from its
// values before the sweep, and advances the line in pieces, cell i once line
// L - 1 has advanced past i + 1 and published its new velocities. Every
// value is computed with the operations of the line step in the same order,
// so the results are those of the line-by-line sweep, for any team size.
void Data::LaxWendroffParallel(bool alongX, int lo, int hi, int first, int last, double r) {
    const int stride = alongX ? kLwStrideX : kLwStrideY;
    if (m_lw.plane.empty()) {
        m_lw.plane.assign(static_cast<size_t>(kLwArrays) * kLwPlaneArray + 8, 0.0);
        m_lw.progress = std::vector<LaxWendroffProgress>(kColumns);
    }
    if (m_lw.members.size() < static_cast<size_t>(m_team.Size()))
        m_lw.members.resize(static_cast<size_t>(m_team.Size()));
    // The plane starts on a cache line, so that different lines never share one.
    double* const plane = reinterpret_cast<double*>(
        (reinterpret_cast<std::uintptr_t>(m_lw.plane.data()) + 63) & ~std::uintptr_t{63});
    auto array = [&](int a, int line) {
        return plane + static_cast<size_t>(a) * kLwPlaneArray + line * stride + 1;
    };
    FlowField& f = m_state.field;
    // The conserved values in line order: rho, normal and tangential momentum, E.
    double* const field[4] = {f.rho.data(), alongX ? f.rhoU.data() : f.rhoV.data(),
                              alongX ? f.rhoV.data() : f.rhoU.data(), f.energy.data()};
    auto value = [&](int line, int k) {
        return alongX ? array(kLwRho + k, line) : field[k] + Idx(line, 0);
    };
    LaxWendroffProgress* const progress = m_lw.progress.data();
    for (int l = first - 1; l <= last; ++l)
        progress[l].cell.store(kLwUnprepared, std::memory_order_relaxed);
    m_lw.nextLine.cell.store(first, std::memory_order_relaxed);
    m_lw.nextColumn.cell.store(lo, std::memory_order_relaxed);
    const LwConsts c{m_state.params.G,   m_state.params.ViscosityCoef, m_state.gc.Gm1,
                     m_state.gc.Gm1Half, m_state.gc.ThreeMinusGHalf,   r};
    const int piece = alongX ? kLwPieceX : kLwPieceY;

    m_team.Run([&](int member, int) {
        LaxWendroffLine& buf = m_lw.members[static_cast<size_t>(member)];
        const LwScratch s{
            {buf.F[0].data() + 1, buf.F[1].data() + 1, buf.F[2].data() + 1, buf.F[3].data() + 1},
            {buf.H[0].data() + 1, buf.H[1].data() + 1, buf.H[2].data() + 1, buf.H[3].data() + 1},
            buf.un.data() + 1,
            buf.nu.data() + 1,
            buf.dv.data() + 1};
        double* const P[4] = {buf.P[0].data() + 1, buf.P[1].data() + 1, buf.P[2].data() + 1,
                              buf.P[3].data() + 1};
        double* const w = buf.w.data() + 1;
        double* const ut = buf.ut.data() + 1;
        // The tangential velocities of cells a..b of line l before the sweep:
        // a row of the x sweep is still in the field until the end.
        auto velocities = [&](int l, int a, int b, double* u) {
            if (alongX) {
                const double* rho = field[0] + Idx(0, l);
                const double* mt = field[2] + Idx(0, l);
                for (int i = a; i <= b; ++i) u[i] = mt[i * kStride] / rho[i * kStride];
            } else {
                const double* rho = field[0] + Idx(l, 0);
                const double* mt = field[2] + Idx(l, 0);
                for (int i = a; i <= b; ++i) u[i] = mt[i] / rho[i];
            }
        };
        // The members take the lines in order as they come, so that one that
        // starts late or loses its core holds up no more than its line.
        for (int l; (l = m_lw.nextLine.cell.fetch_add(1, std::memory_order_relaxed)) <= last;) {
            // The line before the range does not move: it is published whole.
            if (l == first) {
                velocities(first - 1, lo - 1, hi + 1, array(kLwU, first - 1));
                Publish(progress[first - 1].cell, hi);
            }
            if (alongX)
                for (int k = 0; k < 4; ++k) {
                    const double* src = field[k] + Idx(0, l);
                    double* dst = array(kLwRho + k, l);
                    for (int x = lo - 1; x <= hi + 1; ++x) dst[x] = src[x * kStride];
                }
            PrepareLine(c, value(l, 0), value(l, 1), value(l, 2), value(l, 3), lo, hi, s, P[0],
                        P[1], P[2], P[3], w);
            // The end cells do not move; the next line reads them with the
            // first piece.
            double* const u = array(kLwU, l);
            velocities(l, lo - 1, lo - 1, u);
            velocities(l, hi + 1, hi + 1, u);
            // Line l + 1 writes no cell before line l publishes a piece.
            velocities(l + 1, lo - 1, hi + 1, ut);
            for (int done = lo - 1; done < hi;) {
                const int want = std::min(done + piece, hi);
                const int before = AwaitAtLeast(progress[l - 1].cell, want < hi ? want + 1 : hi);
                const int to = std::min(before >= hi ? hi : before - 1, done + kLwPieceMax * piece);
                AdvancePiece(c, value(l, 0), value(l, 1), value(l, 2), value(l, 3), lo, done + 1,
                             to, s, P[0], P[1], P[2], P[3], w, array(kLwU, l - 1), ut, u);
                Publish(progress[l].cell, to);
                done = to;
            }
        }
        if (!alongX) return;
        // The rows back into the field once all are done, whole columns in
        // turn, so that no two members write one cache line inside a column.
        for (int l = first; l <= last; ++l) AwaitAtLeast(progress[l].cell, hi);
        constexpr int kColumnsTaken = 8;
        for (int x0;
             (x0 = m_lw.nextColumn.cell.fetch_add(kColumnsTaken, std::memory_order_relaxed)) <= hi;)
            for (int k = 0; k < 4; ++k)
                for (int x = x0; x <= std::min(x0 + kColumnsTaken - 1, hi); ++x) {
                    double* dst = field[k] + Idx(x, 0);
                    for (int y = first; y <= last; ++y) dst[y] = array(kLwRho + k, y)[x];
                }
    });
}

}  // namespace aerostep
