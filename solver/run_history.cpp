#include "solver/run_history.h"

#include <algorithm>
#include <cmath>

namespace aerostep {

namespace {

// Doubles of one row in the ring: Jt and the six values.
constexpr int kWords = 7;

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

RunHistory::RunHistory(int capacity)
    : m_capacity(std::max(capacity, 1)),
      m_ring(std::make_unique<Ring>()),
      m_previous(GridExtent::For(kMaxNx, kMaxNy).Cells()) {
    m_ring->words =
        std::make_unique<std::atomic<double>[]>(static_cast<std::size_t>(m_capacity) * kWords);
}

RunHistory::~RunHistory() = default;

void RunHistory::Restart(const FlowState& s) {
    m_previous.assign(s.field.rho.begin(), s.field.rho.end());
    Ring& r = *m_ring;
    // A reader that finds another epoch after its copy starts over.
    r.start.store(r.count.load(std::memory_order_relaxed), std::memory_order_relaxed);
    r.epoch.store(r.epoch.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

void RunHistory::Record(const FlowState& s, double dt) {
    const FlowField& f = s.field;
    // A state replaced without a Restart (not the loop's way) starts afresh.
    if (m_previous.size() != f.rho.size()) m_previous.assign(f.rho.begin(), f.rho.end());
    double* previous = m_previous.data();
    const double* rho = f.rho.data();
    const double* e = f.energy.data();
    // Two sums of each kind, over the even and the odd cells of a column, so
    // that the adds of one do not wait on the other's.
    double l1a = 0.0, l1b = 0.0, topA = 0.0, topB = 0.0;
    double massA = 0.0, massB = 0.0, energyA = 0.0, energyB = 0.0;
    long long cells = 0;
    // Columns in front of the step from row 2, behind its front face above its top.
    for (int x = 2; x <= s.XLast; ++x) {
        const int y0 = x > s.XFront ? s.YTop + 1 : 2;
        int i = f.Idx(x, y0);
        const int end = f.Idx(x, s.YLast) + 1;
        for (; i + 1 < end; i += 2) {
            const double r0 = rho[i], r1 = rho[i + 1];
            const double c0 = std::fabs(r0 - previous[i]), c1 = std::fabs(r1 - previous[i + 1]);
            l1a += c0, l1b += c1;
            topA = topA < c0 ? c0 : topA, topB = topB < c1 ? c1 : topB;
            massA += r0, massB += r1;
            energyA += e[i], energyB += e[i + 1];
            previous[i] = r0, previous[i + 1] = r1;
        }
        if (i < end) {
            const double c0 = std::fabs(rho[i] - previous[i]);
            l1a += c0, topA = topA < c0 ? c0 : topA;
            massA += rho[i], energyA += e[i];
            previous[i] = rho[i];
        }
        cells += std::max(s.YLast - y0 + 1, 0);
    }
    const double l1 = l1a + l1b, top = std::max(topA, topB);
    const double mass = massA + massB, energy = energyA + energyB;
    const double area = s.Dx * s.Dy;
    const double row[kWords] = {static_cast<double>(s.Jt.load(std::memory_order_relaxed)),
                                s.Time.load(std::memory_order_relaxed),
                                dt,
                                cells > 0 ? l1 / (static_cast<double>(cells) * dt) : 0.0,
                                top / dt,
                                mass * area,
                                energy * area};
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
