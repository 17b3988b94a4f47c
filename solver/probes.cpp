#include "solver/probes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace aerostep {

std::array<double, 9> QuantityValues(const CellValues& c) {
    return {c.R, c.P, c.E, c.M, c.H, c.S, c.U, c.Ux, c.Uy};
}

// One probe. Sample k of the current history (counted from 0 at its Add or
// last Restart) is stored at k % capacity; count is the number recorded and
// at = count % capacity, kept without a division on the solver's side.
struct ProbeSet::Slot {
    ProbeInfo info;           // info.id 0: free
    std::uint64_t token = 0;  // the history the samples belong to
    std::uint64_t count = 0;
    std::size_t at = 0;
    std::unique_ptr<ProbeSample[]> ring;  // the capacity's samples, allocated by Add
};

ProbeSet::ProbeSet(int capacity) : m_capacity(std::max(capacity, 1)) {
    for (auto& slot : m_slots) slot = std::make_unique<Slot>();
}

ProbeSet::~ProbeSet() = default;

ProbeSet::Slot* ProbeSet::FindSlot(int id) {
    if (id <= 0) return nullptr;
    for (const auto& slot : m_slots)
        if (slot->info.id == id) return slot.get();
    return nullptr;
}

const ProbeSet::Slot* ProbeSet::FindSlot(int id) const {
    return const_cast<ProbeSet*>(this)->FindSlot(id);
}

int ProbeSet::Add(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return 0;
    std::unique_ptr<ProbeSample[]> fresh;
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_lastId == std::numeric_limits<int>::max()) return 0;
            const auto free = std::find_if(m_slots.begin(), m_slots.end(),
                                           [](const auto& s) { return s->info.id == 0; });
            if (free == m_slots.end()) return 0;
            Slot& slot = **free;
            if (!slot.ring) slot.ring = std::move(fresh);
            if (slot.ring) {
                slot.info = ProbeInfo{++m_lastId, x, y, ProbeStatus::Waiting, 0, 0};
                slot.token = ++m_lastToken;
                slot.count = 0, slot.at = 0;
                return slot.info.id;
            }
        }
        // A slot never used has no ring yet: allocate one while the solver
        // may record, and look again.
        fresh = std::make_unique<ProbeSample[]>(static_cast<std::size_t>(m_capacity));
    }
}

bool ProbeSet::Remove(int id) {
    std::lock_guard lock(m_mutex);
    Slot* slot = FindSlot(id);
    if (!slot) return false;
    slot->info.id = 0;
    return true;
}

void ProbeSet::RemoveAll() {
    std::lock_guard lock(m_mutex);
    for (auto& slot : m_slots) slot->info.id = 0;
}

std::vector<ProbeInfo> ProbeSet::List() const {
    std::vector<ProbeInfo> out;
    out.reserve(kMaxProbes);
    {
        std::lock_guard lock(m_mutex);
        for (const auto& slot : m_slots)
            if (slot->info.id != 0) out.push_back(slot->info);
    }
    std::sort(out.begin(), out.end(),
              [](const ProbeInfo& a, const ProbeInfo& b) { return a.id < b.id; });
    return out;
}

bool ProbeSet::Info(int id, ProbeInfo& out) const {
    std::lock_guard lock(m_mutex);
    const Slot* slot = FindSlot(id);
    if (slot) out = slot->info;
    return slot != nullptr;
}

bool ProbeSet::Read(int id, ProbeHistory& h) const {
    const auto cap = static_cast<std::uint64_t>(m_capacity);
    const auto room = static_cast<std::size_t>(m_capacity) + m_capacity / 4;
    for (;;) {
        std::unique_lock lock(m_mutex);
        const Slot* slot = FindSlot(id);
        if (!slot) {
            lock.unlock();
            h = ProbeHistory{};
            return false;
        }
        const std::uint64_t to = slot->count;
        const std::uint64_t held = to > cap ? to - cap : 0;
        // Append after the copy when it ends where the ring still holds the
        // next sample; start over otherwise.
        const bool appends =
            h.info.id == id && h.epoch == slot->token && h.next >= held && h.next <= to;
        const std::uint64_t from = appends ? h.next : held;
        const std::size_t kept = appends ? h.samples.size() : 0;
        const std::size_t needed = kept + static_cast<std::size_t>(to - from);
        if (needed > h.samples.capacity()) {
            // Grow the copy with the mutex released, with room for appends
            // beyond the capacity before the trim below, and look again.
            lock.unlock();
            if (!appends) h.samples.clear(), h.epoch = 0;
            h.samples.reserve(std::max(needed, std::min(2 * needed, room)));
            continue;
        }
        h.samples.resize(kept);
        // At most two runs of the ring: up to its end, then from its start.
        for (std::uint64_t k = from; k < to;) {
            const std::uint64_t at = k % cap;
            const std::uint64_t n = std::min(to - k, cap - at);
            h.samples.insert(h.samples.end(), slot->ring.get() + at, slot->ring.get() + at + n);
            k += n;
        }
        h.info = slot->info;
        h.epoch = slot->token;
        h.next = to;
        break;
    }
    if (h.samples.size() > static_cast<std::size_t>(m_capacity))
        h.samples.erase(h.samples.begin(), h.samples.end() - m_capacity);
    return true;
}

void ProbeSet::Record(const FlowState& s) {
    const auto cap = static_cast<std::size_t>(m_capacity);
    const int Jt = s.Jt.load(std::memory_order_relaxed);
    const double Time = s.Time.load(std::memory_order_relaxed);
    bool gridKnown = false;
    ChannelGrid grid;
    const double G = s.params.G;
    const FlowField& f = s.field;
    std::lock_guard lock(m_mutex);
    for (const auto& slotPtr : m_slots) {
        Slot& slot = *slotPtr;
        ProbeInfo& info = slot.info;
        if (info.id == 0) continue;
        if (info.status == ProbeStatus::Waiting) {
            if (!gridKnown) grid = ChannelGridOf(s), gridKnown = true;
            const CellPlace place = LocateCell(grid, info.x, info.y);
            const bool fluid = place.place == PointPlace::Fluid;
            info.status = fluid ? ProbeStatus::Recording : ProbeStatus::Outside;
            if (fluid) info.cellX = place.cellX, info.cellY = place.cellY;
        }
        if (info.status != ProbeStatus::Recording) continue;
        const int i = f.Idx(info.cellX, info.cellY);
        ProbeSample& out = slot.ring[slot.at];
        out.Jt = Jt;
        out.Time = Time;
        out.values = QuantityValues(CellQuantities(G, f.rho[i], f.rhoU[i], f.rhoV[i], f.energy[i]));
        ++slot.count;
        if (++slot.at == cap) slot.at = 0;
    }
}

void ProbeSet::Restart() {
    std::lock_guard lock(m_mutex);
    for (const auto& slot : m_slots) {
        if (slot->info.id == 0) continue;
        slot->info.status = ProbeStatus::Waiting;
        slot->info.cellX = slot->info.cellY = 0;
        slot->token = ++m_lastToken;
        slot->count = 0, slot->at = 0;
    }
}

}  // namespace aerostep
