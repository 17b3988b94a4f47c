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
// same bits (LaxWendroffSweeps::Parallel).
#include "solver/lax_wendroff.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

#include "platform/spin_wait.h"
#include "solver/euler_flux.h"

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

// The viscosity of a face from its compression S: nuCoef * S, and +0 where
// S < 0 (the face expands). The product is taken and masked, so that the
// loops vectorise: the compiler does not turn the choice into a blend.
[[gnu::always_inline]] inline double Viscosity(double nuCoef, double S) {
    const std::uint64_t keep = S < 0 ? 0 : ~std::uint64_t{0};
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(nuCoef * S) & keep);
}

// The first two stages of a line step, shared by the one-thread step and the
// team's preparation: the cell fluxes F and normal velocities un over
// cells .. hi + 1, then the predictor H at the faces faces .. hi. Inlined
// into each caller, so each keeps its own vector code.
[[gnu::always_inline]] inline void FluxesAndPredictor(
    double G, double Gm1, double Gm1Half, double T, double r, const double* __restrict rho,
    const double* __restrict mn, const double* __restrict mt, const double* __restrict E, int cells,
    int faces, int hi, double* __restrict F0, double* __restrict F1, double* __restrict F2,
    double* __restrict F3, double* __restrict H0, double* __restrict H1, double* __restrict H2,
    double* __restrict H3, double* __restrict un) {
    for (int i = cells; i <= hi + 1; ++i) {
        const EulerFlux F = FluxOf(G, Gm1, Gm1Half, T, rho[i], mn[i], mt[i], E[i]);
        F0[i] = F.f0;
        F1[i] = F.f1;
        F2[i] = F.f2;
        F3[i] = F.f3;
        un[i] = mn[i] / rho[i];
    }
    for (int i = faces; i <= hi; ++i) {
        H0[i] = (rho[i + 1] + rho[i] - (F0[i + 1] - F0[i]) * r) * 0.5;
        H1[i] = (mn[i + 1] + mn[i] - (F1[i + 1] - F1[i]) * r) * 0.5;
        H2[i] = (mt[i + 1] + mt[i] - (F2[i + 1] - F2[i]) * r) * 0.5;
        H3[i] = (E[i + 1] + E[i] - (F3[i + 1] - F3[i]) * r) * 0.5;
    }
}

// The part of a line step that reads the line alone: the cell fluxes, the
// predictor at every face and the flux of its state without the viscous term
// (P) and the drop of the normal velocity across every face (w). Each value
// is computed exactly as the line step computes it.
[[gnu::always_inline]] inline void PrepareLineKernel(
    const LwConsts& c, const double* __restrict rho, const double* __restrict mn,
    const double* __restrict mt, const double* __restrict E, int lo, int hi, double* __restrict F0,
    double* __restrict F1, double* __restrict F2, double* __restrict F3, double* __restrict H0,
    double* __restrict H1, double* __restrict H2, double* __restrict H3, double* __restrict un,
    double* __restrict P0, double* __restrict P1, double* __restrict P2, double* __restrict P3,
    double* __restrict w) {
    const double G = c.G, Gm1 = c.Gm1, Gm1Half = c.Gm1Half, T = c.T, r = c.r;
    FluxesAndPredictor(G, Gm1, Gm1Half, T, r, rho, mn, mt, E, lo - 1, lo - 1, hi, F0, F1, F2, F3,
                       H0, H1, H2, H3, un);
    for (int i = lo - 1; i <= hi; ++i) {
        const EulerFlux F = FluxOf(G, Gm1, Gm1Half, T, H0[i], H1[i], H2[i], H3[i]);
        P0[i] = F.f0;
        P1[i] = F.f1;
        P2[i] = F.f2;
        P3[i] = F.f3;
        w[i] = un[i] - un[i + 1];
    }
}

// The part of the line step that carries the dependence between lines, for
// the cells from..to once the faces before `from` are done: the drop dv from
// the tangential velocities of the line before (uPrev, already advanced) and
// after (uNext, not yet), the viscosity of faces from - 1 (first piece
// only) .. to, the density and tangential momentum fluxes (into P0 and P2)
// and their correctors, and the new tangential velocities into u.
[[gnu::always_inline]] inline void AdvanceCoupledKernel(
    const LwConsts& c, double* __restrict rho, double* __restrict mt, int lo, int from, int to,
    double* __restrict F0, double* __restrict F2, const double* __restrict w, double* __restrict nu,
    double* __restrict dv, const double* __restrict uPrev, const double* __restrict uNext,
    double* __restrict u) {
    const double nuCoef = c.nuCoef, r = c.r;
    const int face = from == lo ? lo - 1 : from;
    for (int i = from == lo ? lo - 1 : from + 1; i <= to + 1; ++i) dv[i] = uPrev[i] - uNext[i];
    for (int i = face; i <= to; ++i) {
        const double S = dv[i] + w[i] + 0.25 * dv[i + 1];
        nu[i] = Viscosity(nuCoef, S);
    }
    for (int i = face; i <= to; ++i) {
        F0[i] = F0[i] + nu[i] * (rho[i] - rho[i + 1]);
        F2[i] = F2[i] + nu[i] * (mt[i] - mt[i + 1]);
    }
    for (int i = from; i <= to; ++i) {
        rho[i] = rho[i] - (F0[i] - F0[i - 1]) * r;
        mt[i] = mt[i] - (F2[i] - F2[i - 1]) * r;
        u[i] = mt[i] / rho[i];
    }
}

// The rest of the line step, once the viscosity of every face is known: the
// normal momentum and energy fluxes (into P1 and P3) and their correctors.
[[gnu::always_inline]] inline void AdvanceRestKernel(const LwConsts& c, double* __restrict mn,
                                                     double* __restrict E, int lo, int hi,
                                                     double* __restrict F1, double* __restrict F3,
                                                     const double* __restrict nu) {
    const double r = c.r;
    for (int i = lo - 1; i <= hi; ++i) {
        F1[i] = F1[i] + nu[i] * (mn[i] - mn[i + 1]);
        F3[i] = F3[i] + nu[i] * (E[i] - E[i + 1]);
    }
    for (int i = lo; i <= hi; ++i) {
        mn[i] = mn[i] - (F1[i] - F1[i - 1]) * r;
        E[i] = E[i] - (F3[i] - F3[i - 1]) * r;
    }
}

// The arrays of a line of a parallel sweep in its band's slot: the fluxes
// of the predicted face states without the viscous term (P, then the face
// fluxes), the drops of the normal velocity across the faces (w), the old
// tangential velocities of the next line (ut), for the x sweep the row's
// conserved values (Q), and the new tangential velocities (U). The
// viscosity and dv of the band in hand are its member's (LineArrays::band).
enum LwArray { kLwP0, kLwP1, kLwP2, kLwP3, kLwW, kLwUt, kLwQ0, kLwU = kLwQ0 + 4, kLwArrays };
// Cells of a line of n cells and the one beyond each end, in whole cache
// lines: the line length of a work array and of a band's slot. The arrays of
// a line lie together, so that they stay in the cache of the member that
// advances it.
constexpr int LwLineCells(int n) {
    return (n + 2 + 7) / 8 * 8;
}
// Lines of a band, the lines a member advances together. Along x a band is
// the rows of one cache line of the field's columns (a column's stride is a
// whole number of cache lines, GridExtent), so that the band alone reads and
// writes them.
constexpr int kLwBandX = 8, kLwBandY = 8, kLwBandMax = 8;
static_assert(GridExtent::For(1, 1).stride % kLwBandX == 0);
// How many columns ahead the copy of a band's rows asks for the next ones,
// and that of the one-thread x sweep's rows.
constexpr int kLwPrefetch = 8;
constexpr int kLwPrefetchRows = 32;
// Cells of a piece of a parallel sweep's preparation.
constexpr int kLwPreparePiece = 128;
// Cells the first line of a band advances per hand-over, unless it reaches
// its end: the band after can go on once the band's last line is a piece on.
constexpr int kLwPieceX = 32, kLwPieceY = 16;
// A band starts once the band before is a piece ahead, so a sweep keeps at
// most one band per piece of a line busy, and one more: more members than
// that would only wait, and each is one more thread whose loss of its core
// holds up the wavefront.
// Cells lo..hi of `count` rows of one component of the column-major field
// (cell x of row r at col0[x * stride + r]) into contiguous rows (at
// rows[r * rowCells + x]), and back. Column by column, so that a column's
// cache lines are taken once for all the rows (and its page once), the
// columns up to `last` asked for ahead.
template <int kCount>
void RowsOutOf(double* __restrict rows, std::size_t rowCells, const double* __restrict col0,
               int stride, int count, int lo, int hi, int last, int prefetch = kLwPrefetch) {
    const int n = kCount > 0 ? kCount : count;
    const double* col = col0 + static_cast<std::ptrdiff_t>(lo) * stride;
    const std::ptrdiff_t ahead = static_cast<std::ptrdiff_t>(prefetch) * stride;
    for (int x = lo; x <= hi; ++x, col += stride) {
        if (x + prefetch <= last) {
            for (int r = 0; r < n - 1; r += 8) __builtin_prefetch(col + ahead + r);
            __builtin_prefetch(col + ahead + n - 1);
        }
        for (int r = 0; r < n; ++r) rows[r * rowCells + x] = col[r];
    }
}
template <int kCount>
void RowsInto(double* __restrict col0, int stride, const double* __restrict rows,
              std::size_t rowCells, int count, int lo, int hi) {
    const int n = kCount > 0 ? kCount : count;
    double* col = col0 + static_cast<std::ptrdiff_t>(lo) * stride;
    for (int x = lo; x <= hi; ++x, col += stride)
        for (int r = 0; r < n; ++r) col[r] = rows[r * rowCells + x];
}
void VelocityDrop(double* __restrict dv, const double* __restrict rhoB,
                  const double* __restrict rhoVB, const double* __restrict rhoA,
                  const double* __restrict rhoVA, int lo, int hi) {
    for (int x = lo; x <= hi; ++x) dv[x] = rhoVB[x] / rhoB[x] - rhoVA[x] / rhoA[x];
}

int BusyBands(int lineCells, int piece) {
    return (lineCells + piece - 1) / piece + 1;
}

// Advances cells from..to of one contiguous line of cells lo..hi with the
// work arrays s; it reads cells up to to + 1 and s.dv, the drop of the
// tangential velocity across each cell between its two transverse
// neighbours. A line may go in pieces, each from the cell after the last:
// the piece before left the flux of the face before `from` and the flux, the
// normal velocity and dv of cell `from` in the arrays (a piece computes a
// face once, from the values before the line's update).
[[gnu::always_inline]] inline void LineStepKernel(
    const LwConsts& c, double* __restrict rho, double* __restrict mn, double* __restrict mt,
    double* __restrict E, int lo, int from, int to, double* __restrict F0, double* __restrict F1,
    double* __restrict F2, double* __restrict F3, double* __restrict H0, double* __restrict H1,
    double* __restrict H2, double* __restrict H3, double* __restrict un, double* __restrict nu,
    const double* __restrict dv) {
    const double G = c.G, nuCoef = c.nuCoef, Gm1 = c.Gm1, Gm1Half = c.Gm1Half, T = c.T, r = c.r;
    const int face = from == lo ? lo - 1 : from;
    // Components in the order rho, normal momentum, tangential momentum, E.

    // 1. Cell fluxes and normal velocities; 2. predictor at face i + 1/2.
    FluxesAndPredictor(G, Gm1, Gm1Half, T, r, rho, mn, mt, E, from == lo ? lo - 1 : from + 1, face,
                       to, F0, F1, F2, F3, H0, H1, H2, H3, un);
    // 3. Viscosity of face i + 1/2: S measures the compression there.
    for (int i = face; i <= to; ++i) {
        const double S = dv[i] + (un[i] - un[i + 1]) + 0.25 * dv[i + 1];
        nu[i] = Viscosity(nuCoef, S);
    }
    // Flux of the predicted face state, plus the viscous term.
    for (int i = face; i <= to; ++i) {
        const EulerFlux F = FluxOf(G, Gm1, Gm1Half, T, H0[i], H1[i], H2[i], H3[i]);
        F0[i] = F.f0 + nu[i] * (rho[i] - rho[i + 1]);
        F1[i] = F.f1 + nu[i] * (mn[i] - mn[i + 1]);
        F2[i] = F.f2 + nu[i] * (mt[i] - mt[i + 1]);
        F3[i] = F.f3 + nu[i] * (E[i] - E[i + 1]);
    }
    // 4. Corrector. (F[from - 1] is the face flux; step 3 wrote every face first.)
    for (int i = from; i <= to; ++i) {
        rho[i] = rho[i] - (F0[i] - F0[i - 1]) * r;
        mn[i] = mn[i] - (F1[i] - F1[i - 1]) * r;
        mt[i] = mt[i] - (F2[i] - F2[i - 1]) * r;
        E[i] = E[i] - (F3[i] - F3[i - 1]) * r;
    }
}

// The kernels above built for each instruction set, called through these.
struct LwKernels {
    void (*prepare)(const LwConsts&, const double*, const double*, const double*, const double*,
                    int, int, double*, double*, double*, double*, double*, double*, double*,
                    double*, double*, double*, double*, double*, double*, double*);
    void (*coupled)(const LwConsts&, double*, double*, int, int, int, double*, double*,
                    const double*, double*, double*, const double*, const double*, double*);
    void (*rest)(const LwConsts&, double*, double*, int, int, double*, double*, const double*);
    void (*line)(const LwConsts&, double*, double*, double*, double*, int, int, int, double*,
                 double*, double*, double*, double*, double*, double*, double*, double*, double*,
                 const double*);
};

#define AEROSTEP_LW_KERNELS(name, attributes)                                                    \
    attributes void name##Prepare(                                                               \
        const LwConsts& c, const double* __restrict rho, const double* __restrict mn,            \
        const double* __restrict mt, const double* __restrict E, int lo, int hi,                 \
        double* __restrict F0, double* __restrict F1, double* __restrict F2,                     \
        double* __restrict F3, double* __restrict H0, double* __restrict H1,                     \
        double* __restrict H2, double* __restrict H3, double* __restrict un,                     \
        double* __restrict P0, double* __restrict P1, double* __restrict P2,                     \
        double* __restrict P3, double* __restrict w) {                                           \
        PrepareLineKernel(c, rho, mn, mt, E, lo, hi, F0, F1, F2, F3, H0, H1, H2, H3, un, P0, P1, \
                          P2, P3, w);                                                            \
    }                                                                                            \
    attributes void name##Coupled(                                                               \
        const LwConsts& c, double* __restrict rho, double* __restrict mt, int lo, int from,      \
        int to, double* __restrict F0, double* __restrict F2, const double* __restrict w,        \
        double* __restrict nu, double* __restrict dv, const double* __restrict uPrev,            \
        const double* __restrict uNext, double* __restrict u) {                                  \
        AdvanceCoupledKernel(c, rho, mt, lo, from, to, F0, F2, w, nu, dv, uPrev, uNext, u);      \
    }                                                                                            \
    attributes void name##Rest(const LwConsts& c, double* __restrict mn, double* __restrict E,   \
                               int lo, int hi, double* __restrict F1, double* __restrict F3,     \
                               const double* __restrict nu) {                                    \
        AdvanceRestKernel(c, mn, E, lo, hi, F1, F3, nu);                                         \
    }                                                                                            \
    attributes void name##Line(                                                                  \
        const LwConsts& c, double* __restrict rho, double* __restrict mn, double* __restrict mt, \
        double* __restrict E, int lo, int from, int to, double* __restrict F0,                   \
        double* __restrict F1, double* __restrict F2, double* __restrict F3,                     \
        double* __restrict H0, double* __restrict H1, double* __restrict H2,                     \
        double* __restrict H3, double* __restrict un, double* __restrict nu,                     \
        const double* __restrict dv) {                                                           \
        LineStepKernel(c, rho, mn, mt, E, lo, from, to, F0, F1, F2, F3, H0, H1, H2, H3, un, nu,  \
                       dv);                                                                      \
    }

AEROSTEP_FOR_EACH_ISA(AEROSTEP_LW_KERNELS)
#undef AEROSTEP_LW_KERNELS

LwKernels KernelsFor(SweepIsa isa) {
    switch (isa) {
#if defined(__x86_64__)
        case SweepIsa::Avx2:
            return {Avx2Prepare, Avx2Coupled, Avx2Rest, Avx2Line};
        case SweepIsa::Avx512:
            return {Avx512Prepare, Avx512Coupled, Avx512Rest, Avx512Line};
#endif
        default:
            return {BaselinePrepare, BaselineCoupled, BaselineRest, BaselineLine};
    }
}

}  // namespace

void LaxWendroffSweeps::SetIsa(SweepIsa isa) {
    m_isa = SweepIsaAvailable(isa) ? isa : SweepIsa::Baseline;
}

void LaxWendroffSweeps::LineStep(double* rho, double* mn, double* mt, double* E, int lo, int from,
                                 int to, double r) {
    const LwConsts c{m_state.params.G,   m_state.params.ViscosityCoef, m_state.gc.Gm1,
                     m_state.gc.Gm1Half, m_state.gc.ThreeMinusGHalf,   r};
    LineArrays& w = m_line;
    const LwScratch s{{w.F[0].data() + 1, w.F[1].data() + 1, w.F[2].data() + 1, w.F[3].data() + 1},
                      {w.H[0].data() + 1, w.H[1].data() + 1, w.H[2].data() + 1, w.H[3].data() + 1},
                      w.un.data() + 1,
                      w.nu.data() + 1,
                      w.dv.data() + 1};
    KernelsFor(m_isa).line(c, rho, mn, mt, E, lo, from, to, s.F[0], s.F[1], s.F[2], s.F[3], s.H[0],
                           s.H[1], s.H[2], s.H[3], s.un, s.nu, s.dv);
}

void LaxWendroffSweeps::SweepX(int xLo, int xHi, int yLo, int yHi, double ratio, int members) {
    if (yLo > yHi) return;
    if (xLo <= xHi) members = std::min(members, BusyBands(xHi - xLo + 1, kLwPieceX));
    if (members > 1 && xLo <= xHi) {
        Parallel(true, xLo, xHi, yLo, yHi, ratio, members);
        return;
    }
    if (xLo > xHi) return;
    FlowField& f = m_state.field;
    double* const q[4] = {f.rho.data(), f.rhoU.data(), f.rhoV.data(), f.energy.data()};
    double* const dv = m_line.dv.data() + 1;
    // rows(k, r)[x]: cell x of row y0 - 1 + r of component k.
    const auto rows = [this](int k, int r) {
        return m_rows.data() + static_cast<std::size_t>(k * (kLwBlock + 2) + r) * m_lineCells + 1;
    };
    const int stride = f.extent.stride;
    LineArrays& w = m_line;
    Carry* const carry = m_carry.data();

    // The rows are advanced in order, in place, each in pieces: the piece
    // of row y in strip t ends at cell edge(t) - (y - yLo), as the viscosity
    // of a face reads the tangential velocity of the row below advanced one
    // cell beyond it. A strip advances the rows' pieces bottom to top, in
    // blocks of kLwBlock rows, copied with the row below and above into
    // contiguous rows and back (a cache line of the column-major field holds
    // several rows), so that the cache lines a block shares with the block
    // before are still in the cache, and a strip's copies and work arrays
    // stay there too.
    // Rows no longer than a strip go whole, in one strip.
    const int skew = yHi - yLo;
    const int width = xHi - xLo + 1 <= kLwStrip ? xHi - xLo + 1 + skew : kLwStrip;
    for (int edge = xLo - 1 + width, prev = xLo - 1;; prev = edge, edge += width) {
        for (int y0 = yLo; y0 <= yHi;) {
            const int y1 = std::min(y0 + kLwBlock - 1, yHi);
            const int n = y1 - y0 + 1;
            // The pieces of its rows: row y, s = y - yLo, from prev - s + 1 to
            // edge - s, within xLo..xHi.
            const int s0 = y0 - yLo;
            const int hiCell = std::min(edge - s0, xHi);
            if (hiCell < xLo) break;  // this block and the ones above start later
            const int loCell = std::max(prev - (s0 + n - 1) + 1, xLo);
            if (hiCell >= loCell) {
                const int cLo = loCell - 1, cHi = hiCell + 1;
                for (int k = 0; k < 4; ++k) {
                    double* const dst = rows(k, 0);
                    const double* const src = q[k] + f.Idx(0, y0 - 1);
                    if (n == kLwBlock)
                        RowsOutOf<kLwBlock + 2>(dst, m_lineCells, src, stride, n + 2, cLo, cHi, cHi,
                                                kLwPrefetchRows);
                    else
                        RowsOutOf<0>(dst, m_lineCells, src, stride, n + 2, cLo, cHi, cHi,
                                     kLwPrefetchRows);
                }
                for (int k = 0; k < n; ++k) {
                    const int sk = s0 + k;
                    const int from = std::max(prev - sk + 1, xLo);
                    const int to = std::min(edge - sk, xHi);
                    if (to < from) continue;
                    const int r = k + 1;
                    Carry& cy = carry[y0 + k];
                    if (from > xLo) {
                        for (int c = 0; c < 4; ++c) {
                            w.F[c][from] = cy.face[c];  // face from - 1, at +1
                            w.F[c][from + 1] = cy.cell[c];
                        }
                        w.un[from + 1] = cy.un;
                        w.dv[from + 1] = cy.dv;
                    }
                    // The drop of v across each cell between the row below
                    // (already advanced) and the row above.
                    VelocityDrop(dv, rows(0, r - 1), rows(2, r - 1), rows(0, r + 1), rows(2, r + 1),
                                 from == xLo ? xLo - 1 : from + 1, to + 1);
                    LineStep(rows(0, r), rows(1, r), rows(2, r), rows(3, r), xLo, from, to, ratio);
                    if (to < xHi) {
                        for (int c = 0; c < 4; ++c) {
                            cy.face[c] = w.F[c][to + 1];
                            cy.cell[c] = w.F[c][to + 2];
                        }
                        cy.un = w.un[to + 2];
                        cy.dv = w.dv[to + 2];
                    }
                }
                // Back into the field: every cell of the block's rows between
                // the first piece's start and the last's end; those outside a
                // row's own piece go back as they were copied.
                for (int k = 0; k < 4; ++k) {
                    double* const dst = q[k] + f.Idx(0, y0);
                    const double* const src = rows(k, 1);
                    if (n == kLwBlock)
                        RowsInto<kLwBlock>(dst, stride, src, m_lineCells, n, loCell, hiCell);
                    else
                        RowsInto<0>(dst, stride, src, m_lineCells, n, loCell, hiCell);
                }
            }
            y0 = y1 + 1;
        }
        if (edge - skew >= xHi) break;
    }
}

void LaxWendroffSweeps::SweepY(int xLo, int xHi, int yLo, int yHi, double r, int members) {
    if (xLo > xHi) return;
    if (yLo <= yHi) members = std::min(members, BusyBands(yHi - yLo + 1, kLwPieceY));
    if (members > 1 && yLo <= yHi) {
        Parallel(false, yLo, yHi, xLo, xHi, r, members);
        return;
    }
    FlowField& f = m_state.field;
    double* const du = m_line.dv.data() + 1;

    for (int x = xLo; x <= xHi; ++x) {
        // The cache lines the next column reads first: its right neighbour's
        // density and momentum along x, and its own rhoV and energy.
        if (x + 2 <= xHi + 1)
            for (int y = yLo - 1; y <= yHi + 1; y += 8) {
                __builtin_prefetch(f.rho.data() + f.Idx(x + 2, y));
                __builtin_prefetch(f.rhoU.data() + f.Idx(x + 2, y));
                __builtin_prefetch(f.rhoV.data() + f.Idx(x + 1, y));
                __builtin_prefetch(f.energy.data() + f.Idx(x + 1, y));
            }
        // The drop of u across each cell between the column on the left
        // (already advanced) and the one on the right.
        const double* const rhoL = f.rho.data() + f.Idx(x - 1, 0);
        const double* const rhoUL = f.rhoU.data() + f.Idx(x - 1, 0);
        const double* const rhoR = f.rho.data() + f.Idx(x + 1, 0);
        const double* const rhoUR = f.rhoU.data() + f.Idx(x + 1, 0);
        for (int y = yLo - 1; y <= yHi + 1; ++y) du[y] = rhoUL[y] / rhoL[y] - rhoUR[y] / rhoR[y];
        // A column is contiguous: it is advanced in place, normal momentum rhoV.
        LineStep(f.rho.data() + f.Idx(x, 0), f.rhoV.data() + f.Idx(x, 0),
                 f.rhoU.data() + f.Idx(x, 0), f.energy.data() + f.Idx(x, 0), yLo, yLo, yHi, r);
    }
}

void LaxWendroffSweeps::LineArrays::Size(int cells) {
    const auto n = static_cast<std::size_t>(cells);
    if (un.size() == n) return;
    for (Line& a : F) a.assign(n, 0.0);
    for (Line& a : H) a.assign(n, 0.0);
    un.assign(n, 0.0);
    nu.assign(n, 0.0);
    dv.assign(n, 0.0);
}

namespace {
// Doubles of a band's slot in the ring of a parallel sweep.
std::size_t LwSlotDoubles(int lineCells) {
    return static_cast<std::size_t>(kLwBandMax) * kLwArrays * static_cast<std::size_t>(lineCells);
}
}  // namespace

int LaxWendroffSweeps::RingSlots(int members, const GridExtent& extent) {
    // Slots for every band of a sweep and one more per member (so that each
    // can prepare all its bands ahead) where they fit kLwRingBytes, and never
    // fewer than kLwSlotsPerMember per member.
    const int bands = std::max(extent.rows, extent.columns) / kLwBandMax + 2;
    const std::size_t slotBytes = sizeof(double) * LwSlotDoubles(LwLineCells(extent.LongestLine()));
    const int fit = static_cast<int>(std::min<std::size_t>(kLwRingBytes / slotBytes, 1 << 20));
    return std::max(members * kLwSlotsPerMember, std::min(bands + members, fit));
}

// Doubles of the ring of a team of `members`: its slots, and for each band
// of either direction and the line before the range a line of new tangential
// velocities.
std::size_t LaxWendroffSweeps::RingDoubles(int members, const GridExtent& extent) {
    const int lineCells = LwLineCells(extent.LongestLine());
    const auto lastLines = [](int lines, int cells) {
        return static_cast<std::size_t>(lines / kLwBandMax + 3) *
               static_cast<std::size_t>(LwLineCells(cells));
    };
    return static_cast<std::size_t>(RingSlots(members, extent)) * LwSlotDoubles(lineCells) +
           std::max(lastLines(extent.rows, extent.columns),
                    lastLines(extent.columns, extent.rows)) +
           8;
}

std::uint64_t LaxWendroffSweeps::TeamBytes(int threads, const GridExtent& extent) {
    if (threads <= 1) return 0;
    const auto lineCells = static_cast<std::uint64_t>(LwLineCells(extent.LongestLine()));
    const std::uint64_t lines =
        static_cast<std::uint64_t>(threads) * (13 + 2 * kLwBandMax) * lineCells;
    return sizeof(double) * (RingDoubles(threads, extent) + lines) +
           sizeof(Progress) * static_cast<std::uint64_t>(extent.LongestLine());
}

void LaxWendroffSweeps::Size(int threads, const GridExtent& extent) {
    const bool regrid = !(extent == m_extent) || m_rows.empty();
    m_extent = extent;
    m_lineCells = LwLineCells(extent.LongestLine());
    m_strideX = LwLineCells(extent.columns);
    m_strideY = LwLineCells(extent.rows);
    m_line.Size(m_lineCells);
    if (regrid) {
        m_rows.assign(static_cast<std::size_t>(4) * (kLwBlock + 2) * m_lineCells, 0.0);
        m_carry.assign(static_cast<std::size_t>(extent.rows), Carry{});
    }
    if (threads <= 1) {
        m_members.clear();
        m_members.shrink_to_fit();
        m_ring.clear();
        m_ring.shrink_to_fit();
        m_slots = 0;
        m_progress.clear();
        m_progress.shrink_to_fit();
        m_bandSlots.clear();
        m_bandSlots.shrink_to_fit();
        return;
    }
    while (static_cast<int>(m_members.size()) < threads)
        m_members.push_back(std::make_unique<LineArrays>());
    m_members.resize(static_cast<size_t>(threads));
    for (auto& m : m_members) {
        m->Size(m_lineCells);
        m->band.assign(static_cast<std::size_t>(2 * kLwBandMax) * m_lineCells, 0.0);
    }
    // One cache line more, so that the ring can start on one.
    m_slots = RingSlots(threads, extent);
    const std::size_t ring = RingDoubles(threads, extent);
    if (m_ring.size() != ring) {
        m_ring.clear();
        m_ring.shrink_to_fit();
        m_ring.assign(ring, 0.0);
    }
    if (regrid || m_progress.empty()) {
        m_progress = std::vector<Progress>(static_cast<std::size_t>(extent.LongestLine()));
        m_bandSlots.assign(static_cast<std::size_t>(extent.LongestLine()), 0);
    }
}

// The line step split in three. The part that reads the line alone (cell
// fluxes, predictors, their fluxes) comes first. Line L then reads the new
// tangential velocities of line L - 1 and the old ones of line L + 1, which
// only the viscosity needs; the viscosity of a face and the new density and
// tangential momentum of a cell follow from them, and from those the line's
// new tangential velocities; the normal momentum and the energy come last
// and hold up no other line.
//
// The lines go in bands of eight, and member m of a team of n takes bands
// m, m + n, m + 2n, ... It prepares the lines of its bands in order, taking
// the old velocities of the line after each before anything of that line's
// band moves, and advances the coupled part of a band as a wavefront: cell i
// of a line once the line before has advanced past i + 1, the band's first
// line after the last line of the band before, a piece of cells at a time;
// then it publishes how far the band's last line has got. A member that
// waits for the band before prepares its next lines meanwhile, so what
// passes from band to band is the thin coupled part alone, and the rest of a
// band (normal momentum, energy, and along x the copy of its rows back into
// the field) follows the band's own wavefront without holding up the next.
// A band waits only for the band before it, so the sweep ends whichever
// thread runs which index.
//
// The line arrays of a band live in one of its member's slots of the ring
// from their preparation until the band is done, so the team holds the lines
// in flight rather than arrays of the whole field; a member prepares ahead
// no further than its slots reach.
//
// Every value is computed with the operations of the line step in the same
// order, so the results are those of the line-by-line sweep, for any team size.
//
// The limit that remains is the coupled part: a line's new densities and
// tangential momenta need the line before it finished up to the next cell,
// so they form one wavefront across all the lines of the sweep, whose length
// is the coupled work of a line plus one hand-over lag per band, and which
// keeps at most BusyBands bands at work at once. Whatever more members could
// take of the independent part (cell fluxes, predictors, their fluxes) would
// have to travel between cores to the band that needs it, and every band in
// the wavefront is one more thread that stalls it when it loses its core.
void LaxWendroffSweeps::Parallel(bool alongX, int lo, int hi, int first, int last, double r,
                                 int members) {
    const int stride = alongX ? m_strideX : m_strideY;
    // The ring starts on a cache line, so that different lines never share one.
    double* const ring = reinterpret_cast<double*>(
        (reinterpret_cast<std::uintptr_t>(m_ring.data()) + 63) & ~std::uintptr_t{63});
    FlowField& f = m_state.field;
    // The conserved values in line order: rho, normal and tangential momentum, E.
    double* const field[4] = {f.rho.data(), alongX ? f.rhoU.data() : f.rhoV.data(),
                              alongX ? f.rhoV.data() : f.rhoU.data(), f.energy.data()};
    static_assert(kLwBandX == kLwBandY);
    constexpr int bandLines = kLwBandX;
    // Along x the bands start on the field's cache lines.
    const int base = alongX ? first - first % kLwBandX : first;
    const int bands = (last - base) / bandLines + 1;
    auto bandFirst = [&](int b) { return std::max(first, base + b * bandLines); };
    auto bandLast = [&](int b) { return std::min(last, base + b * bandLines + bandLines - 1); };
    Progress* const progress = m_progress.data();
    for (int b = 0; b < bands; ++b) progress[b].cell.store(lo - 1, std::memory_order_relaxed);
    const LwConsts c{m_state.params.G,   m_state.params.ViscosityCoef, m_state.gc.Gm1,
                     m_state.gc.Gm1Half, m_state.gc.ThreeMinusGHalf,   r};
    const int piece = alongX ? kLwPieceX : kLwPieceY;
    const LwKernels kernels = KernelsFor(m_isa);
    // The members left out sleep through the sweep.
    const int active = std::min({members, m_team.Size(), bands});
    const ScopedUse use(m_team, active);
    // Band b takes slot b / active (mod depth) of its member's depth slots
    // (the fewer the members, the more slots each has), free again once the
    // member is done with the band before in it. The new tangential
    // velocities of a band's last line, which the band after reads, and of
    // the line before the range have lines of their own.
    const int depth = std::max(1, m_slots / active);
    const std::size_t slotDoubles = LwSlotDoubles(m_lineCells);
    int* const slotOf = m_bandSlots.data();
    for (int b = 0; b < bands; ++b) slotOf[b] = (b % active) * depth + (b / active) % depth;
    auto array = [&](int a, int line) {
        const int b = (line - base) / bandLines;
        return ring + static_cast<std::size_t>(slotOf[b]) * slotDoubles +
               (static_cast<std::size_t>(line - base - b * bandLines) * kLwArrays + a) * stride + 1;
    };
    // From a line's array to the same array of the next line of its band.
    const std::size_t lineStep = static_cast<std::size_t>(kLwArrays) * stride;
    double* const lastU = ring + static_cast<std::size_t>(m_slots) * slotDoubles;
    auto U = [&](int line) {
        if (line < first) return lastU + 1;
        const int b = (line - base) / bandLines;
        if (line == std::min(last, base + b * bandLines + bandLines - 1))
            return lastU + static_cast<std::size_t>(b + 1) * stride + 1;
        return array(kLwU, line);
    };
    auto Q = [&](int line, int k) {
        return alongX ? array(kLwQ0 + k, line) : field[k] + f.Idx(line, 0);
    };

    // The tangential velocities of cells a..b of line l as the field holds them.
    auto velocities = [&](int l, int a, int b, double* u) {
        const double* rho = field[0] + f.Idx(alongX ? 0 : l, alongX ? l : 0);
        const double* mt = field[2] + f.Idx(alongX ? 0 : l, alongX ? l : 0);
        const int step = alongX ? f.extent.stride : 1;
        for (int i = a; i <= b; ++i) u[i] = mt[i * step] / rho[i * step];
    };

    m_team.Run([&](int member, int) {
        if (member >= active) return;
        const int size = active;
        LineArrays& buf = *m_members[static_cast<size_t>(member)];
        auto nu = [&](int k) {
            return buf.band.data() + static_cast<std::size_t>(2 * k) * m_lineCells + 1;
        };
        auto dv = [&](int k) {
            return buf.band.data() + static_cast<std::size_t>(2 * k + 1) * m_lineCells + 1;
        };
        const LwScratch s{
            {buf.F[0].data() + 1, buf.F[1].data() + 1, buf.F[2].data() + 1, buf.F[3].data() + 1},
            {buf.H[0].data() + 1, buf.H[1].data() + 1, buf.H[2].data() + 1, buf.H[3].data() + 1},
            buf.un.data() + 1,
            buf.nu.data() + 1,
            buf.dv.data() + 1};
        // The band in hand, and the next piece of the member's bands to
        // prepare: band, line in it (-1: along x, the copy of its rows), and
        // the piece's first cell.
        int band = member;
        const int firstLine = alongX ? -1 : 0;
        const int firstCell = alongX ? lo - 1 : lo;
        int prepBand = member, prepLine = firstLine, prepCell = firstCell;
        // Prepares it; false when every line of the member's bands is
        // prepared or the member's slots are full. The pieces are short, so
        // that a member that prepares while it waits goes on soon after the
        // band before has got far enough. Pieces of a line recompute the
        // values at their common cells from the same values before the sweep.
        auto prepareOne = [&] {
            if (prepBand >= bands || prepBand >= band + depth * size) return false;
            const int l0 = bandFirst(prepBand);
            const int l1 = bandLast(prepBand);
            const int from = prepCell;
            if (prepLine < 0) {
                const int to = std::min(from + kLwPreparePiece - 1, hi + 1);
                const int n = l1 - l0 + 1;
                for (int k = 0; k < 4; ++k) {
                    double* const rows = array(kLwQ0 + k, l0);
                    const double* const col0 = field[k] + f.Idx(0, l0);
                    if (n == kLwBandX)
                        RowsOutOf<kLwBandX>(rows, lineStep, col0, f.extent.stride, n, from, to,
                                            hi + 1);
                    else
                        RowsOutOf<0>(rows, lineStep, col0, f.extent.stride, n, from, to, hi + 1);
                }
                prepLine = to == hi + 1 ? 0 : -1;
                prepCell = to == hi + 1 ? lo : to + 1;
                return true;
            }
            const int l = l0 + prepLine;
            const int to = std::min(from + kLwPreparePiece - 1, hi);
            kernels.prepare(c, Q(l, 0), Q(l, 1), Q(l, 2), Q(l, 3), from, to, s.F[0], s.F[1], s.F[2],
                            s.F[3], s.H[0], s.H[1], s.H[2], s.H[3], s.un, array(kLwP0, l),
                            array(kLwP1, l), array(kLwP2, l), array(kLwP3, l), array(kLwW, l));
            // The end cells do not move; the next line reads them with the
            // first piece.
            if (from == lo) {
                double* const u = U(l);
                u[lo - 1] = Q(l, 2)[lo - 1] / Q(l, 0)[lo - 1];
                u[hi + 1] = Q(l, 2)[hi + 1] / Q(l, 0)[hi + 1];
            }
            // The old velocities of the next line; a row after the band is
            // read from the field, which its band writes back only once it
            // has followed this band's wavefront.
            double* const ut = array(kLwUt, l);
            if (alongX && l == l1) {
                velocities(l + 1, from - 1, to + 1, ut);
            } else {
                const double* rho = Q(l + 1, 0);
                const double* mt = Q(l + 1, 2);
                for (int i = from - 1; i <= to + 1; ++i) ut[i] = mt[i] / rho[i];
            }
            if (to < hi) {
                prepCell = to + 1;
            } else if (l == l1) {
                prepBand += size;
                prepLine = firstLine;
                prepCell = firstCell;
            } else {
                ++prepLine;
                prepCell = lo;
            }
            return true;
        };

        for (int b = member; b < bands; b += size) {
            band = b;
            const int l0 = bandFirst(b);
            const int n = bandLast(b) - l0 + 1;
            while (prepBand <= b) prepareOne();
            // The line before the range does not move.
            if (b == 0) velocities(first - 1, lo - 1, hi + 1, U(first - 1));
            // The coupled part as a wavefront over the band's lines.
            int done[kLwBandMax];
            std::fill(done, done + n, lo - 1);
            while (done[n - 1] < hi) {
                // The first line's next piece, once the band before has got
                // one cell further (or to the end).
                int to = std::min(done[0] + piece, hi);
                if (b > 0) {
                    const int need = to < hi ? to + 1 : hi;
                    // Before the band's first piece the band before may be
                    // far behind: the member prepares its next band meanwhile.
                    std::atomic<int>& p = progress[b - 1].cell;
                    while (p.load(std::memory_order_acquire) < need && done[0] < lo &&
                           prepareOne()) {
                    }
                    AwaitAtLeast(p, need);
                }
                for (int k = 0; k < n; ++k) {
                    if (k > 0) to = done[k - 1] >= hi ? hi : done[k - 1] - 1;
                    if (to <= done[k]) continue;
                    const int l = l0 + k;
                    kernels.coupled(c, Q(l, 0), Q(l, 2), lo, done[k] + 1, to, array(kLwP0, l),
                                    array(kLwP2, l), array(kLwW, l), nu(k), dv(k), U(l - 1),
                                    array(kLwUt, l), U(l));
                    done[k] = to;
                }
                Publish(progress[b].cell, done[n - 1]);
            }
            for (int k = 0; k < n; ++k) {
                const int l = l0 + k;
                kernels.rest(c, Q(l, 1), Q(l, 3), lo, hi, array(kLwP1, l), array(kLwP3, l), nu(k));
            }
            // The band's rows back into the field: the band alone writes
            // their cache lines, and no other band reads them any more.
            if (alongX)
                for (int k = 0; k < 4; ++k) {
                    const double* const rows = array(kLwQ0 + k, l0);
                    double* const col0 = field[k] + f.Idx(0, l0);
                    if (n == kLwBandX)
                        RowsInto<kLwBandX>(col0, f.extent.stride, rows, lineStep, n, lo, hi);
                    else
                        RowsInto<0>(col0, f.extent.stride, rows, lineStep, n, lo, hi);
                }
        }
    });
}

}  // namespace aerostep
