#include "solver/probes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace aerostep {

namespace {

// A slot's state word: the probe's id in the high 32 bits, the count of its
// restarts in the next 30, its phase in the low 2. Every change of the word
// is a new value (a new id or a new restart), so a reader that finds the
// same word before and after its copy knows that nothing was restarted or
// replaced in between.
enum Phase : std::uint64_t { kFree = 0, kWaiting = 1, kRecording = 2, kOutside = 3 };
constexpr std::uint64_t kPhaseMask = 3;
constexpr std::uint64_t kEpochUnit = 4;
constexpr std::uint64_t kEpochMask = 0xffffffffull & ~kPhaseMask;

inline int IdOf(std::uint64_t w) {
    return static_cast<int>(w >> 32);
}
inline Phase PhaseOf(std::uint64_t w) {
    return static_cast<Phase>(w & kPhaseMask);
}
inline std::uint64_t WithPhase(std::uint64_t w, Phase p) {
    return (w & ~kPhaseMask) | p;
}
inline std::uint64_t NextEpoch(std::uint64_t w) {
    return (w & ~0xffffffffull) | ((w + kEpochUnit) & kEpochMask);
}

// Doubles of one sample in a ring: Jt, Time and the nine quantities.
constexpr int kWords = 11;

ProbeStatus StatusOf(Phase p) {
    return p == kRecording ? ProbeStatus::Recording
           : p == kOutside ? ProbeStatus::Outside
                           : ProbeStatus::Waiting;
}

}  // namespace

std::array<double, 9> QuantityValues(const CellValues& c) {
    return {c.R, c.P, c.E, c.M, c.H, c.S, c.U, c.Ux, c.Uy};
}

// The samples of one slot. Sample k (counted since the set began) is stored
// at k % capacity; count is the number recorded, begun the number whose
// writing has begun (count, or count + 1 while a sample is written), start
// the first of the current history. Only the solver thread writes them.
struct ProbeSet::Ring {
    std::unique_ptr<std::atomic<double>[]> words;  // capacity * kWords, allocated by Add
    std::atomic<std::uint64_t> count{0};
    std::atomic<std::uint64_t> begun{0};
    std::atomic<std::uint64_t> start{0};
};

struct ProbeSet::Slot {
    std::atomic<std::uint64_t> word{0};
    std::atomic<double> x{0.0}, y{0.0};   // written by Add before the word
    std::atomic<int> cellX{0}, cellY{0};  // written by the solver before the word
    Ring ring;
};

ProbeSet::ProbeSet(int capacity) : m_capacity(std::max(capacity, 1)) {
    for (auto& slot : m_slots) slot = std::make_unique<Slot>();
}

ProbeSet::~ProbeSet() = default;

ProbeSet::Slot* ProbeSet::FindSlot(int id) const {
    if (id <= 0) return nullptr;
    for (const auto& slot : m_slots) {
        const std::uint64_t w = slot->word.load(std::memory_order_acquire);
        if (PhaseOf(w) != kFree && IdOf(w) == id) return slot.get();
    }
    return nullptr;
}

int ProbeSet::Add(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return 0;
    std::lock_guard lock(m_admin);
    if (m_lastId == std::numeric_limits<int>::max()) return 0;
    for (auto& slot : m_slots) {
        if (PhaseOf(slot->word.load(std::memory_order_acquire)) != kFree) continue;
        // A slot that was never used has no ring yet, and nothing reads it.
        if (!slot->ring.words)
            slot->ring.words = std::make_unique<std::atomic<double>[]>(
                static_cast<std::size_t>(m_capacity) * kWords);
        slot->x.store(x, std::memory_order_release);
        slot->y.store(y, std::memory_order_release);
        const int id = ++m_lastId;
        slot->word.store(static_cast<std::uint64_t>(id) << 32 | kWaiting,
                         std::memory_order_release);
        return id;
    }
    return 0;
}

bool ProbeSet::Remove(int id) {
    std::lock_guard lock(m_admin);
    Slot* slot = FindSlot(id);
    if (!slot) return false;
    // The solver may still be writing the sample of the step at hand; it goes
    // into this ring's old history, which the next probe of the slot starts
    // after.
    slot->word.store(kFree, std::memory_order_release);
    return true;
}

void ProbeSet::RemoveAll() {
    std::lock_guard lock(m_admin);
    for (auto& slot : m_slots) slot->word.store(kFree, std::memory_order_release);
}

namespace {

ProbeInfo InfoOf(std::uint64_t w, double x, double y, int cellX, int cellY) {
    ProbeInfo info;
    info.id = IdOf(w);
    info.x = x, info.y = y;
    info.status = StatusOf(PhaseOf(w));
    if (info.status == ProbeStatus::Recording) info.cellX = cellX, info.cellY = cellY;
    return info;
}

}  // namespace

std::vector<ProbeInfo> ProbeSet::List() const {
    std::vector<ProbeInfo> out;
    for (const auto& slot : m_slots) {
        ProbeInfo info;
        if (Info(IdOf(slot->word.load(std::memory_order_acquire)), info)) out.push_back(info);
    }
    std::sort(out.begin(), out.end(),
              [](const ProbeInfo& a, const ProbeInfo& b) { return a.id < b.id; });
    return out;
}

bool ProbeSet::Info(int id, ProbeInfo& out) const {
    const Slot* slot = FindSlot(id);
    if (!slot) return false;
    // Read the fields between two loads of the word, so that they belong to
    // the probe and phase it names.
    for (;;) {
        const std::uint64_t w = slot->word.load(std::memory_order_acquire);
        if (PhaseOf(w) == kFree || IdOf(w) != id) return false;
        const double x = slot->x.load(std::memory_order_acquire);
        const double y = slot->y.load(std::memory_order_acquire);
        const int cx = slot->cellX.load(std::memory_order_acquire);
        const int cy = slot->cellY.load(std::memory_order_acquire);
        if (slot->word.load(std::memory_order_relaxed) != w) continue;
        out = InfoOf(w, x, y, cx, cy);
        return true;
    }
}

bool ProbeSet::Read(int id, ProbeHistory& h) const {
    const Slot* slot = FindSlot(id);
    const auto cap = static_cast<std::uint64_t>(m_capacity);
    // Again while the probe is restarted during the copy (a reset, rare).
    while (slot) {
        const std::uint64_t w = slot->word.load(std::memory_order_acquire);
        if (PhaseOf(w) == kFree || IdOf(w) != id) break;
        const double x = slot->x.load(std::memory_order_acquire);
        const double y = slot->y.load(std::memory_order_acquire);
        const int cx = slot->cellX.load(std::memory_order_acquire);
        const int cy = slot->cellY.load(std::memory_order_acquire);
        const std::uint64_t token = w & ~kPhaseMask;  // the probe and its restart
        const bool sameHistory = h.info.id == id && h.epoch == token;
        std::size_t kept = sameHistory ? h.samples.size() : 0;
        h.samples.resize(kept);

        std::uint64_t from = 0, to = 0;
        if (PhaseOf(w) == kRecording) {
            const Ring& r = slot->ring;
            const std::uint64_t start = r.start.load(std::memory_order_relaxed);
            to = r.count.load(std::memory_order_acquire);
            const std::uint64_t held = std::max(start, to > cap ? to - cap : 0);
            // Append after the copy when it ends where the ring still holds
            // the next sample; start over otherwise.
            from = sameHistory && h.next >= held && h.next <= to ? h.next : held;
            if (from != h.next || !sameHistory) {
                // A retry after this attempt must not take the copy for whole.
                kept = 0, h.samples.clear(), h.epoch = 0;
            }
            for (std::uint64_t k = from; k < to; ++k) {
                const std::atomic<double>* s = &r.words[(k % cap) * kWords];
                ProbeSample sample;
                sample.Jt = static_cast<int>(s[0].load(std::memory_order_acquire));
                sample.Time = s[1].load(std::memory_order_acquire);
                for (int q = 0; q < 9; ++q)
                    sample.values[q] = s[2 + q].load(std::memory_order_acquire);
                h.samples.push_back(sample);
            }
        }
        if (slot->word.load(std::memory_order_relaxed) != w) {
            h.samples.resize(kept);
            continue;  // restarted or replaced during the copy
        }
        if (PhaseOf(w) == kRecording) {
            // Samples the solver may have been overwriting while they were
            // copied: those a ring before the last one it has begun to write.
            const std::uint64_t begun = slot->ring.begun.load(std::memory_order_relaxed);
            const std::uint64_t valid = begun > cap ? begun - cap : 0;
            if (valid > from) {
                const auto drop = static_cast<std::size_t>(std::min(valid, to) - from);
                // The copy no longer joins the earlier samples.
                h.samples.erase(h.samples.begin(),
                                h.samples.begin() + static_cast<std::ptrdiff_t>(kept + drop));
            }
            if (h.samples.size() > cap)
                h.samples.erase(h.samples.begin(),
                                h.samples.end() - static_cast<std::ptrdiff_t>(cap));
        }
        h.info = InfoOf(w, x, y, cx, cy);
        h.epoch = token;
        h.next = to;
        return true;
    }
    h = ProbeHistory{};
    return false;
}

void ProbeSet::Record(const FlowState& s) {
    const auto cap = static_cast<std::uint64_t>(m_capacity);
    bool gridKnown = false;
    ChannelGrid grid;
    const double G = s.params.G;
    const FlowField& f = s.field;
    for (const auto& slotPtr : m_slots) {
        Slot& slot = *slotPtr;
        std::uint64_t w = slot.word.load(std::memory_order_acquire);
        if (PhaseOf(w) == kWaiting) {
            if (!gridKnown) grid = ChannelGridOf(s), gridKnown = true;
            const CellPlace place = LocateCell(grid, slot.x.load(std::memory_order_relaxed),
                                               slot.y.load(std::memory_order_relaxed));
            const bool fluid = place.place == PointPlace::Fluid;
            if (fluid) {
                slot.cellX.store(place.cellX, std::memory_order_release);
                slot.cellY.store(place.cellY, std::memory_order_release);
            }
            // The new history starts after everything the ring holds.
            slot.ring.start.store(slot.ring.count.load(std::memory_order_relaxed),
                                  std::memory_order_relaxed);
            const std::uint64_t placed = WithPhase(w, fluid ? kRecording : kOutside);
            // Fails when the probe was removed or replaced meanwhile.
            if (!slot.word.compare_exchange_strong(w, placed, std::memory_order_acq_rel,
                                                   std::memory_order_acquire))
                continue;
            w = placed;
        }
        if (PhaseOf(w) != kRecording) continue;
        const int i = f.Idx(slot.cellX.load(std::memory_order_relaxed),
                            slot.cellY.load(std::memory_order_relaxed));
        const CellValues c = CellQuantities(G, f.rho[i], f.rhoU[i], f.rhoV[i], f.energy[i]);
        Ring& r = slot.ring;
        const std::uint64_t k = r.count.load(std::memory_order_relaxed);
        // Ordered before the stores below, which release it: a reader whose
        // acquiring load sees any of them sees begun = k + 1 too, and so knows
        // that the slot's old sample is going. (Release stores and acquire
        // loads rather than fences, which ThreadSanitizer cannot follow; on
        // x86 both are plain moves.)
        r.begun.store(k + 1, std::memory_order_relaxed);
        std::atomic<double>* out = &r.words[(k % cap) * kWords];
        out[0].store(s.Jt.load(std::memory_order_relaxed), std::memory_order_release);
        out[1].store(s.Time.load(std::memory_order_relaxed), std::memory_order_release);
        const double v[9] = {c.R, c.P, c.E, c.M, c.H, c.S, c.U, c.Ux, c.Uy};
        for (int q = 0; q < 9; ++q) out[2 + q].store(v[q], std::memory_order_release);
        r.count.store(k + 1, std::memory_order_release);
    }
}

void ProbeSet::Restart() {
    for (const auto& slot : m_slots) {
        std::uint64_t w = slot->word.load(std::memory_order_acquire);
        // Fails only when Add or Remove changed the word; either leaves the
        // probe waiting or gone.
        if (PhaseOf(w) != kFree)
            slot->word.compare_exchange_strong(w, WithPhase(NextEpoch(w), kWaiting),
                                               std::memory_order_acq_rel,
                                               std::memory_order_acquire);
    }
}

}  // namespace aerostep
