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

// The part of a line step that reads the line alone, for the cells lo..hi of
// the line q (its values before the sweep, contiguous): the fluxes of the
// predicted face states without the viscous term (P), the drop of the normal
// velocity across every face (w) and the tangential velocity of every cell
// (ut). Each value is computed exactly as the line step computes it.
#define LW_RESTRICT_LINE(n)                                                    \
    double* __restrict n##0, double* __restrict n##1, double* __restrict n##2, \
        double* __restrict n##3
[[gnu::noinline]] AEROSTEP_VECTOR_CLONES void PrepareLineKernel(
    const LwConsts& c, const double* __restrict rho, const double* __restrict mn,
    const double* __restrict mt, const double* __restrict E, int lo, int hi, LW_RESTRICT_LINE(F),
    LW_RESTRICT_LINE(H), double* __restrict un, LW_RESTRICT_LINE(P), double* __restrict w,
    double* __restrict ut) {
    const double G = c.G, Gm1 = c.Gm1, Gm1Half = c.Gm1Half, T = c.T, r = c.r;
    for (int i = lo - 1; i <= hi + 1; ++i) {
        const double d = rho[i], m = mn[i], n = mt[i], e = E[i];
        F0[i] = m;
        F1[i] = (T * m * m - Gm1Half * n * n) / d + Gm1 * e;
        F2[i] = n * m / d;
        F3[i] = (G * m * e - (m * m + n * n) * (Gm1Half * m) / d) / d;
        un[i] = m / d;
        ut[i] = n / d;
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

void PrepareLine(const LwConsts& c, double* const q[4], int lo, int hi, const LwScratch& s,
                 double* const P[4], double* w, double* ut) {
    PrepareLineKernel(c, q[0], q[1], q[2], q[3], lo, hi, s.F[0], s.F[1], s.F[2], s.F[3], s.H[0],
                      s.H[1], s.H[2], s.H[3], s.un, P[0], P[1], P[2], P[3], w, ut);
}

// The rest of the line step for the cells lo..hi of the line q: the drop dv
// from the tangential velocities of the line before (uPrev, already advanced)
// and after (uNext, not yet), the viscosity and the fluxes of the faces, and
// the corrector, which replaces the values q before the sweep with the new
// ones; their tangential velocities go to uNew.
[[gnu::noinline]] AEROSTEP_VECTOR_CLONES void AdvanceLineKernel(
    const LwConsts& c, LW_RESTRICT_LINE(q), int lo, int hi, LW_RESTRICT_LINE(F),
    double* __restrict nu, double* __restrict dv, LW_RESTRICT_LINE(P), const double* __restrict w,
    const double* __restrict uPrev, const double* __restrict uNext, double* __restrict uNew) {
    const double nuCoef = c.nuCoef, r = c.r;
    double* __restrict rho = q0;
    double* __restrict mn = q1;
    double* __restrict mt = q2;
    double* __restrict E = q3;
    for (int i = lo - 1; i <= hi + 1; ++i) dv[i] = uPrev[i] - uNext[i];
    for (int i = lo - 1; i <= hi; ++i) {
        const double S = dv[i] + w[i] + 0.25 * dv[i + 1];
        nu[i] = S < 0 ? 0.0 : nuCoef * S;
    }
    for (int i = lo - 1; i <= hi; ++i) {
        F0[i] = P0[i] + nu[i] * (rho[i] - rho[i + 1]);
        F1[i] = P1[i] + nu[i] * (mn[i] - mn[i + 1]);
        F2[i] = P2[i] + nu[i] * (mt[i] - mt[i + 1]);
        F3[i] = P3[i] + nu[i] * (E[i] - E[i + 1]);
    }
    for (int i = lo; i <= hi; ++i) {
        rho[i] = rho[i] - (F0[i] - F0[i - 1]) * r;
        mn[i] = mn[i] - (F1[i] - F1[i - 1]) * r;
        mt[i] = mt[i] - (F2[i] - F2[i - 1]) * r;
        E[i] = E[i] - (F3[i] - F3[i - 1]) * r;
        uNew[i] = mt[i] / rho[i];
    }
}

void AdvanceLine(const LwConsts& c, double* const q[4], int lo, int hi, const LwScratch& s,
                 double* const P[4], const double* w, const double* uPrev, const double* uNext,
                 double* uNew) {
    AdvanceLineKernel(c, q[0], q[1], q[2], q[3], lo, hi, s.F[0], s.F[1], s.F[2], s.F[3], s.nu, s.dv,
                      P[0], P[1], P[2], P[3], w, uPrev, uNext, uNew);
}
#undef LW_RESTRICT_LINE

void PauseCpu() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Waits until `a` holds at least v and returns what it holds. A hand-over
// takes microseconds and waking a sleeping thread takes tens of them, so it
// spins first; after 50 us it yields, and after 1 ms it sleeps until the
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
        if (waited < std::chrono::milliseconds(1))
            std::this_thread::yield();
        else
            a.wait(now, std::memory_order_acquire);
    }
    return now;
}

// Publishes how far a member has got and wakes the members waiting for it.
void Publish(std::atomic<int>& a, int v) {
    a.store(v, std::memory_order_release);
    a.notify_all();
}

// Line length of the plane of velocities in each direction, in whole cache
// lines, and its size.
constexpr int kLwStrideX = (kColumns + 2 + 7) / 8 * 8;
constexpr int kLwStrideY = (kRows + 2 + 7) / 8 * 8;
constexpr int kLwPlane = std::max(kRows * kLwStrideX, kColumns* kLwStrideY);
// Fewest cells of a member's band: along y a band is a piece of a column,
// and two members should share as few cache lines as possible.
constexpr int kLwBandX = 8, kLwBandY = 16;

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
    if (m_team.Size() > 1 && (xHi - xLo + 1) * (yHi - yLo + 1) >= m_lwParallelCells &&
        xHi - xLo + 1 >= 2 * kLwBandX) {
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
                for (int x = xLo - 1; x <= xHi + 1; ++x) dst[x] = src[x * kRows];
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
                for (int x = xLo; x <= xHi; ++x) dst[x * kRows] = src[x];
            }
    }
}

void Data::LW_Y(int xLo, int xHi, int yLo, int yHi) {
    if (xLo > xHi) return;
    if (m_team.Size() > 1 && (xHi - xLo + 1) * (yHi - yLo + 1) >= m_lwParallelCells &&
        yHi - yLo + 1 >= 2 * kLwBandY) {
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

// The cells of every line are divided into bands, one per member, and the
// members advance their bands line after line in step with the bands beside.
// The line step is split in two: the part that reads the line alone (cell
// fluxes, predictors and their fluxes) is
// prepared from the values before the sweep, one line ahead; the rest needs
// the new tangential velocities of the previous line (the band's own and
// one cell of each neighbour band, so the member waits for the neighbours to
// finish that line) and the old ones of the next line, which the member has
// just prepared. A neighbour writes no cell of line L + 1 before the member
// has published line L, so the next line's values are still the old ones
// when it is prepared. Every value is computed with the operations of the
// line step in the same order, so the results are those of the line-by-line
// sweep, for any team size.
void Data::LaxWendroffParallel(bool alongX, int lo, int hi, int first, int last, double r) {
    const int bands =
        std::min(m_team.Size(), std::max(1, (hi - lo + 1) / (alongX ? kLwBandX : kLwBandY)));
    const int stride = alongX ? kLwStrideX : kLwStrideY;
    if (m_lw.plane.empty()) m_lw.plane.assign(kLwPlane + 8, 0.0);
    if (m_lw.members.size() < static_cast<size_t>(m_team.Size())) {
        m_lw.members.resize(static_cast<size_t>(m_team.Size()));
        m_lw.progress = std::vector<LaxWendroffProgress>(static_cast<size_t>(m_team.Size()));
    }
    // The plane starts on a cache line, so that different lines never share one.
    double* const plane = reinterpret_cast<double*>(
        (reinterpret_cast<std::uintptr_t>(m_lw.plane.data()) + 63) & ~std::uintptr_t{63});
    auto uOf = [&](int line) { return plane + line * stride + 1; };
    FlowField& f = m_state.field;
    // The conserved values in line order: rho, normal and tangential momentum,
    // E; cell i of line L at L * along + i * across.
    double* const field[4] = {f.rho.data(), alongX ? f.rhoU.data() : f.rhoV.data(),
                              alongX ? f.rhoV.data() : f.rhoU.data(), f.energy.data()};
    const std::ptrdiff_t along = alongX ? 1 : kRows, across = alongX ? kRows : 1;
    LaxWendroffProgress* const progress = m_lw.progress.data();
    for (int m = 0; m < bands; ++m) progress[m].line.store(first - 2, std::memory_order_relaxed);
    const LwConsts c{m_state.params.G,   m_state.params.ViscosityCoef, m_state.gc.Gm1,
                     m_state.gc.Gm1Half, m_state.gc.ThreeMinusGHalf,   r};

    m_team.Run([&](int member, int) {
        if (member >= bands) return;
        const WorkerTeam::Range band = WorkerTeam::Part(lo, hi, member, bands);
        const int a = band.first, b = band.last;
        LaxWendroffLine& buf = m_lw.members[static_cast<size_t>(member)];
        const LwScratch s{
            {buf.F[0].data() + 1, buf.F[1].data() + 1, buf.F[2].data() + 1, buf.F[3].data() + 1},
            {buf.H[0].data() + 1, buf.H[1].data() + 1, buf.H[2].data() + 1, buf.H[3].data() + 1},
            buf.un.data() + 1,
            buf.nu.data() + 1,
            buf.dv.data() + 1};
        auto lineOf = [](std::array<LaxWendroffLine::Line, 4>& l, double*(&p)[4]) {
            for (int k = 0; k < 4; ++k) p[k] = l[k].data() + 1;
        };
        // The tangential velocity of a cell as it is in the field.
        auto velocity = [&](int line, int i) {
            const std::ptrdiff_t n = line * along + i * across;
            return field[2][n] / field[0][n];
        };
        // The band's cells (with one each side) of the lines of block j,
        // kLwBlock lines from first + j * kLwBlock on, are copied out together,
        // which reads each cache line of a row once.
        auto block = [&](int j) { return (j & 1) != 0 ? buf.q[1].data() : buf.q[0].data(); };
        auto copyBlock = [&](int j, bool out) {
            const int l0 = first + j * kLwBlock, n = std::min(kLwBlock, last - l0 + 1);
            auto* q = block(j);
            const int i0 = out ? a : a - 1, i1 = out ? b : b + 1;
            for (int k = 0; k < 4; ++k) {
                double* const from = field[k] + l0 * along;
                // Rows: each cell's lines lie side by side in the field;
                // columns: each line's cells do.
                for (int o = 0; o < (alongX ? i1 - i0 + 1 : n); ++o)
                    for (int p = 0; p < (alongX ? n : i1 - i0 + 1); ++p) {
                        const int l = alongX ? p : o, i = i0 + (alongX ? o : p);
                        double& cell = from[l * along + i * across];
                        double& v = q[l][static_cast<size_t>(k)][static_cast<size_t>(i + 1)];
                        if (out)
                            cell = v;
                        else
                            v = cell;
                    }
            }
        };
        auto valuesOf = [&](int line, double*(&q)[4]) {
            const int j = (line - first) / kLwBlock;
            lineOf(block(j)[(line - first) % kLwBlock], q);
        };
        // The part of line `line` that needs nothing else.
        auto prepare = [&](int line, int set) {
            if ((line - first) % kLwBlock == 0) copyBlock((line - first) / kLwBlock, false);
            double *q[4], *P[4];
            valuesOf(line, q);
            lineOf(buf.P[set], P);
            PrepareLine(c, q, a, b, s, P, buf.w[set].data() + 1, buf.ut[set].data() + 1);
        };
        // The line before the range does not move; nor do the end cells.
        auto ends = [&](int line) {
            double* u = uOf(line);
            if (a == lo) u[lo - 1] = velocity(line, lo - 1);
            if (b == hi) u[hi + 1] = velocity(line, hi + 1);
        };
        for (int i = a; i <= b; ++i) uOf(first - 1)[i] = velocity(first - 1, i);
        ends(first - 1);
        // Prepared before it is published: then the neighbours may write line first.
        prepare(first, 0);
        Publish(progress[member].line, first - 1);
        for (int line = first; line <= last; ++line) {
            const int set = (line - first) & 1;
            const double* uNext;
            if (line < last) {
                prepare(line + 1, set ^ 1);
                uNext = buf.ut[set ^ 1].data() + 1;
            } else {
                double* u = buf.ut[set ^ 1].data() + 1;
                for (int i = a - 1; i <= b + 1; ++i) u[i] = velocity(line + 1, i);
                uNext = u;
            }
            if (member > 0) AwaitAtLeast(progress[member - 1].line, line - 1);
            if (member < bands - 1) AwaitAtLeast(progress[member + 1].line, line - 1);
            double *q[4], *P[4];
            valuesOf(line, q);
            lineOf(buf.P[set], P);
            AdvanceLine(c, q, a, b, s, P, buf.w[set].data() + 1, uOf(line - 1), uNext, uOf(line));
            ends(line);
            Publish(progress[member].line, line);
            // The new values go back into the field a block at a time. The
            // neighbours have copied their one cell of this band long before.
            if ((line - first) % kLwBlock == kLwBlock - 1 || line == last)
                copyBlock((line - first) / kLwBlock, true);
        }
    });
}

}  // namespace aerostep
