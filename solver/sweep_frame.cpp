/*
 * Moves cells between the column-major field, the members' row copies and the undo ring, and keeps
 * the bookkeeping that decides when a ring slot may be reused. Size allocates everything between
 * runs; each run then fills its queues and calls StartUnits before the team starts. During the run
 * a member waits in AwaitSlot, saves old values, advances its unit and reports through UnitDone or
 * UnitFailed. These meet in m_progress, one atomic word that carries both the finished frontier
 * and the failure count.
 */
#include "solver/sweep_frame.h"

namespace aerostep {

// Starts with one member, hence without undo ring or halo; a larger team needs a Size call with
// its member count before its first sweep.
SweepFrame::SweepFrame(FlowField& field, WorkerTeam& team) : m_field(field), m_team(team) {
    Size(1, field.extent);
}

SweepFrame::UndoShape SweepFrame::ShapeFor(const GridExtent& extent, int members) {
    // A slot holds a band of rows, or a chunk of columns as long as the
    // chunks of two members (the longest any team cuts), within
    // kUndoSlotBytes, but at least one column.
    const std::size_t stride = static_cast<std::size_t>(extent.stride);
    // A quarter of the columns, rounded up: 1001 columns give 1004 / 4 = 251.
    const std::size_t chunk = static_cast<std::size_t>((extent.columns + 2 * kChunksPerMember - 1) /
                                                       (2 * kChunksPerMember));
    // Rounded down to whole columns. With a stride of 1000, the 32768 cells per component become
    // 32 columns, or 32000 cells; a stride above 32768 gives 0, and the one-column minimum below
    // takes over.
    const std::size_t most = kUndoSlotBytes / (4 * sizeof(double)) / stride * stride;
    const std::size_t cells =
        std::max({static_cast<std::size_t>(kRowBlock) * static_cast<std::size_t>(extent.columns),
                  std::min(chunk * stride, most), stride});
    // Four members get the minimum of 16 slots, twelve get 24.
    return {std::max(kUndoSlotsPerMember * members, kMinUndoSlots), cells};
}

std::uint64_t SweepFrame::UndoBytes(const GridExtent& extent, int members) {
    if (members <= 1) return 0;
    const UndoShape shape = ShapeFor(extent, members);
    return static_cast<std::uint64_t>(shape.count) * 4 * shape.cells * sizeof(double);
}

void SweepFrame::Size(int members, const GridExtent& extent) {
    members = std::max(members, 1);
    // Compared before m_extent is overwritten, since a changed grid forces the arrays below to be
    // rebuilt even when the member count stays the same.
    const bool regrid = !(extent == m_extent);
    m_extent = extent;
    while (static_cast<int>(m_work.size()) < members) {
        // Default-initialised: the rows are not filled (see LineWork).
        m_work.push_back(std::unique_ptr<LineWork>(new LineWork));
        m_work.back()->member = static_cast<int>(m_work.size()) - 1;
    }
    m_work.resize(static_cast<size_t>(members));
    // A smaller team on the same grid keeps the larger arrays; Queues::Start sets the member count
    // in use for each run.
    if (regrid || m_reached.empty() || static_cast<int>(m_strip.size()) < members + 1) {
        const std::size_t lines = static_cast<std::size_t>(extent.LongestLine());
        // Three more than the whole bands, because the first and last bands may be partial and the
        // split between the blocks can cut one in two.
        const std::size_t bands = static_cast<std::size_t>(extent.rows / kRowBlock + 3);
        m_reached.assign(lines, 0);
        m_chunkFirst.assign(lines + 1, 0);
        m_chunkOf.assign(lines, 0);
        m_tiles.assign(bands * static_cast<std::size_t>(members), RowTile{});
        m_tileAt.assign(bands * static_cast<std::size_t>(members), -1);
        m_units = std::max(m_tiles.size(), m_reached.size());
        m_unitDone.reset(new std::atomic<unsigned char>[m_units]);
        m_groupFirst.assign(m_units + 1, 0);
        m_strip.assign(static_cast<std::size_t>(members) + 1, 0);
        // No team has 0 members, so HasStrips fails until PlanStrips has run again.
        m_stripMembers = 0;
        // Per member, the most scan shares plus one cut in each of the two blocks.
        const std::size_t pieces =
            static_cast<std::size_t>(SweepStart::kMostSharesPerMember + 2) * members;
        m_pieces.assign(pieces, Piece{});
        m_queues.Size(members, m_units);
        m_pieceQueues.Size(members, pieces);
        m_cutQueues.Size(members, pieces);
    }
    if (members > 1) {
        const UndoShape shape = ShapeFor(extent, members);
        if (regrid || !m_undo || shape.count != m_shape.count || shape.cells != m_shape.cells) {
            // Default-initialised: a slot's pages are backed where units reach.
            m_undo.reset();
            // The old ring is released first, so that two rings never take up memory together.
            m_undo.reset(new double[static_cast<std::size_t>(shape.count) * 4 * shape.cells]);
            m_shape = shape;
        }
        m_cuts = members;
        // Two blocks, each with m_cuts cuts of four components, and kMaxReach columns on either
        // side of a cut.
        m_halo.assign(static_cast<std::size_t>(2 * m_cuts * 4 * 2 * kMaxReach) * extent.stride,
                      0.0);
    } else {
        m_undo.reset();
        m_shape = {1, 0};
        m_halo = {};
    }
}

void SweepFrame::Queues::Size(int members, std::size_t units) {
    m_units.assign(units, 0);
    m_begin.assign(static_cast<std::size_t>(members), 0);
    m_end.assign(static_cast<std::size_t>(members), 0);
    m_cursor.reset(new Cursor[static_cast<unsigned>(std::max(members, 1))]);
    m_members = members;
}

// Resets only queue 0; each EndQueue opens the next, so it must be called for every member in
// order, even one without units.
void SweepFrame::Queues::Start(int members) {
    m_members = members;
    m_filling = 0;
    m_begin[0] = m_end[0] = 0;
    m_cursor[0].next.store(0, std::memory_order_relaxed);
}

void SweepFrame::Queues::EndQueue(int member) {
    m_filling = member + 1;
    if (member + 1 >= m_members) return;
    // The queues lie end to end: after two pushes queue 0 is 0..1 and queue 1 begins at 2. Without
    // a push before its own EndQueue, it stays empty.
    m_begin[member + 1] = m_end[member + 1] = m_end[member];
    m_cursor[member + 1].next.store(0, std::memory_order_relaxed);
}

// Must run while no member is working. Smaller groups get more slots from the same memory: 16
// slots of 32000 cells serve as 64 slots of 8000.
void SweepFrame::StartUnits(int units, std::size_t groupCells) {
    m_runUnits = units;
    m_slotCells = std::max<std::size_t>(groupCells, 1);
    m_slots = static_cast<int>(std::max<std::size_t>(
        static_cast<std::size_t>(m_shape.count) * m_shape.cells / m_slotCells, 1));
    for (int k = 0; k < units; ++k) m_unitDone[k].store(0, std::memory_order_relaxed);
    m_progress.store(0, std::memory_order_relaxed);
}

void SweepFrame::UnitDone(int k) {
    // Stream stores are weakly ordered, so they must be fenced before the mark lets another member
    // rely on them.
    StreamFence();
    // Either this member or the one that finishes the unit before the
    // frontier moves it over both: each stores its mark before it looks at
    // the frontier.
    m_unitDone[k].store(1, std::memory_order_seq_cst);
    std::uint64_t p = m_progress.load(std::memory_order_seq_cst);
    bool moved = false;
    // With units 0 and 2 done the frontier stops at 1; when unit 1 finishes it moves on to 3. The
    // bound is tested first, so no mark beyond the run is read.
    while (static_cast<int>(p & kDoneMask) < m_runUnits &&
           m_unitDone[p & kDoneMask].load(std::memory_order_seq_cst) != 0) {
        // A failed exchange reloads p, whether the frontier moved or a failure was counted, and
        // the loop tests again. Adding 1 leaves the failure count in the high bits alone.
        if (m_progress.compare_exchange_weak(p, p + 1, std::memory_order_seq_cst)) {
            ++p;
            moved = true;
        }
    }
    if (moved) m_progress.notify_all();
}

// The failed unit's mark stays 0, so the frontier can never pass it.
void SweepFrame::UnitFailed() {
    StreamFence();
    m_progress.fetch_add(kOneFailure, std::memory_order_seq_cst);
    m_progress.notify_all();
}

bool SweepFrame::AwaitSlot(int g, int line, const std::atomic<int>& firstFail) {
    if (g < m_slots) return true;
    // Group g takes over the slot of group g - m_slots, whose last unit must lie behind the
    // frontier. With 16 slots and one unit per group, group 18 follows group 2 and needs 3 units
    // done.
    const int need = m_groupFirst[static_cast<std::size_t>(g - m_slots) + 1];
    std::uint64_t p = 0;
    const auto ready = [&] {
        p = m_progress.load(std::memory_order_acquire);
        // firstFail is lowered before the failure is counted, so the acquire load above makes a
        // relaxed read enough. A failure at or after `line` does not end the wait.
        return static_cast<int>(p & kDoneMask) >= need ||
               (p >= kOneFailure && firstFail.load(std::memory_order_relaxed) < line);
    };
    if (!SpinThenYield(ready, std::chrono::microseconds(50), std::chrono::microseconds(150)))
        while (!ready()) m_progress.wait(p, std::memory_order_acquire);
    return static_cast<int>(p & kDoneMask) >= need;
}

// Transposes the block: the inner loop runs down one column, so contiguous field cells spread over
// the row copies. The full block has its own branch with a constant loop count.
void SweepFrame::RowsOut(LineWork& w, int y, int count, int lo, int hi) const {
    const FlowField& f = m_field;
    const double* const q[4] = {f.rho.data(), f.rhoU.data(), f.rhoV.data(), f.energy.data()};
    for (int c = 0; c < 4; ++c) {
        if (count == kRowBlock) {
            for (int x = lo; x <= hi; ++x) {
                const double* const col = q[c] + f.Idx(x, y);
                for (int k = 0; k < kRowBlock; ++k) w.Row(k, c)[x] = col[k];
            }
        } else {
            for (int x = lo; x <= hi; ++x) {
                const double* const col = q[c] + f.Idx(x, y);
                for (int k = 0; k < count; ++k) w.Row(k, c)[x] = col[k];
            }
        }
    }
}

// Writes only the first `count` rows, which after a failure are those before the failing one; a
// count of 0 writes nothing.
void SweepFrame::RowsIn(const LineWork& w, int y, int count, int lo, int hi) {
    FlowField& f = m_field;
    double* const q[4] = {f.rho.data(), f.rhoU.data(), f.rhoV.data(), f.energy.data()};
    // A cache line of a column holds rows of two neighbouring chunks. Odd
    // chunks write from the far end, so that two neighbours finishing at the
    // same time meet on a shared line once instead of on every one.
    const bool back = (w.block & 1) != 0;
    for (int c = 0; c < 4; ++c) {
        for (int j = lo; j <= hi; ++j) {
            // For cells 10..13 an odd block writes 13, 12, 11, 10.
            const int x = back ? hi + lo - j : j;
            double* const col = q[c] + f.Idx(x, y);
            if (count == kRowBlock) {
                for (int k = 0; k < kRowBlock; ++k) col[k] = w.Row(k, c)[x];
            } else {
                for (int k = 0; k < count; ++k) col[k] = w.Row(k, c)[x];
            }
        }
    }
}

// Must come before the column is overwritten. The frontier may arrive in mid-chunk and leave later
// columns unsaved; that is harmless, as the first failure then cannot lie before them and they are
// not restored.
void SweepFrame::SaveColumn(int x, int lo, int hi) {
    if (hi < lo || UnitsDoneBefore(m_chunkOf[static_cast<std::size_t>(x)])) return;
    const FlowField& f = m_field;
    const double* const q[4] = {f.rho.data(), f.rhoU.data(), f.rhoV.data(), f.energy.data()};
    for (int c = 0; c < 4; ++c)
        StreamCopy(UndoColumn(x, c) + lo, q[c] + f.Idx(x, lo),
                   static_cast<std::size_t>(hi - lo + 1));
}

// Finds the values through the run's chunk and slot layout, so it has to come before the next
// StartUnits.
void SweepFrame::RestoreColumn(int x, int lo, int hi) {
    if (hi < lo) return;
    FlowField& f = m_field;
    double* const q[4] = {f.rho.data(), f.rhoU.data(), f.rhoV.data(), f.energy.data()};
    for (int c = 0; c < 4; ++c)
        std::memcpy(q[c] + f.Idx(x, lo), UndoColumn(x, c) + lo, sizeof(double) * (hi - lo + 1));
}

}  // namespace aerostep
