#include "display/quantities.h"

#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <algorithm>
#include <limits>

#include "platform/cpu_state.h"
#include "solver/cell_quantities.h"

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
        const CellValues c = CellValuesWithoutEntropy(G, fRho[i], fRhoU[i], fRhoV[i], fEnergy[i]);
        R[i] = c.R;
        P[i] = c.P;
        E[i] = c.E;
        M[i] = c.M;
        H[i] = c.H;
        U[i] = c.U;
        Ux[i] = c.Ux;
        Uy[i] = c.Uy;
    }
    for (int i = 0; i < n; ++i) S[i] = Entropy(G, P[i], R[i]);
}

void SetGrid(const FlowState& state, DisplayData& out) {
    // The arrays follow the state's grid: reallocated only when it changed.
    out.extent = state.field.extent;
    for (QuantityArray& q : out.fields)
        if (q.size() != out.extent.Cells()) {
            q.clear();
            q.shrink_to_fit();
            q.resize(out.extent.Cells(), 0.0);
        }
    out.grid = {state.XMax,      state.YMax,      state.XMax - 3, state.XFront - 1,
                state.params.Lx, state.params.Ly, state.YTop - 1};
    const CellState& in = state.Inflow;
    const CellValues c = CellQuantities(state.params.G, in.rho, in.rhoU, in.rhoV, in.energy);
    out.freeStream = {c.R, c.P, c.E, c.M, c.H, c.S, c.U, c.Ux, c.Uy};
    out.Jt = state.Jt, out.Time = state.Time, out.method = state.params.method;
}

// The fields of columns x0..x1. Every cell on its own: the columns may go to
// any member in any order.
void FieldColumns(const FlowState& state, DisplayData& out, int x0, int x1) {
    const double G = state.params.G;
    const FlowField& f = state.field;
    const int rows = state.YMax + 1;
    DisplayFields& q = out.fields;
    for (int x = x0; x <= x1; ++x) {
        const int i = f.Idx(x, 0);
        ColumnQuantities(rows, G, &f.rho[i], &f.rhoU[i], &f.rhoV[i], &f.energy[i], &q[QR][i],
                         &q[QP][i], &q[QE][i], &q[QM][i], &q[QH][i], &q[QS][i], &q[QU][i],
                         &q[QUx][i], &q[QUy][i]);
    }
}

}  // namespace

DisplayData::DisplayData() : extent(GridExtent::For(kMaxNx, kMaxNy)) {
    for (QuantityArray& q : fields) q.assign(extent.Cells(), 0.0);
}

void CopyDisplayInput(const FlowState& from, FlowState& to) {
    to.params.G = from.params.G.load();
    to.params.Lx = from.params.Lx.load();
    to.params.Ly = from.params.Ly.load();
    to.params.method = from.params.method.load();
    to.XLast = from.XLast, to.YLast = from.YLast, to.XFront = from.XFront, to.YTop = from.YTop;
    to.XMax = from.XMax, to.YMax = from.YMax;
    to.Dx = from.Dx, to.Dy = from.Dy, to.Hmin = from.Hmin, to.Lx = from.Lx, to.Ly = from.Ly;
    to.Inflow = from.Inflow;
    to.gc = from.gc;
    to.Jt = from.Jt.load();
    to.Time = from.Time.load();
    to.field.Resize(from.field.extent);
    const FlowField& f = from.field;
    FlowField& t = to.field;
    std::copy(f.rho.begin(), f.rho.end(), t.rho.begin());
    std::copy(f.rhoU.begin(), f.rhoU.end(), t.rhoU.begin());
    std::copy(f.rhoV.begin(), f.rhoV.end(), t.rhoV.begin());
    std::copy(f.energy.begin(), f.energy.end(), t.energy.begin());
}

void CalcDisplayFields(const FlowState& state, DisplayData& out, WorkerTeam* team) {
    ClearUpperVectorState();
    SetGrid(state, out);
    const auto columns = [&](int member, int size) {
        if (member != 0) ClearUpperVectorState();
        const WorkerTeam::Range part = WorkerTeam::Part(0, state.XMax, member, size);
        FieldColumns(state, out, part.first, part.last);
    };
    if (team)
        team->Run([&](int member, int size) { columns(member, size); });
    else
        columns(0, 1);
}

namespace {

struct ScanResult {
    double lo, hi;
    bool any;
};

// Minimum and maximum of the finite values of columns 0..XMax, rows 0..rows-1,
// in column order: of equal values (zeros of either sign) the last one stays.
ScanResult ScanFiniteExact(const double* q, int stride, int XMax, int rows) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (int x = 0; x <= XMax; ++x) {
        for (int y = 0; y < rows; ++y) {
            const double v = q[x * stride + y];
            if (!std::isfinite(v)) continue;
            if (v >= hi) hi = v;
            if (v <= lo) lo = v;
        }
    }
    return {lo, hi, lo <= hi};
}

#if defined(__SSE2__)
// The fast scan's running minima and maxima: four chains of two lanes each,
// as the registers of one pass hold them.
struct alignas(64) ScanPart {
    double lo[8], hi[8];
};

// Advances `part` over columns x0..x1 (rows 0..rows-1) with min and max that
// pass over nan (minpd and maxpd return their second operand, the
// accumulator, when the first is nan, and also when the two are equal, so
// the first of equal values stays). Row r always feeds the same chain and
// lane, whatever the columns, so a pass over all columns equals passes over
// consecutive column ranges folded in order (FoldScanParts).
void ScanColumns(const double* q, int stride, int x0, int x1, int rows, ScanPart& part) {
    __m128d lo0 = _mm_load_pd(part.lo), lo1 = _mm_load_pd(part.lo + 2);
    __m128d lo2 = _mm_load_pd(part.lo + 4), lo3 = _mm_load_pd(part.lo + 6);
    __m128d hi0 = _mm_load_pd(part.hi), hi1 = _mm_load_pd(part.hi + 2);
    __m128d hi2 = _mm_load_pd(part.hi + 4), hi3 = _mm_load_pd(part.hi + 6);
    const int pairs = rows / 2, quads = rows / 8;
    for (int x = x0; x <= x1; ++x) {
        const double* col = q + x * stride;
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
    _mm_store_pd(part.lo, lo0), _mm_store_pd(part.lo + 2, lo1);
    _mm_store_pd(part.lo + 4, lo2), _mm_store_pd(part.lo + 6, lo3);
    _mm_store_pd(part.hi, hi0), _mm_store_pd(part.hi + 2, hi1);
    _mm_store_pd(part.hi + 4, hi2), _mm_store_pd(part.hi + 6, hi3);
}

void ClearScanPart(ScanPart& part) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (int k = 0; k < 8; ++k) part.lo[k] = inf, part.hi[k] = -inf;
}

// Folds parts 1..n-1 into part 0 in column order: each accumulator takes the
// later part's value only where the serial pass would have replaced it.
void FoldScanParts(ScanPart* parts, int n) {
    for (int m = 1; m < n; ++m) {
        for (int k = 0; k < 8; k += 2) {
            _mm_store_pd(parts[0].lo + k,
                         _mm_min_pd(_mm_load_pd(parts[m].lo + k), _mm_load_pd(parts[0].lo + k)));
            _mm_store_pd(parts[0].hi + k,
                         _mm_max_pd(_mm_load_pd(parts[m].hi + k), _mm_load_pd(parts[0].hi + k)));
        }
    }
}

// The range of the whole pass; an infinity reaching lo or hi sends the
// quantity through the exact scan.
ScanResult FinishScan(const ScanPart& part, const double* q, int stride, int XMax, int rows) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const __m128d lo = _mm_min_pd(_mm_min_pd(_mm_load_pd(part.lo), _mm_load_pd(part.lo + 2)),
                                  _mm_min_pd(_mm_load_pd(part.lo + 4), _mm_load_pd(part.lo + 6)));
    const __m128d hi = _mm_max_pd(_mm_max_pd(_mm_load_pd(part.hi), _mm_load_pd(part.hi + 2)),
                                  _mm_max_pd(_mm_load_pd(part.hi + 4), _mm_load_pd(part.hi + 6)));
    double l[2], h[2];
    _mm_storeu_pd(l, lo);
    _mm_storeu_pd(h, hi);
    const double vlo = l[0] < l[1] ? l[0] : l[1], vhi = h[0] > h[1] ? h[0] : h[1];
    if (vlo != -inf && vhi != inf) return {vlo, vhi, vlo <= vhi};
    return ScanFiniteExact(q, stride, XMax, rows);
}

// At most this many members share the scan; more would only wait on each other.
constexpr int kMaxScanParts = 32;
#endif

}  // namespace

namespace {

// The levels min + (k / 15)(max - min) of every quantity's range.
void LevelsOfRanges(DisplayData& d) {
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

// The ranges and levels of d; with `fieldsFrom`, each member first computes
// the fields of its columns from it, so one run of the team does both.
void RangesAndLevels(DisplayData& d, WorkerTeam* team, const FlowState* fieldsFrom) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const int rows = d.grid.YMax + 1, XMax = d.grid.XMax, stride = d.extent.stride;
    const auto store = [&](int Jg, const ScanResult& r) {
        d.range[Jg] = r.any ? QuantityRange{r.lo, r.hi} : QuantityRange{kNaN, kNaN};
    };
#if defined(__SSE2__)
    // Each member scans its columns of every quantity; the parts are folded
    // in column order, which gives the bits of one pass over all columns.
    std::array<std::array<ScanPart, kMaxScanParts>, kQuantityCount> parts;
    const int used = team ? std::min(team->Size(), kMaxScanParts) : 1;
    const auto scan = [&](int member, int size) {
        const int n = std::min(size, kMaxScanParts);
        if (member >= n) return;
        if (member != 0) ClearUpperVectorState();
        const WorkerTeam::Range part = WorkerTeam::Part(0, XMax, member, n);
        if (fieldsFrom) FieldColumns(*fieldsFrom, d, part.first, part.last);
        for (int Jg = 0; Jg < kQuantityCount; ++Jg) {
            ClearScanPart(parts[Jg][member]);
            ScanColumns(d.fields[Jg].data(), stride, part.first, part.last, rows,
                        parts[Jg][member]);
        }
    };
    if (team)
        team->Run([&](int member, int size) { scan(member, size); });
    else
        scan(0, 1);
    for (int Jg = 0; Jg < kQuantityCount; ++Jg) {
        FoldScanParts(parts[Jg].data(), used);
        store(Jg, FinishScan(parts[Jg][0], d.fields[Jg].data(), stride, XMax, rows));
    }
#else
    if (fieldsFrom) FieldColumns(*fieldsFrom, d, 0, XMax);
    for (int Jg = 0; Jg < kQuantityCount; ++Jg)
        store(Jg, ScanFiniteExact(d.fields[Jg].data(), stride, XMax, rows));
#endif
    LevelsOfRanges(d);
}

}  // namespace

void CalcRangesAndLevels(DisplayData& d, WorkerTeam* team) {
    RangesAndLevels(d, team, nullptr);
}

void CalcDisplayData(const FlowState& state, DisplayData& out, WorkerTeam* team) {
    ClearUpperVectorState();
    SetGrid(state, out);
    RangesAndLevels(out, team, &state);
}

void ShareRanges(DisplayData* const* data, int n) {
    for (int Jg = 0; Jg < kQuantityCount; ++Jg) {
        QuantityRange all{std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::quiet_NaN()};
        for (int k = 0; k < n; ++k) {
            const QuantityRange r = data[k]->range[Jg];
            if (!(r.min <= r.max)) continue;  // no finite value
            if (!(all.min <= r.min)) all.min = r.min;
            if (!(all.max >= r.max)) all.max = r.max;
        }
        for (int k = 0; k < n; ++k) data[k]->range[Jg] = all;
    }
    for (int k = 0; k < n; ++k) LevelsOfRanges(*data[k]);
}

}  // namespace aerostep
