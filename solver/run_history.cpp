#include "solver/run_history.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/worker_team.h"
#include "solver/sweep_isa.h"

namespace aerostep {

namespace {

// Doubles of one row in the ring: Jt and the six values.
constexpr int kWords = 7;

// Partial sums kept side by side in kLanes lanes: cell k of a column's run
// adds into lane k % kLanes, so that the adds of neighbouring cells do not
// wait on each other. The lanes depend on the grid alone, so the sums are the
// same bits whatever the thread count or instruction set.
constexpr int kLanes = 8;

struct Sums {
    double l1 = 0.0, top = 0.0, mass = 0.0, energy = 0.0;
};

// The lanes in vectors of W doubles: 4 where the registers hold them, 2 on
// the baseline, whose registers would take wider vectors apart through memory.
template <int W>
struct VectorOf;
template <>
struct VectorOf<2> {
    using V = double __attribute__((vector_size(2 * sizeof(double))));
    using Bits = std::int64_t __attribute__((vector_size(2 * sizeof(double))));
};
template <>
struct VectorOf<4> {
    using V = double __attribute__((vector_size(4 * sizeof(double))));
    using Bits = std::int64_t __attribute__((vector_size(4 * sizeof(double))));
};
template <int W>
struct LaneVectors {
    static constexpr int kCount = kLanes / W;
    using V = typename VectorOf<W>::V;
    using Bits = typename VectorOf<W>::Bits;
    V l1[kCount] = {}, top[kCount] = {}, mass[kCount] = {}, energy[kCount] = {};
};

// Adds kLanes cells, one to each lane: their density, the density before,
// which then takes the new one, and the energy.
template <int W>
[[gnu::always_inline]] inline void Add(LaneVectors<W>& s, const double* rhoNew, double* rhoOld,
                                       const double* en) {
    using V = typename LaneVectors<W>::V;
    using Bits = typename LaneVectors<W>::Bits;
    // Every bit but the sign: |x| as a mask.
    const Bits magnitude = Bits{} + std::numeric_limits<std::int64_t>::max();
    for (int v = 0; v < LaneVectors<W>::kCount; ++v) {
        V r, p, E;
        std::memcpy(&r, rhoNew + v * W, sizeof r), std::memcpy(&p, rhoOld + v * W, sizeof p);
        std::memcpy(&E, en + v * W, sizeof E), std::memcpy(rhoOld + v * W, &r, sizeof r);
        const V c = reinterpret_cast<V>(reinterpret_cast<Bits>(r - p) & magnitude);
        s.l1[v] += c, s.top[v] = s.top[v] < c ? c : s.top[v];
        s.mass[v] += r, s.energy[v] += E;
    }
}

// Column runs summed together: the partial sums of each such chunk are kept
// apart and added in chunk order, so that the team may share the chunks.
constexpr int kChunkRuns = 8;

}  // namespace

// The partial sums of one chunk, lane by lane, in cache lines of their own.
struct alignas(64) RunHistory::ChunkSums {
    double l1[kLanes], top[kLanes], mass[kLanes], energy[kLanes];
};

namespace {

// One pass over the fluid cells of `count` runs: the change of the density
// against `previous`, which then takes the new density, and the sums of the
// density and the energy.
template <int W>
[[gnu::always_inline]] inline void SumKernel(const double* __restrict rho,
                                             const double* __restrict e,
                                             double* __restrict previous,
                                             const RunHistory::CellRun* runs, int count, int stride,
                                             RunHistory::ChunkSums& out) {
    LaneVectors<W> s;
    for (int k = 0; k < count; ++k) {
        const double* rr = rho + runs[k].first;
        const double* er = e + runs[k].first;
        double* pr = previous + runs[k].previous;
        const int n = runs[k].cells;
        int y = 0;
        for (; y + kLanes <= n; y += kLanes) {
            // Two columns ahead: the stream of the hardware's prefetch ends
            // with each run.
            __builtin_prefetch(rr + y + 2 * stride);
            __builtin_prefetch(er + y + 2 * stride);
            __builtin_prefetch(pr + y + 2 * n, 1);
            Add(s, rr + y, pr + y, er + y);
        }
        // The last cells of the run into the first lanes; the others add
        // zeros, which leave every sum as it is.
        if (const int rest = n - y; rest > 0) {
            double r[kLanes] = {}, p[kLanes] = {}, en[kLanes] = {};
            std::copy_n(rr + y, rest, r), std::copy_n(pr + y, rest, p);
            std::copy_n(er + y, rest, en);
            Add(s, r, p, en);
            std::copy_n(r, rest, pr + y);
        }
    }
    for (int v = 0; v < LaneVectors<W>::kCount; ++v) {
        std::memcpy(out.l1 + v * W, &s.l1[v], sizeof s.l1[v]);
        std::memcpy(out.top + v * W, &s.top[v], sizeof s.top[v]);
        std::memcpy(out.mass + v * W, &s.mass[v], sizeof s.mass[v]);
        std::memcpy(out.energy + v * W, &s.energy[v], sizeof s.energy[v]);
    }
}

#define AEROSTEP_HISTORY_SUMS(name, attributes)                                                \
    attributes void name##Sums(const double* __restrict rho, const double* __restrict e,       \
                               double* __restrict previous, const RunHistory::CellRun* runs,   \
                               int count, int stride, RunHistory::ChunkSums& out) {            \
        SumKernel<SweepIsa::name == SweepIsa::Baseline ? 2 : 4>(rho, e, previous, runs, count, \
                                                                stride, out);                  \
    }

AEROSTEP_FOR_EACH_ISA(AEROSTEP_HISTORY_SUMS)
#undef AEROSTEP_HISTORY_SUMS

void SumChunk(SweepIsa isa, const FlowState& s, double* previous, const RunHistory::CellRun* runs,
              int count, RunHistory::ChunkSums& out) {
    const double* rho = s.field.rho.data();
    const double* e = s.field.energy.data();
    const int stride = s.field.extent.stride;
    switch (isa) {
#if defined(__x86_64__)
        case SweepIsa::Avx2:
            return Avx2Sums(rho, e, previous, runs, count, stride, out);
        case SweepIsa::Avx512:
            return Avx512Sums(rho, e, previous, runs, count, stride, out);
#endif
        default:
            return BaselineSums(rho, e, previous, runs, count, stride, out);
    }
}

// The chunks' sums added lane by lane in chunk order, then the lanes pairwise.
Sums Total(const RunHistory::ChunkSums* chunks, int count) {
    double a[4][kLanes] = {};
    for (int c = 0; c < count; ++c)
        for (int j = 0; j < kLanes; ++j) {
            const RunHistory::ChunkSums& s = chunks[c];
            a[0][j] += s.l1[j], a[1][j] = a[1][j] < s.top[j] ? s.top[j] : a[1][j];
            a[2][j] += s.mass[j], a[3][j] += s.energy[j];
        }
    for (int w = kLanes / 2; w > 0; w /= 2)
        for (int j = 0; j < w; ++j) {
            a[0][j] += a[0][j + w], a[1][j] = a[1][j] < a[1][j + w] ? a[1][j + w] : a[1][j];
            a[2][j] += a[2][j + w], a[3][j] += a[3][j + w];
        }
    return {a[0][0], a[1][0], a[2][0], a[3][0]};
}

}  // namespace

// Row k (counted since the history object began) is stored at k % capacity;
// count is the number recorded, begun the number whose writing has begun,
// start the first of the current history and epoch the count of restarts.
// Only the solver thread writes them.
struct RunHistory::Ring {
    std::unique_ptr<std::atomic<double>[]> words;
    std::atomic<std::uint64_t> count{0};
    std::atomic<std::uint64_t> begun{0};
    std::atomic<std::uint64_t> start{0};
    std::atomic<std::uint64_t> epoch{0};
};

RunHistory::RunHistory(int capacity, SweepIsa isa)
    : m_capacity(std::max(capacity, 1)), m_ring(std::make_unique<Ring>()), m_isa(isa) {
    m_ring->words =
        std::make_unique<std::atomic<double>[]>(static_cast<std::size_t>(m_capacity) * kWords);
    SizeFor(GridExtent::For(kMaxNx, kMaxNy));
}

void RunHistory::SizeFor(const GridExtent& e) {
    if (e.columns > m_columnCapacity) {
        m_runs = std::make_unique<RunHistory::CellRun[]>(static_cast<std::size_t>(e.columns));
        m_chunkSums =
            std::make_unique<ChunkSums[]>(static_cast<std::size_t>(e.columns) / kChunkRuns + 1);
        m_columnCapacity = e.columns;
    }
    if (e.Cells() > m_cellCapacity) {
        m_previous.reset();
        m_previous = std::make_unique<double[]>(e.Cells());
        m_cellCapacity = e.Cells();
    }
}

RunHistory::~RunHistory() = default;

void RunHistory::Restart(const FlowState& s) {
    // The fluid cells of each column: in front of the step from row 2,
    // behind its front face above its top.
    // The arrays follow the grid; the runs are those of its layout.
    const GridExtent& e = s.field.extent;
    SizeFor(e);
    m_extent = e;
    m_runCount = 0, m_cells = 0;
    double* previous = m_previous.get();
    for (int x = 2; x <= s.XLast && x < e.columns - 2; ++x) {
        const int y0 = x > s.XFront ? s.YTop + 1 : 2;
        const int n = std::min(s.YLast, e.rows - 3) - y0 + 1;
        if (n <= 0) continue;
        m_runs[m_runCount++] = {e.Idx(x, y0), n, static_cast<int>(previous - m_previous.get())};
        previous = std::copy_n(s.field.rho.data() + e.Idx(x, y0), n, previous);
        m_cells += n;
    }
    Ring& r = *m_ring;
    // A reader that finds another epoch after its copy starts over.
    r.start.store(r.count.load(std::memory_order_relaxed), std::memory_order_relaxed);
    r.epoch.store(r.epoch.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

void RunHistory::Record(const FlowState& s, double dt, WorkerTeam* team, int members) {
    // A state of another grid replaced without a Restart (not the loop's
    // way) starts afresh rather than read the old grid's runs.
    if (!(s.field.extent == m_extent)) Restart(s);
    const int chunks = (m_runCount + kChunkRuns - 1) / kChunkRuns;
    ChunkSums* sums = m_chunkSums.get();
    auto sumChunks = [&](int member, int size) {
        const WorkerTeam::Range part = WorkerTeam::Part(0, chunks - 1, member, size);
        for (int c = part.first; c <= part.last; ++c) {
            const int first = c * kChunkRuns;
            SumChunk(m_isa, s, m_previous.get(), m_runs.get() + first,
                     std::min(kChunkRuns, m_runCount - first), sums[c]);
        }
    };
    if (team && members > 1) {
        const ScopedUse use(*team, std::min(members, team->Capacity()));
        team->Run(sumChunks);
    } else {
        sumChunks(0, 1);
    }
    const Sums t = Total(sums, chunks);
    const double area = s.Dx * s.Dy;
    const double row[kWords] = {static_cast<double>(s.Jt.load(std::memory_order_relaxed)),
                                s.Time.load(std::memory_order_relaxed),
                                dt,
                                m_cells > 0 ? t.l1 / (static_cast<double>(m_cells) * dt) : 0.0,
                                t.top / dt,
                                t.mass * area,
                                t.energy * area};
    Ring& r = *m_ring;
    const auto cap = static_cast<std::uint64_t>(m_capacity);
    const std::uint64_t k = r.count.load(std::memory_order_relaxed);
    // As in the probes' rings: begun is ordered before the stores that
    // release it, so a reader that sees any of them knows the old row is going.
    r.begun.store(k + 1, std::memory_order_relaxed);
    std::atomic<double>* out = &r.words[(k % cap) * kWords];
    for (int w = 0; w < kWords; ++w) out[w].store(row[w], std::memory_order_release);
    r.count.store(k + 1, std::memory_order_release);
}

void RunHistory::Read(HistoryCopy& h) const {
    const Ring& r = *m_ring;
    const auto cap = static_cast<std::uint64_t>(m_capacity);
    for (;;) {
        const std::uint64_t epoch = r.epoch.load(std::memory_order_acquire);
        const std::uint64_t start = r.start.load(std::memory_order_relaxed);
        const std::uint64_t to = r.count.load(std::memory_order_acquire);
        const std::uint64_t held = std::max(start, to > cap ? to - cap : 0);
        const bool same = h.epoch == epoch && h.next >= held && h.next <= to;
        if (!same) h.rows.clear();
        const std::size_t kept = h.rows.size();
        const std::uint64_t from = same ? h.next : held;
        for (std::uint64_t k = from; k < to; ++k) {
            const std::atomic<double>* w = &r.words[(k % cap) * kWords];
            HistoryRow row;
            row.Jt = static_cast<int>(w[0].load(std::memory_order_acquire));
            row.Time = w[1].load(std::memory_order_acquire);
            row.dt = w[2].load(std::memory_order_acquire);
            row.residualL1 = w[3].load(std::memory_order_acquire);
            row.residualMax = w[4].load(std::memory_order_acquire);
            row.mass = w[5].load(std::memory_order_acquire);
            row.energy = w[6].load(std::memory_order_acquire);
            h.rows.push_back(row);
        }
        if (r.epoch.load(std::memory_order_acquire) != epoch) {
            h.rows.clear(), h.epoch = 0, h.next = 0;
            continue;  // restarted during the copy
        }
        // Rows the solver may have been overwriting while they were copied.
        const std::uint64_t begun = r.begun.load(std::memory_order_relaxed);
        const std::uint64_t valid = begun > cap ? begun - cap : 0;
        if (valid > from) {
            const auto drop = static_cast<std::size_t>(std::min(valid, to) - from);
            h.rows.erase(h.rows.begin(), h.rows.begin() + static_cast<std::ptrdiff_t>(kept + drop));
        }
        if (h.rows.size() > cap)
            h.rows.erase(h.rows.begin(), h.rows.end() - static_cast<std::ptrdiff_t>(cap));
        h.epoch = epoch;
        h.next = to;
        return;
    }
}

}  // namespace aerostep
