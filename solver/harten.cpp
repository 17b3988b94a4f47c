// Harten's second-order TVD sweeps in modified-flux form: Roe averages and
// the right eigenvectors of the Roe matrix on every face, minmod limiting of
// the characteristic wave strengths, and the entropy fix Q(z) = z^2 + 1/4 for
// every wave.
//
// A line is advanced in place: every step before the update only reads it,
// and the update of a cell reads no other cell of the line. Columns are
// advanced where they lie; rows are copied out in blocks and written back.
// Along its own direction a line reads two cells beyond the range on each
// side.
#include "solver/harten.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "solver/euler_flux.h"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace aerostep {

namespace {

// Components of the conserved state: rho, mx, my, E.
constexpr int kRho = 0, kMx = 1, kMy = 2, kE = 3;

// A face whose averaged state has no real sound speed.
struct BadFace {
    int i;
    double O;
};

// Advances cells first..last of one contiguous line in place: cell n of
// component c is Q[c][n]. CN is the component of the momentum normal to the
// faces, CT the tangential one. Steps 1 to 6 only read the line, and the
// update of cell n reads no other cell of it, so the line needs no copy of its
// own. Returns false, with the first failing face in `bad`, when O <= 0 on a
// face; the line is then left unchanged.
template <int CN, int CT, class Work>
[[gnu::always_inline]] inline bool HartenLine(Work& w, double G, const GammaConstants& k, double r,
                                              double* const Q[4], int first, int last,
                                              BadFace& bad) {
    const double Gm1 = k.Gm1, Gm1Half = k.Gm1Half, T = k.ThreeMinusGHalf;
    const double* const rho = Q[kRho];
    const double* const mn = Q[CN];
    const double* const mt = Q[CT];
    const double* const E = Q[kE];

    // 1. The cell values the faces share.
    for (int n = first - 2; n <= last + 2; ++n) {
        const double un = mn[n] / rho[n], ut = mt[n] / rho[n];
        const double ux = CN == kMx ? un : ut, uy = CN == kMx ? ut : un;
        w.un[n] = un;
        w.ut[n] = ut;
        w.e[n] = E[n] / rho[n];
        w.q2[n] = ux * ux + uy * uy;
    }

    // 2. Roe averages, wave strengths and Courant numbers of faces
    // first - 2 .. last + 1. O is tested after the loop; faces after a
    // failing one are computed but never used.
    for (int i = first - 2; i <= last + 1; ++i) {
        const double R = std::sqrt(rho[i + 1] / rho[i]);
        const double R1 = 1 + R;
        const double un = (w.un[i] + R * w.un[i + 1]) / R1;
        const double ut = (w.ut[i] + R * w.ut[i + 1]) / R1;
        const double H =
            (G * (w.e[i] + R * w.e[i + 1]) - Gm1Half * (w.q2[i] + R * w.q2[i + 1])) / R1;
        const double ux = CN == kMx ? un : ut, uy = CN == kMx ? ut : un;
        const double qh = (ux * ux + uy * uy) / 2;
        const double O = Gm1 * (H - qh);
        w.O[i] = O;
        const double c = std::sqrt(O);

        const double dRho = rho[i + 1] - rho[i];
        const double dMn = mn[i + 1] - mn[i];
        const double dMt = mt[i + 1] - mt[i];
        const double dE = E[i + 1] - E[i];
        const double a = (dMn - un * dRho) / c;
        const double b = Gm1 / O * (dE + qh * dRho - un * dMn - ut * dMt);
        w.alpha[0][i] = (b - a) / 2;
        w.alpha[1][i] = dRho - b;
        w.alpha[2][i] = (a + b) / 2;
        w.alpha[3][i] = dMt - ut * dRho;

        w.fun[i] = un;
        w.fut[i] = ut;
        w.fc[i] = c;
        w.fH[i] = H;
        w.fqh[i] = qh;

        // Families: 1 un - c, 2 entropy, 3 un + c, 4 shear.
        w.nu[0][i] = (un - c) * r;
        w.nu[1][i] = un * r;
        w.nu[2][i] = (un + c) * r;
        w.nu[3][i] = un * r;
    }
    for (int i = first - 2; i <= last + 1; ++i) {
        if (w.O[i] <= 0) {
            bad = {i, w.O[i]};
            return false;
        }
    }

    // 3. Minmod of the strengths on the two faces of cells first - 1 .. last + 1
    // (a zero strength counts as negative).
    for (int f = 0; f < 4; ++f) {
        const double* const al = w.alpha[f].data();
        double* const g = w.g[f].data();
        for (int i = first - 1; i <= last + 1; ++i) {
            const double s = al[i] > 0 ? 1.0 : -1.0;
            g[i] = s * std::max(0.0, std::min(std::fabs(al[i]), s * al[i - 1]));
        }
    }

    // 4. Phi of faces first - 1 .. last, with Q(z) = z^2 + 1/4 and
    // (Q(nu) - nu^2)/2 = 1/8. gt = (g_i+1 - g_i)/alpha where |alpha| > 0,
    // else 0, is formed in phi in three plain loops that vectorise: the
    // division for every face (by 1 where alpha is not used), the choice,
    // and Phi.
    for (int f = 0; f < 4; ++f) {
        const double* const al = w.alpha[f].data();
        const double* const nu = w.nu[f].data();
        const double* const g = w.g[f].data();
        double* const phi = w.phi[f].data();
        for (int i = first - 1; i <= last; ++i) {
            const double a = al[i];
            const double den = a > 0 || a < 0 ? a : 1.0;
            phi[i] = (g[i + 1] - g[i]) / den;
        }
        for (int i = first - 1; i <= last; ++i) {
            const double q = phi[i];
            phi[i] = std::fabs(al[i]) > 0 ? q : 0.0;
        }
        for (int i = first - 1; i <= last; ++i) {
            const double z = nu[i] + phi[i] / 8;
            phi[i] = (g[i] + g[i + 1]) / 8 - al[i] * (z * z + 0.25);
        }
    }

    // 5. Physical fluxes along the sweep of cells first - 1 .. last + 1.
    for (int n = first - 1; n <= last + 1; ++n) {
        const EulerFlux F = FluxOf(G, Gm1, Gm1Half, T, rho[n], mn[n], mt[n], E[n]);
        w.F[kRho][n] = F.f0;
        w.F[CN][n] = F.f1;
        w.F[CT][n] = F.f2;
        w.F[kE][n] = F.f3;
    }

    // 6. Dissipation D_c = sum over the families of R[c][f] Phi_f of faces
    // first - 1 .. last, summed from 0 in family order. The eigenvector
    // columns, in the order rho, normal momentum, tangential momentum, E:
    // (1, un - c, ut, H - un c), (1, un, ut, q^2/2), (1, un + c, ut, H + un c),
    // (0, 0, 1, ut).
    const double* const R0 = w.R[0][0].data();
    const double* const R1 = w.R[0][1].data();
    const double* const R2 = w.R[0][2].data();
    const double* const R3 = w.R[0][3].data();
    for (int i = first - 1; i <= last; ++i) {
        const double p0 = w.phi[0][i], p1 = w.phi[1][i], p2 = w.phi[2][i], p3 = w.phi[3][i];
        const double un = w.fun[i], ut = w.fut[i], c = w.fc[i], H = w.fH[i];
        const auto sum = [&](double e0, double e1, double e2, double e3) {
            return 0.0 + e0 * p0 + e1 * p1 + e2 * p2 + e3 * p3;
        };
        w.D[kRho][i] = sum(R0[i], R1[i], R2[i], R3[i]);
        w.D[CN][i] = sum(un - c, un, un + c, 0.0);
        w.D[CT][i] = sum(ut, ut, ut, 1.0);
        w.D[kE][i] = sum(H - un * c, w.fqh[i], H + un * c, ut);
    }

    // 7. Conservative update of cells first .. last.
    for (int c = 0; c < 4; ++c) {
        const double* const F = w.F[c].data();
        const double* const D = w.D[c].data();
        double* const q = Q[c];
        for (int n = first; n <= last; ++n)
            q[n] = q[n] - 0.5 * (r * (F[n + 1] - F[n - 1]) + D[n] - D[n - 1]);
    }
    return true;
}

// Lines longer than kWholeLineCells are advanced in pieces of at most
// kPieceCells cells on the packed arrays of a piece, at its own indices from
// 0, so that they stay in the first-level cache however long the line: a piece of
// cells a..b is HartenLine on the line from cell a - 2, which computes the
// values of its cells from cells a - 2 .. b + 2 as the whole line would. A
// piece's update writes cells the next piece reads (b - 1 and b), so their
// values from before the line are put back for the next piece and its own
// put in after it. Every face a piece tests lies at or after the faces the
// pieces before it tested, so the first failing face is the whole line's.
// With kUndo a failure puts the line back as it was (a column, advanced where
// it lies); without it the failing line is left part-way (a row's copy, which
// is never written back).
constexpr int kWholeLineCells = kHartenWholeLineCells;
constexpr int kPieceCells = kHartenPieceCells;

template <int CN, int CT, bool kUndo>
[[gnu::always_inline]] inline bool HartenPieces(HartenWorkspace& w, double G,
                                                const GammaConstants& k, double r,
                                                double* const Q[4], int first, int last,
                                                BadFace& bad) {
    const int cells = last - first + 1;
    if (cells <= kWholeLineCells) return HartenLine<CN, CT>(w, G, k, r, Q, first, last, bad);
    static_assert(kWholeLineCells >= kPieceCells);
    const int pieces = (cells + kPieceCells - 1) / kPieceCells;
    double before[4][2] = {}, after[4][2] = {};
    for (int j = 0; j < pieces; ++j) {
        const int a = first + static_cast<int>(static_cast<long>(cells) * j / pieces);
        const int b = first + static_cast<int>(static_cast<long>(cells) * (j + 1) / pieces) - 1;
        double* const P[4] = {Q[0] + a - 2, Q[1] + a - 2, Q[2] + a - 2, Q[3] + a - 2};
        const bool more = j + 1 < pieces;
        if (more) {
            for (int c = 0; c < 4; ++c) before[c][0] = Q[c][b - 1], before[c][1] = Q[c][b];
            // The cells the next piece reads beyond this one's, fetched while
            // this one is advanced.
            const int next = first + static_cast<int>(static_cast<long>(cells) * (j + 2) / pieces);
            for (int c = 0; c < 4; ++c)
                for (int n = b + 3; n < next + 2; n += 8) __builtin_prefetch(Q[c] + n, 0, 3);
        }
        // The cells this piece updates as they were, kept before it writes
        // them (the cells before it hold their old values again by then).
        if constexpr (kUndo)
            for (int c = 0; c < 4; ++c)
                std::memcpy(w.undo[c].data() + (a - first), Q[c] + a, sizeof(double) * (b - a + 1));
        if (!HartenLine<CN, CT>(w.piece, G, k, r, P, 2, b - a + 2, bad)) {
            bad.i += a - 2;
            if constexpr (kUndo)
                for (int c = 0; c < 4; ++c)
                    std::memcpy(Q[c] + first, w.undo[c].data(), sizeof(double) * (a - first));
            return false;
        }
        if (j > 0)
            for (int c = 0; c < 4; ++c) {
                const int e = a - 2;  // the last two cells of the piece before
                Q[c][e] = after[c][0], Q[c][e + 1] = after[c][1];
            }
        if (more)
            for (int c = 0; c < 4; ++c) {
                after[c][0] = Q[c][b - 1], after[c][1] = Q[c][b];
                Q[c][b - 1] = before[c][0], Q[c][b] = before[c][1];
            }
    }
    return true;
}

// The line step of rows and of columns built for each instruction set the
// sweeps can run on; -ffp-contract=off holds for all of them and every
// operation is rounded alone, so all give the same bits.
using LineStep = bool (*)(HartenWorkspace&, double, const GammaConstants&, double, double* const[4],
                          int, int, BadFace&);
struct LineSteps {
    LineStep row, column;
    LineStep rowPiece;  // a row of at most kPieceCells cells, on the piece's arrays
};

#define AEROSTEP_HARTEN_STEPS(name, attributes)                                                   \
    attributes bool name##Row(HartenWorkspace& w, double G, const GammaConstants& k, double r,    \
                              double* const Q[4], int first, int last, BadFace& bad) {            \
        return HartenPieces<kMx, kMy, false>(w, G, k, r, Q, first, last, bad);                    \
    }                                                                                             \
    attributes bool name##Column(HartenWorkspace& w, double G, const GammaConstants& k, double r, \
                                 double* const Q[4], int first, int last, BadFace& bad) {         \
        return HartenPieces<kMy, kMx, true>(w, G, k, r, Q, first, last, bad);                     \
    }                                                                                             \
    attributes bool name##RowPiece(HartenWorkspace& w, double G, const GammaConstants& k,         \
                                   double r, double* const Q[4], int first, int last,             \
                                   BadFace& bad) {                                                \
        return HartenLine<kMx, kMy>(w.piece, G, k, r, Q, first, last, bad);                       \
    }

AEROSTEP_FOR_EACH_ISA(AEROSTEP_HARTEN_STEPS)
#undef AEROSTEP_HARTEN_STEPS

LineSteps StepsFor(SweepIsa isa) {
    switch (isa) {
#if defined(__x86_64__)
        case SweepIsa::Avx2:
            return {Avx2Row, Avx2Column, Avx2RowPiece};
        case SweepIsa::Avx512:
            return {Avx512Row, Avx512Column, Avx512RowPiece};
#endif
        default:
            return {BaselineRow, BaselineColumn, BaselineRowPiece};
    }
}

}  // namespace

bool SweepIsaAvailable(SweepIsa isa) {
#if defined(__x86_64__)
    switch (isa) {
        case SweepIsa::Avx2:
            return __builtin_cpu_supports("avx2");
        case SweepIsa::Avx512:
            return __builtin_cpu_supports("avx512f");
        default:
            return true;
    }
#else
    return isa == SweepIsa::Baseline;
#endif
}

SweepIsa BestSweepIsa() {
    for (const SweepIsa isa : {SweepIsa::Avx512, SweepIsa::Avx2})
        if (SweepIsaAvailable(isa)) return isa;
    return SweepIsa::Baseline;
}

HartenSweeps::HartenSweeps(const SweepPlace& place) : m_place(place) {
    Size(1, place.state.field.extent.LongestLine());
}

void HartenSweeps::Size(int members, int lineCells) {
    while (static_cast<int>(m_work.size()) < members)
        m_work.push_back(MakeHartenWorkspace(lineCells));
    m_work.resize(static_cast<size_t>(std::max(members, 1)));
    for (auto& w : m_work) w->Size(lineCells);
    const std::size_t kept =
        lineCells > kWholeLineCells ? std::size_t{4} * SweepFrame::kRowBlock * lineCells + 8 : 0;
    if (m_kept.size() != kept) m_kept.assign(kept, 0.0);
}

void HartenSweeps::SetIsa(SweepIsa isa) {
    m_isa = SweepIsaAvailable(isa) ? isa : SweepIsa::Baseline;
}

std::unique_ptr<HartenWorkspace> MakeHartenWorkspace(int cells) {
    // Default-initialised: the arrays are not filled, so their pages stay
    // untouched until a line reaches them.
    std::unique_ptr<HartenWorkspace> w(new HartenWorkspace);
    w->Size(cells);
    return w;
}

template <std::size_t N>
void HartenLineArrays<N>::Fill(std::size_t cells) {
    const std::size_t n = std::min(cells, N);
    for (auto* group : {&nu, &alpha, &g, &phi, &D, &F})
        for (Line& a : *group) std::fill(a.begin(), a.begin() + n, 0.0);
    for (Line* a : {&un, &ut, &e, &q2, &fun, &fut, &fc, &fH, &fqh, &O})
        std::fill(a->begin(), a->begin() + n, 0.0);
    std::fill(R[0][0].begin(), R[0][0].begin() + n, 1.0);
    std::fill(R[0][1].begin(), R[0][1].begin() + n, 1.0);
    std::fill(R[0][2].begin(), R[0][2].begin() + n, 1.0);
    std::fill(R[0][3].begin(), R[0][3].begin() + n, 0.0);
}

void HartenWorkspace::Size(int cells) {
    const int n = std::clamp(cells, 1, static_cast<int>(kLineCapacity));
    if (n <= m_cells) return;
    if (m_cells == 0) piece.Fill(kHartenPieceLine);
    Fill(static_cast<std::size_t>(n));
    m_cells = n;
}

namespace {

// The message of a face whose O is not positive, in the sweep `sweep`.
std::string HartenFailureText(const char* sweep, int Jt, int x, int y, double O) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "Ошибка в %s: попытка вычислить квадратный корень из отрицательного "
                  "числа:\nJt=%i x=%i y=%i O=%g (O<=0)\n\nВозможно следует уменьшить "
                  "параметр Куранта, Фридрихса и Леви (CFL)",
                  sweep, Jt, x, y, O);
    return text;
}

// Copies a column's cache line of eight values, aligned to 16 bytes, past
// the caches: the copy is read again only after a failure, and the caches
// keep the lines the sweep reads.
inline void KeepLine(double* to, const double* from) {
#if defined(__SSE2__)
    for (int k = 0; k < 8; k += 2) _mm_stream_pd(to + k, _mm_loadu_pd(from + k));
#else
    std::memcpy(to, from, 8 * sizeof(double));
#endif
}
// Orders the copies before the thread reads them back.
inline void KeptLinesDone() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// The copies of a segment of a block of eight rows between the field and
// the rows' copy: column x's cache line of the block (eight values, one per
// row) is `line` + (x - x0) * stride, and row k's cell x is at
// `row` + k * rowStride + (x - x0). SegmentOut also keeps each line, in
// `kept` + (x - x0) * 8.
using SegmentOut = void (*)(const double* line, std::ptrdiff_t stride, int n, double* row,
                            std::ptrdiff_t rowStride, double* kept);
using SegmentIn = void (*)(double* line, std::ptrdiff_t stride, int n, const double* row,
                           std::ptrdiff_t rowStride);

void SegmentOutPlain(const double* line, std::ptrdiff_t stride, int n, double* row,
                     std::ptrdiff_t rowStride, double* kept) {
    for (int i = 0; i < n; ++i, line += stride, kept += 8) {
        for (int k = 0; k < 8; ++k) row[k * rowStride + i] = line[k];
        KeepLine(kept, line);
    }
}

void SegmentInPlain(double* line, std::ptrdiff_t stride, int n, const double* row,
                    std::ptrdiff_t rowStride) {
    for (int i = 0; i < n; ++i, line += stride)
        for (int k = 0; k < 8; ++k) line[k] = row[k * rowStride + i];
}

#if defined(__x86_64__)
// Four lines of four values each become four lines of the other index.
__attribute__((target("avx2"), always_inline)) inline void Transpose4(__m256d& a, __m256d& b,
                                                                      __m256d& c, __m256d& d) {
    const __m256d t0 = _mm256_unpacklo_pd(a, b), t1 = _mm256_unpackhi_pd(a, b);
    const __m256d t2 = _mm256_unpacklo_pd(c, d), t3 = _mm256_unpackhi_pd(c, d);
    a = _mm256_permute2f128_pd(t0, t2, 0x20);
    b = _mm256_permute2f128_pd(t1, t3, 0x20);
    c = _mm256_permute2f128_pd(t0, t2, 0x31);
    d = _mm256_permute2f128_pd(t1, t3, 0x31);
}

// Four columns at a time, transposed four rows by four in registers; `kept`
// on 32 bytes.
__attribute__((target("avx2"))) void SegmentOutAvx2(const double* line, std::ptrdiff_t stride,
                                                    int n, double* row, std::ptrdiff_t rowStride,
                                                    double* kept) {
    int i = 0;
    for (; i + 4 <= n; i += 4, line += 4 * stride, kept += 32) {
        for (int h = 0; h < 8; h += 4) {
            __m256d a = _mm256_loadu_pd(line + h), b = _mm256_loadu_pd(line + stride + h);
            __m256d c = _mm256_loadu_pd(line + 2 * stride + h);
            __m256d d = _mm256_loadu_pd(line + 3 * stride + h);
            _mm256_stream_pd(kept + h, a);
            _mm256_stream_pd(kept + 8 + h, b);
            _mm256_stream_pd(kept + 16 + h, c);
            _mm256_stream_pd(kept + 24 + h, d);
            Transpose4(a, b, c, d);
            double* const to = row + h * rowStride + i;
            _mm256_storeu_pd(to, a);
            _mm256_storeu_pd(to + rowStride, b);
            _mm256_storeu_pd(to + 2 * rowStride, c);
            _mm256_storeu_pd(to + 3 * rowStride, d);
        }
    }
    SegmentOutPlain(line, stride, n - i, row + i, rowStride, kept);
}

__attribute__((target("avx2"))) void SegmentInAvx2(double* line, std::ptrdiff_t stride, int n,
                                                   const double* row, std::ptrdiff_t rowStride) {
    int i = 0;
    for (; i + 4 <= n; i += 4, line += 4 * stride) {
        for (int h = 0; h < 8; h += 4) {
            const double* const from = row + h * rowStride + i;
            __m256d a = _mm256_loadu_pd(from), b = _mm256_loadu_pd(from + rowStride);
            __m256d c = _mm256_loadu_pd(from + 2 * rowStride);
            __m256d d = _mm256_loadu_pd(from + 3 * rowStride);
            Transpose4(a, b, c, d);
            _mm256_storeu_pd(line + h, a);
            _mm256_storeu_pd(line + stride + h, b);
            _mm256_storeu_pd(line + 2 * stride + h, c);
            _mm256_storeu_pd(line + 3 * stride + h, d);
        }
    }
    SegmentInPlain(line, stride, n - i, row + i, rowStride);
}
#endif

struct SegmentCopies {
    SegmentOut out;
    SegmentIn in;
};

SegmentCopies SegmentCopiesFor(SweepIsa isa) {
#if defined(__x86_64__)
    if (isa == SweepIsa::Avx2 || isa == SweepIsa::Avx512) return {SegmentOutAvx2, SegmentInAvx2};
#endif
    (void)isa;
    return {SegmentOutPlain, SegmentInPlain};
}

// Advances the whole block of rows y .. y + kRowBlock - 1, cells lo..hi,
// on one thread; returns false, the rows as before, when a row fails.
bool RowBlockInSegments(FlowState& state, HartenWorkspace& work, std::vector<double>& keep,
                        LineStep step, SegmentCopies copies, double r, int y, int lo, int hi) {
    // A segment of cells a..b of the block's rows is copied out with the two
    // cells each side it reads, advanced, and written back before the next.
    // The field's cache lines of a segment, its copies and the workspace then
    // stay in the cache however long the rows. The cells as they were are
    // kept, as whole cache lines of the field, for a failure to put the
    // segments before it back; the next segment takes the two cells before
    // it from this one's copy.
    constexpr int K = SweepFrame::kRowBlock, R = 2;
    FlowField& f = state.field;
    double* const q[4] = {f.rho.data(), f.rhoU.data(), f.rhoV.data(), f.energy.data()};
    const double G = state.params.G;
    const int cells = hi - lo + 1, width = cells + 2 * R;
    const int segments = (cells + kPieceCells - 1) / kPieceCells;
    auto& rows = work.pieceRows;
    static_assert(std::tuple_size_v<std::decay_t<decltype(rows)>> == K);
    // The kept lines start on 64 bytes (`keep` has a line to spare).
    const auto keepAt = reinterpret_cast<std::uintptr_t>(keep.data());
    double* const keep64 = keep.data() + ((64 - keepAt % 64) % 64) / sizeof(double);
    const auto kept = [&](int c, int x) {
        return keep64 + (static_cast<std::size_t>(c) * width + (x - lo + R)) * K;
    };
    const std::ptrdiff_t rowStride = &rows[1][0][0] - &rows[0][0][0];
    // The block's rows' two cells before each segment, as they were: the
    // last two of the segment before it, taken before it is advanced.
    double edge[4][2][K];
    for (int j = 0; j < segments; ++j) {
        const int a = lo + cells * j / segments, b = lo + cells * (j + 1) / segments - 1;
        const int base = a - R, from = j == 0 ? base : a;
        for (int c = 0; c < 4; ++c) {
            for (int x = base; x < from; ++x)
                for (int k = 0; k < K; ++k) rows[k][c][x - base] = edge[c][x - base][k];
            copies.out(q[c] + f.Idx(from, y), f.extent.stride, b + R - from + 1,
                       &rows[0][c][from - base], rowStride, kept(c, from));
            for (int x = b - 1; x <= b; ++x)
                for (int k = 0; k < K; ++k) edge[c][x - (b - 1)][k] = rows[k][c][x - base];
        }
        // The field's lines of the next segment are fetched while this one
        // is advanced: one per column and component, a column apart.
        if (j + 1 < segments) {
            const int next = lo + cells * (j + 2) / segments - 1 + R;
            for (int x = b + R + 1; x <= next; ++x)
                for (int c = 0; c < 4; ++c) __builtin_prefetch(q[c] + f.Idx(x, y), 0, 2);
        }
        for (int k = 0; k < K; ++k) {
            double* const Q[4] = {rows[k][0].data(), rows[k][1].data(), rows[k][2].data(),
                                  rows[k][3].data()};
            BadFace bad{};
            if (!step(work, G, state.gc, r, Q, R, R + b - a, bad)) {
                KeptLinesDone();
                for (int c = 0; c < 4; ++c)
                    for (int x = lo; x < a; ++x) {
                        double* const col = q[c] + f.Idx(x, y);
                        const double* const old = kept(c, x);
                        for (int n = 0; n < K; ++n) col[n] = old[n];
                    }
                return false;
            }
        }
        for (int c = 0; c < 4; ++c)
            copies.in(q[c] + f.Idx(a, y), f.extent.stride, b - a + 1, &rows[0][c][a - base],
                      rowStride);
    }
    return true;
}

}  // namespace

bool HartenSweeps::SweepX(const SweepBlocks& b, const double& r, SweepStart* start) {
    using LineWork = SweepFrame::LineWork;
    const FlowState& state = m_place.state;
    SweepFrame& frame = m_place.frame;
    const double G = state.params.G;
    const LineStep step = StepsFor(m_isa).row;
    // The rows are independent: each is advanced on a contiguous copy of it,
    // a block of rows at a time. A row that fails leaves itself unwritten,
    // the rows before it updated.
    // Cells lo..hi of one row; a failing face is kept for the report.
    const auto cells = [&](LineWork& m, double* const Q[4], int lo, int hi) {
        BadFace bad{};
        if (step(*m_work[static_cast<size_t>(m.member)], G, state.gc, r, Q, lo, hi, bad))
            return true;
        m.failFace = bad.i;
        m.failO = bad.O;
        return false;
    };
    const auto rows = [&](LineWork& w, int first, int last, int lo, int hi) {
        const auto line = [&](LineWork& m, double* const Q[4], int) { return cells(m, Q, lo, hi); };
        // Long rows of whole blocks go in segments; a block that fails is
        // put back and advanced whole, which finds its first failing row.
        if (hi - lo + 1 > kWholeLineCells) {
            for (int y = first; y <= last;) {
                if (y % SweepFrame::kRowBlock != 0 || last - y + 1 < SweepFrame::kRowBlock) {
                    const int end =
                        std::min(last, y - y % SweepFrame::kRowBlock + SweepFrame::kRowBlock - 1);
                    const int reached = frame.AdvanceRowBlocks(w, y, end, 2, lo, hi, line);
                    if (reached <= end) return reached;
                    y = end + 1;
                } else if (RowBlockInSegments(m_place.state, *m_work[static_cast<size_t>(w.member)],
                                              m_kept, StepsFor(m_isa).rowPiece,
                                              SegmentCopiesFor(m_isa), r, y, lo, hi)) {
                    y += SweepFrame::kRowBlock;
                } else {
                    return frame.AdvanceRowBlocks(w, y, last, 2, lo, hi, line);
                }
            }
            return last + 1;
        }
        return frame.AdvanceRowBlocks(w, first, last, 2, lo, hi, line);
    };
    // One thread: nothing to keep, nothing to undo.
    const auto advance = [&](LineWork& w, int first, int last, bool) {
        if (first <= b.split) {
            const int end = std::min(last, b.split);
            const int reached = rows(w, first, end, b.lo[0], b.hi[0]);
            if (reached <= end || last <= b.split) return reached;
            first = b.split + 1;
        }
        return rows(w, first, last, b.lo[1], b.hi[1]);
    };
    const auto restore = [](int) {};
    const auto tile = [&](LineWork& m, double* const Q[4], int, int lo, int hi) {
        return cells(m, Q, lo, hi);
    };
    const LineWork* const bad =
        m_place.team.Size() > 1 || start
            ? frame.AdvanceRowTiles(b, 2, tile, start)
            : frame.AdvanceLines(b.first, b.last, advance, restore, SweepFrame::kRowBlock);
    if (start && !start->settled) return false;
    if (bad == nullptr) return true;
    m_place.fmt = HartenFailureText("HarX", state.Jt, bad->failFace, bad->failLine, bad->failO);
    m_place.failure = m_place.fmt;
    return false;
}

bool HartenSweeps::SweepY(const SweepBlocks& b, double r, SweepStart* start) {
    using LineWork = SweepFrame::LineWork;
    FlowState& state = m_place.state;
    FlowField& f = state.field;
    SweepFrame& frame = m_place.frame;
    const double G = state.params.G;
    const LineStep step = StepsFor(m_isa).column;
    const auto advance = [&](LineWork& w, int first, int last, bool save) {
        for (int x = first; x <= last; ++x) {
            // A column is contiguous: it is advanced in place.
            const int yLo = b.lo[b.Block(x)], yHi = b.hi[b.Block(x)];
            const int base = f.Idx(x, 0);
            double* const Q[4] = {f.rho.data() + base, f.rhoU.data() + base, f.rhoV.data() + base,
                                  f.energy.data() + base};
            if (save) frame.SaveColumn(x, yLo, yHi);
            BadFace bad{};
            if (!step(*m_work[static_cast<size_t>(w.member)], G, state.gc, r, Q, yLo, yHi, bad)) {
                w.failFace = bad.i;
                w.failO = bad.O;
                return x;
            }
        }
        return last + 1;
    };
    const auto restore = [&](int x) { frame.RestoreColumn(x, b.lo[b.Block(x)], b.hi[b.Block(x)]); };
    const LineWork* const bad = frame.AdvanceLines(b.first, b.last, advance, restore, 1, start);
    if (bad == nullptr) return true;
    m_place.fmt = HartenFailureText("HarY", state.Jt, bad->failLine, bad->failFace, bad->failO);
    m_place.failure = m_place.fmt;
    return false;
}

}  // namespace aerostep
