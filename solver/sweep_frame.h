#pragma once

// The parallel frame of the Godunov and Harten sweeps: the lines of a sweep
// shared by the members of a team, with the same results, and the same first
// failure, as one thread advancing them in order.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/spin_wait.h"
#include "platform/stream_copy.h"
#include "platform/worker_team.h"
#include "solver/flow_state.h"

namespace aerostep {

// The lines first..last of a sweep in two blocks, advanced as one sweep of
// the first block and then one of the second would advance them, but in one
// run of the team: lines first..split advance the cells lo[0]..hi[0], lines
// split + 1..last the cells lo[1]..hi[1].
struct SweepBlocks {
    int first, split, last;
    int lo[2], hi[2];
    int Block(int line) const { return line <= split ? 0 : 1; }
};

class SweepFrame;

// What the solver object adds to the team run of a sweep, beside the lines.
// An x sweep's run first shares out Shares(size) pieces (the time step's
// scan) among its members: Share(member, piece, first, last) covers columns
// first..last, the pieces together the columns of both blocks, each
// member's pieces in its own strip of columns first (see AdvanceRowTiles),
// then whatever is left to whichever member is free; the one that finishes
// the last piece does Settle (the time step and the boundary fills the rows
// read), and then the rows follow in the same run. When
// Settle fails no row is advanced and `settled` is false. In a y sweep
// Lines(first, last) fills what lines first..last read beyond the sweep (the
// walls' ghost cells), on the member about to advance them; every line of
// the sweep gets it once, advanced or not, so the ghost cells end as one
// pass over all the lines before the sweep would leave them.
class SweepStart {
  public:
    virtual int Shares(int /*size*/) { return 0; }
    virtual void Share(int /*member*/, int /*piece*/, int /*first*/, int /*last*/) {}
    virtual bool Settle() { return true; }
    virtual void Lines(int /*first*/, int /*last*/) {}
    bool settled = true;
    // The most pieces Shares may ask for, per member.
    static constexpr int kMostSharesPerMember = 4;

  protected:
    ~SweepStart() = default;
};

// What the sweeps of a scheme work with: the state, the team and the frame
// that shares lines among it, and the texts that a failure leaves (those of
// the solver object: its diagnostics, its fatal message and the failure shown).
struct SweepPlace {
    FlowState& state;
    WorkerTeam& team;
    SweepFrame& frame;
    std::string& fmt;
    std::string& msg;
    std::string& failure;
};

class SweepFrame {
  public:
    SweepFrame(FlowField& field, WorkerTeam& team);
    SweepFrame(const SweepFrame&) = delete;
    SweepFrame& operator=(const SweepFrame&) = delete;

    // Rows that the x sweeps copy out at a time. A member writes its rows
    // back once a block: the column-major field keeps 8 rows of a column in
    // one cache line, which members writing single rows would pass to and fro.
    static constexpr int kRowBlock = 8;

    // What a member of the team works on for one line: contiguous copies of
    // a block of rows of the x sweeps, rows[k][c][x] (row k of the block,
    // component rho, rhoU, rhoV, E); the piece of lines in hand (odd pieces
    // write rows back from the far end); the member's first failure in the
    // sweep at hand: the line (beyond the sweep when none), the face and its
    // value (Newton steps of a Godunov face, O of a Harten face). `member`
    // names the scheme's own work arrays of the same member. The rows have
    // room for kLineCapacity cells, and a LineWork is allocated without them
    // filled: only the cells the grid's rows reach are touched.
    struct alignas(64) LineWork {
        std::array<std::array<std::array<double, kLineCapacity>, 4>, kRowBlock> rows;
        double* Row(int k, int c) { return rows[k][c].data(); }
        const double* Row(int k, int c) const { return rows[k][c].data(); }
        int member = 0;
        int block = 0;
        int failLine = 0;
        int failFace = 0;
        int failCount = 0;
        double failO = 0.0;
    };
    // Work for `members` members of the team on the grid of `extent`,
    // allocated now and never during a step.
    void Size(int members, const GridExtent& extent);
    LineWork& Work(int member) { return *m_work[static_cast<size_t>(member)]; }

    // Advances the lines lo..hi of a sweep on the team, in chunks of
    // contiguous lines: advance(work, first, last, save) advances lines
    // first..last in order, stops at the first that fails and returns it
    // (last + 1 when none fails), the failure described in the work; with
    // `save` it keeps the values it overwrites (SaveColumn) first, and
    // restore(line) puts them back (RestoreColumn). Returns the work that
    // describes the first failing line of lo..hi, nullptr when none fails;
    // the lines after it are then as before the sweep, those before it
    // advanced, as one thread would leave them. On a team the lines are
    // columns; the rows of a team go by AdvanceRowTiles.
    // With `start`, start->Lines comes before the lines of each chunk.
    template <class Advance, class Restore>
    const LineWork* AdvanceLines(int lo, int hi, Advance&& advance, Restore&& restore,
                                 int align = 1, SweepStart* start = nullptr);
    // Advances rows first..last of an x sweep of one thread, a block of rows
    // at a time on contiguous copies: line(work, Q, y) advances cells lo..hi
    // of row y whose components start at Q[c] (element 0), reading `reach`
    // cells beyond them, and returns false when it fails, the row unchanged.
    template <class Line>
    int AdvanceRowBlocks(LineWork& w, int first, int last, int reach, int lo, int hi, Line&& line);
    // The rows of an x sweep on the team, in tiles: bands of rows that end at
    // whole cache lines of a column (and at the end of the first block), each
    // cut into one segment of cells per member, the member's strip of
    // columns. The strips hold about equal numbers of cells and stay the
    // same from run to run, and AdvanceLines gives a member the columns of
    // its own strip first, so that a member's part of the field stays in its
    // core's cache through the scan, both sweeps and the next step. A tile
    // reads `reach` cells beyond its segment; where they belong to the next
    // segment they come from a copy saved once the run is settled and before
    // any tile writes, as the neighbour may have written its cells back
    // already. line(work, Q, y, lo, hi) advances cells lo..hi of the copy Q
    // of row y and returns false when it fails, the copy unchanged. Returns
    // as AdvanceLines; the first failure is the first face of the first
    // failing row. With `start`, the run begins with its Share and Settle
    // (see SweepStart).
    template <class Line>
    const LineWork* AdvanceRowTiles(const SweepBlocks& b, int reach, Line&& line,
                                    SweepStart* start = nullptr);

    // Copies cells lo..hi of column x of the field into the values kept for
    // undoing the chunk of AdvanceLines in hand (unless every chunk before
    // it is done: no failure can then come before x), or back.
    void SaveColumn(int x, int lo, int hi);
    void RestoreColumn(int x, int lo, int hi);

    // Bytes of the values kept for undoing that Size allocates.
    static std::uint64_t UndoBytes(const GridExtent& extent, int members);

  private:
    // Cells lo..hi of rows y .. y + count - 1 of the four components, from the
    // field into the member's row copies, or back.
    void RowsOut(LineWork& w, int y, int count, int lo, int hi) const;
    void RowsIn(const LineWork& w, int y, int count, int lo, int hi);
    double* Halo(int block, int cut, int c, int column) {
        return m_halo.data() + static_cast<std::size_t>(
                                   (((block * m_cuts + cut) * 4 + c) * 2 * kMaxReach) + column) *
                                   m_extent.stride;
    }

    // What a failure may have to undo is kept in a ring of slots, so that it
    // takes a bounded part of the field's memory however large the grid:
    // the units of a run (chunks of columns, or row tiles) form groups (a
    // chunk, or a band of tiles) that are numbered in the order the units
    // are handed out, and group g keeps its values in slot g % slots. A
    // group's values are released once every unit up to the group's last
    // one has been advanced without a failure: no failure can then come
    // before its lines. A unit whose slot is still held waits for that.
    // The ring holds `count` slots of the largest group; a run of smaller
    // groups cuts it into as many slots as it holds of them.
    struct UndoShape {
        int count;          // slots
        std::size_t cells;  // of one component in a slot
    };
    static UndoShape ShapeFor(const GridExtent& extent, int members);
    double* Slot(int group, int c) {
        return m_undo.get() + (static_cast<std::size_t>(group % m_slots) * 4 + c) * m_slotCells;
    }
    double* UndoTileRow(int band, int c, int y) {
        return Slot(band, c) + static_cast<std::size_t>(y % kRowBlock) * m_extent.columns;
    }
    double* UndoColumn(int x, int c) {
        const int k = m_chunkOf[static_cast<std::size_t>(x)];
        return Slot(k, c) +
               static_cast<std::size_t>(x - m_chunkFirst[static_cast<std::size_t>(k)]) *
                   m_extent.stride;
    }
    // Units 0..units - 1 of the next run in groups: group g holds units
    // m_groupFirst[g] .. m_groupFirst[g + 1] - 1 and keeps at most
    // `groupCells` cells of each component.
    void StartUnits(int units, std::size_t groupCells);
    // Marks unit k advanced without a failure.
    void UnitDone(int k);
    // Tells the waiters that a member failed (after firstFail was lowered).
    void UnitFailed();
    // Each of the two hands over the values the unit kept (stream stores).
    // Whether every unit before k has been advanced without a failure.
    bool UnitsDoneBefore(int k) const {
        return static_cast<int>(m_progress.load(std::memory_order_acquire) & kDoneMask) >= k;
    }
    // Waits until group g may use its slot, unless a failure before line
    // `line` makes its unit useless; true when it may.
    bool AwaitSlot(int g, int line, const std::atomic<int>& firstFail);
    // Whether unit k of group g needs its values kept: not when every other
    // unit of its group and every earlier one are done.
    bool NeedsSave(int k, int g) const {
        return !(m_groupFirst[static_cast<std::size_t>(g) + 1] == k + 1 && UnitsDoneBefore(k));
    }

    // Units of a run in one queue per member, each in increasing order: a
    // member takes from its own queue, then from the others' in turn, so
    // that it works on what its own cache holds and a member slow to come
    // holds up only what is left in its queue. A queue whose next unit is of
    // no use (after a failure) is left, as every unit after it is.
    class Queues {
      public:
        void Size(int members, std::size_t units);
        // Empties the queues of `members` members; Push then fills them,
        // queue by queue, in order.
        void Start(int members);
        void Push(int unit) { m_units[static_cast<std::size_t>(m_end[m_filling]++)] = unit; }
        // Ends queue `member` and starts the next (members in order).
        void EndQueue(int member);
        struct Taker {
            int member;
            int queue = -1;  // the queue at hand, -1 before the first
            int tried = 0;   // queues given up
        };
        // The next unit for t whose useful(unit) holds, -1 when none is left.
        template <class Useful>
        int Take(Taker& t, Useful&& useful);
        // Leaves the queue at hand.
        void Drop(Taker& t) {
            t.queue = (t.queue + 1) % m_members;
            ++t.tried;
        }

      private:
        struct alignas(64) Cursor {
            std::atomic<int> next{0};
        };
        int m_members = 1;
        int m_filling = 0;         // the queue Push fills
        std::vector<int> m_units;  // the queues one after another
        std::vector<int> m_begin, m_end;
        std::unique_ptr<Cursor[]> m_cursor;
    };

    // The strips of columns lo..hi of `size` members, about equal in
    // weight(x) summed over their columns: member m's is m_strip[m] ..
    // m_strip[m + 1] - 1.
    template <class Weight>
    void PlanStrips(int lo, int hi, int size, Weight&& weight);
    bool HasStrips(int lo, int hi, int size) const {
        return m_stripMembers == size && m_strip[0] == lo && m_strip[size] == hi + 1;
    }

    // Chunks of lines that AdvanceLines hands out per member and sweep (on
    // average).
    static constexpr int kChunksPerMember = 2;
    static constexpr int kMaxReach = 2;
    // The ring: slots per member of the team, and at least kMinUndoSlots; a
    // slot holds a band of rows, and a chunk of columns of at most
    // kUndoSlotBytes (a chunk smaller than that as long as it is).
    static constexpr int kUndoSlotsPerMember = 2;
    static constexpr int kMinUndoSlots = 16;
    static constexpr std::size_t kUndoSlotBytes = std::size_t{1} << 20;
    // The progress of a run: the units advanced without a failure before
    // the first one that is not (low bits), and the failures so far above
    // them, so that every failure changes the value the waiters sleep on.
    static constexpr std::uint64_t kDoneMask = 0xffffffffu;
    static constexpr std::uint64_t kOneFailure = std::uint64_t{1} << 32;
    struct RowTile {
        int first, last;  // rows
        int lo, hi;       // cells
        int block, segment, reached;
        int band;  // the group of the tile
    };

    FlowField& m_field;
    WorkerTeam& m_team;
    GridExtent m_extent;  // of the grid the work arrays are sized for
    std::vector<std::unique_ptr<LineWork>> m_work;
    // The slots of the values before the sweep at hand that a failure may
    // undo, each component's cells one after another: rows of a band at
    // (y % kRowBlock) * columns + x, the columns of a chunk at
    // (x - its first) * stride + y. Not allocated with one member; its pages
    // are backed only where units reach.
    std::unique_ptr<double[]> m_undo;
    UndoShape m_shape{1, 0};
    int m_slots = 1;              // of the run at hand
    std::size_t m_slotCells = 0;  // of one component in a slot of the run
    // The chunks of the AdvanceLines run at hand: chunk k holds lines
    // m_chunkFirst[k] .. m_chunkFirst[k + 1] - 1; line x is in chunk
    // m_chunkOf[x].
    std::vector<int> m_chunkFirst;
    std::vector<int> m_chunkOf;
    // The strips of the last plan, for m_stripMembers members.
    std::vector<int> m_strip;
    int m_stripMembers = 0;
    Queues m_queues;
    // Tile of each band and member, -1 where the strip misses the band's block.
    std::vector<int> m_tileAt;
    int m_cuts = 1;  // cuts of a block that m_halo has room for
    // The pieces before the rows of AdvanceRowTiles: share `share` of the
    // scan in member's strip, or (share -1) the cut at the start of
    // member's strip in `block`'s rows; and their queues.
    struct Piece {
        int share, member, block;
    };
    std::vector<Piece> m_pieces;
    Queues m_pieceQueues, m_cutQueues;
    std::vector<int> m_groupFirst;
    std::unique_ptr<std::atomic<unsigned char>[]> m_unitDone;
    std::size_t m_units = 0;  // room of m_unitDone
    int m_runUnits = 0;       // of the run at hand
    std::atomic<std::uint64_t> m_progress{0};
    // The first line of each chunk that was not advanced.
    std::vector<int> m_reached;
    std::vector<RowTile> m_tiles;
    // The cells beside each cut of a block's rows (the start of a strip) as
    // they were before the sweep: per block, cut, component and column, a
    // column of `stride` rows.
    std::vector<double> m_halo;
};

template <class Advance, class Restore>
const SweepFrame::LineWork* SweepFrame::AdvanceLines(int lo, int hi, Advance&& advance,
                                                     Restore&& restore, int align,
                                                     SweepStart* start) {
    const int size = m_team.Size();
    if (size == 1 || hi <= lo) {
        LineWork& w = *m_work[0];
        if (start && lo <= hi) start->Lines(lo, hi);
        w.failLine = advance(w, lo, hi, false);
        return w.failLine <= hi ? &w : nullptr;
    }

    // The lines go out in chunks of contiguous lines. Each member takes the
    // chunks of its own strip of the lines first (the strips of the x run
    // before, so that it finds their columns in its cache), then what is
    // left of the others' in order: a member that lost its core to another
    // program holds up a part of its strip, not the sweep. A member
    // advances its chunk in order and stops at its first failure; its later
    // chunks, and every chunk after a failure already seen, would only be
    // undone.
    const int lines = hi - lo + 1;
    // As many chunks as the members can share.
    // Chunks start at multiples of `align` (rows: a cache line of a column
    // holds eight), so that two members never write one line of the field.
    // A chunk's columns fit in a slot of the undo ring.
    const int fits = std::max(1, static_cast<int>(m_shape.cells / m_extent.stride));
    int chunk = std::clamp(lines / (kChunksPerMember * size), 1, fits);
    chunk = (chunk + align - 1) / align * align;
    int chunks = 0;
    m_queues.Start(size);
    // Strips, where the ring has a slot for every chunk: a chunk then never
    // waits for one of an earlier strip to free a slot.
    bool strips = false;
    if (align == 1) {
        if (!HasStrips(lo, hi, size)) PlanStrips(lo, hi, size, [](int) { return 1; });
        int widest = 1;
        for (int m = 0; m < size; ++m) {
            const int width = m_strip[m + 1] - m_strip[m];
            if (width <= 0) continue;
            const int n = (width + chunk - 1) / chunk;
            chunks += n;
            widest = std::max(widest, (width + n - 1) / n);
        }
        StartUnits(chunks, static_cast<std::size_t>(widest) * m_extent.stride);
        strips = chunks <= m_slots;
        if (strips) {
            int k = 0;
            for (int m = 0; m < size; ++m) {
                const int first = m_strip[m], last = m_strip[m + 1] - 1;
                const int n = last >= first ? (last - first + chunk) / chunk : 0;
                for (int j = 0; j < n; ++j, ++k) {
                    m_chunkFirst[k] = WorkerTeam::Part(first, last, j, n).first;
                    m_queues.Push(k);
                }
                m_queues.EndQueue(m);
            }
        }
    }
    if (!strips) {
        const int base = lo - lo % align;
        chunks = (hi - base) / chunk + 1;
        StartUnits(chunks, static_cast<std::size_t>(chunk) * m_extent.stride);
        for (int k = 0; k < chunks; ++k) {
            m_chunkFirst[k] = std::max(lo, base + k * chunk);
            m_queues.Push(k);
        }
        for (int m = 0; m < size; ++m) m_queues.EndQueue(m);
    }
    m_chunkFirst[chunks] = hi + 1;
    for (int k = 0; k < chunks; ++k)
        for (int x = m_chunkFirst[k]; x < m_chunkFirst[k + 1]; ++x) m_chunkOf[x] = k;
    for (int k = 0; k <= chunks; ++k) m_groupFirst[k] = k;
    const auto chunkFirst = [&](int k) { return m_chunkFirst[k]; };
    const auto chunkLast = [&](int k) { return m_chunkFirst[k + 1] - 1; };
    // A chunk not taken in hand stays below its first line.
    for (int k = 0; k < chunks; ++k) m_reached[k] = chunkFirst(k) - 1;
    std::atomic<int> firstFail{hi + 1};
    m_team.Run([&](int member, int) {
        LineWork& w = *m_work[member];
        w.failLine = hi + 1;
        Queues::Taker taker{member};
        const auto useful = [&](int k) {
            return chunkFirst(k) <= firstFail.load(std::memory_order_relaxed);
        };
        for (;;) {
            const int k = m_queues.Take(taker, useful);
            if (k < 0) return;
            const int first = chunkFirst(k), last = chunkLast(k);
            if (!AwaitSlot(k, first, firstFail)) {
                m_queues.Drop(taker);
                continue;
            }
            if (start) start->Lines(first, last);
            m_reached[k] = first;
            w.block = k;
            const int reached = advance(w, first, last, NeedsSave(k, k));
            m_reached[k] = reached;
            if (reached <= last) {
                w.failLine = reached;
                int seen = firstFail.load(std::memory_order_relaxed);
                while (reached < seen && !firstFail.compare_exchange_weak(seen, reached)) {
                }
                UnitFailed();
                return;
            }
            UnitDone(k);
        }
    });

    // The first failure in line order wins, whatever finished first. Lines
    // after it that were advanced get their values back: one thread would
    // not have reached them.
    const LineWork* failed = nullptr;
    for (int m = 0; m < size; ++m)
        if (m_work[m]->failLine <= hi && (!failed || m_work[m]->failLine < failed->failLine))
            failed = m_work[m].get();
    if (failed == nullptr) return nullptr;
    for (int k = 0; k < chunks; ++k) {
        if (start && m_reached[k] < chunkFirst(k)) start->Lines(chunkFirst(k), chunkLast(k));
        for (int line = std::max(chunkFirst(k), failed->failLine + 1); line < m_reached[k]; ++line)
            restore(line);
    }
    return failed;
}

template <class Line>
const SweepFrame::LineWork* SweepFrame::AdvanceRowTiles(const SweepBlocks& b, int reach,
                                                        Line&& line, SweepStart* start) {
    const int size = m_team.Size();
    const FlowField& f = m_field;
    const double* const q[4] = {f.rho.data(), f.rhoU.data(), f.rhoV.data(), f.energy.data()};
    const int shares = start ? start->Shares(size) : 0;
    if (start) start->settled = true;
    // The columns the blocks' rows span, and the weight of a column: its
    // cells in the rows of the two blocks.
    const bool rows0 = b.first <= b.split, rows1 = b.split < b.last;
    const int lo = std::min(b.lo[0], b.lo[1]), hi = std::max(b.hi[0], b.hi[1]);
    if (b.first > b.last) {
        if (start) {
            std::atomic<int> next{0};
            m_team.Run([&](int member, int) {
                for (int k; (k = next.fetch_add(1, std::memory_order_relaxed)) < shares;) {
                    const WorkerTeam::Range part = WorkerTeam::Part(lo, hi, k, shares);
                    start->Share(member, k, part.first, part.last);
                }
            });
            start->settled = start->Settle();
        }
        return nullptr;
    }
    PlanStrips(lo, hi, size, [&](int x) {
        return (rows0 && x >= b.lo[0] && x <= b.hi[0] ? b.split - b.first + 1 : 0) +
               (rows1 && x >= b.lo[1] && x <= b.hi[1] ? b.last - b.split : 0);
    });
    // Member m's cells of block k's rows, and whether its strip starts after
    // the block's first cell or ends before its last (a cut).
    const auto segment = [&](int block, int m) {
        return WorkerTeam::Range{std::max(m_strip[m], b.lo[block]),
                                 std::min(m_strip[m + 1] - 1, b.hi[block])};
    };
    const auto cutAt = [&](int block, int m) {
        return m > 0 && m_strip[m] > b.lo[block] && m_strip[m] <= b.hi[block];
    };
    // Bands of rows, and a tile in each for every member whose strip meets
    // the band's block.
    int bands = 0;
    for (int y = b.first; y <= b.last; ++bands) {
        const int end = y <= b.split ? b.split : b.last;
        y = std::min(y - y % kRowBlock + kRowBlock - 1, end) + 1;
    }
    int tiles = 0;
    StartUnits(bands * size, static_cast<std::size_t>(kRowBlock) * m_extent.columns);
    for (int y = b.first, band = 0; y <= b.last; ++band) {
        const int block = b.Block(y);
        const int end = std::min(y - y % kRowBlock + kRowBlock - 1, block == 0 ? b.split : b.last);
        m_groupFirst[band] = tiles;
        for (int m = 0; m < size; ++m) {
            const WorkerTeam::Range part = segment(block, m);
            m_tileAt[static_cast<std::size_t>(band) * size + m] =
                part.first <= part.last ? tiles : -1;
            if (part.first <= part.last)
                m_tiles[tiles++] = {y, end, part.first, part.last, block, m, y, band};
        }
        y = end + 1;
        m_groupFirst[band + 1] = tiles;
    }
    m_queues.Start(size);
    for (int m = 0; m < size; ++m) {
        for (int band = 0; band < bands; ++band) {
            const int k = m_tileAt[static_cast<std::size_t>(band) * size + m];
            if (k >= 0) m_queues.Push(k);
        }
        m_queues.EndQueue(m);
    }
    // The cells on both sides of the cut at the start of member m's strip
    // in a block's rows, for the tiles beside it.
    const auto saveCut = [&](int block, int m) {
        const int rowFirst = block == 0 ? b.first : b.split + 1;
        const int rowLast = block == 0 ? std::min(b.split, b.last) : b.last;
        if (rowFirst > rowLast) return;
        const int x0 = m_strip[m];
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 2 * reach; ++i)
                std::memcpy(Halo(block, m, c, i) + rowFirst, q[c] + f.Idx(x0 - reach + i, rowFirst),
                            sizeof(double) * (rowLast - rowFirst + 1));
    };

    // Before any tile writes its cells: the time step's scan in shares, each
    // member's own first and then whatever is left, so that a member slow to
    // come holds up no one; the share that ends them settles the step, which
    // fills ghost cells that tiles read. Then the cells beside the cuts as
    // they are now, each member saving the cuts at the start of its strip.
    m_pieceQueues.Start(size);
    int pieces = 0;
    for (int m = 0; m < size; ++m) {
        for (int k = m * shares / size; k < (m + 1) * shares / size; ++k) {
            m_pieces[static_cast<std::size_t>(pieces)] = {k, m, -1};
            m_pieceQueues.Push(pieces++);
        }
        m_pieceQueues.EndQueue(m);
    }
    m_cutQueues.Start(size);
    int cuts = 0;
    for (int m = 0; m < size; ++m) {
        for (int block = 0; block < 2; ++block)
            if ((block == 0 ? rows0 : rows1) && cutAt(block, m)) {
                m_pieces[static_cast<std::size_t>(pieces + cuts)] = {-1, m, block};
                m_cutQueues.Push(pieces + cuts++);
            }
        m_cutQueues.EndQueue(m);
    }
    const auto share = [&](int member, int k) {
        const Piece& p = m_pieces[static_cast<std::size_t>(k)];
        const int begin = p.member * shares / size, end = (p.member + 1) * shares / size;
        const WorkerTeam::Range part = WorkerTeam::Part(
            m_strip[p.member], m_strip[p.member + 1] - 1, p.share - begin, end - begin);
        start->Share(member, p.share, part.first, part.last);
    };
    constexpr int kCutting = 1, kAhead = 2, kSettleFailed = 3;
    const auto settled = [&] {
        if (start && !start->Settle()) return kSettleFailed;
        return cuts > 0 ? kCutting : kAhead;
    };
    std::atomic<int> doneShares{0}, doneCuts{0};
    std::atomic<int> go{shares > 0 ? 0 : settled()};
    std::atomic<int> firstFail{b.last + 1};
    m_team.Run([&](int member, int) {
        LineWork& w = *m_work[member];
        w.failLine = b.last + 1;
        const auto any = [](int) { return true; };
        Queues::Taker shareTaker{member};
        for (int k; (k = m_pieceQueues.Take(shareTaker, any)) >= 0;) {
            share(member, k);
            if (doneShares.fetch_add(1, std::memory_order_acq_rel) == shares - 1)
                Publish(go, settled());
        }
        if (AwaitAtLeast(go, kCutting) == kSettleFailed) return;
        Queues::Taker cutTaker{member};
        for (int k; (k = m_cutQueues.Take(cutTaker, any)) >= 0;) {
            const Piece& p = m_pieces[static_cast<std::size_t>(k)];
            saveCut(p.block, p.member);
            if (doneCuts.fetch_add(1, std::memory_order_acq_rel) == cuts - 1) Publish(go, kAhead);
        }
        AwaitAtLeast(go, kAhead);
        Queues::Taker taker{member};
        const auto useful = [&](int k) {
            return m_tiles[k].first <= firstFail.load(std::memory_order_relaxed);
        };
        for (;;) {
            const int k = m_queues.Take(taker, useful);
            if (k < 0) return;
            RowTile& t = m_tiles[k];
            if (!AwaitSlot(t.band, t.first, firstFail)) {
                m_queues.Drop(taker);
                continue;
            }
            w.block = k;
            const int lo = t.lo, hi = t.hi;
            const bool save = NeedsSave(k, t.band);
            const bool leftCut = cutAt(t.block, t.segment);
            const bool rightCut = t.segment + 1 < size && cutAt(t.block, t.segment + 1);
            int y = t.first;
            for (int count = 0; y <= t.last; y += count) {
                count = std::min(kRowBlock - y % kRowBlock, t.last - y + 1);
                // A neighbour may be writing its cells back: the cells
                // beyond a cut come from the saved copy, never the field.
                RowsOut(w, y, count, leftCut ? lo : lo - reach, rightCut ? hi : hi + reach);
                for (int c = 0; c < 4; ++c)
                    for (int i = 0; i < reach; ++i) {
                        if (leftCut) {
                            const double* const h = Halo(t.block, t.segment, c, i) + y;
                            for (int j = 0; j < count; ++j) w.rows[j][c][lo - reach + i] = h[j];
                        }
                        if (rightCut) {
                            const double* const h = Halo(t.block, t.segment + 1, c, reach + i) + y;
                            for (int j = 0; j < count; ++j) w.rows[j][c][hi + 1 + i] = h[j];
                        }
                    }
                if (save) {
                    for (int j = 0; j < count; ++j)
                        for (int c = 0; c < 4; ++c)
                            StreamCopy(UndoTileRow(t.band, c, y + j) + lo, w.rows[j][c].data() + lo,
                                       static_cast<std::size_t>(hi - lo + 1));
                }
                int j = 0;
                for (; j < count; ++j) {
                    double* const Q[4] = {w.rows[j][0].data(), w.rows[j][1].data(),
                                          w.rows[j][2].data(), w.rows[j][3].data()};
                    if (!line(w, Q, y + j, lo, hi)) break;
                }
                RowsIn(w, y, j, lo, hi);
                if (j < count) {
                    y += j;
                    break;
                }
            }
            t.reached = y;
            if (y <= t.last) {
                w.failLine = y;
                int seen = firstFail.load(std::memory_order_relaxed);
                while (y < seen && !firstFail.compare_exchange_weak(seen, y)) {
                }
                UnitFailed();
                return;
            }
            UnitDone(k);
        }
    });

    if (go.load(std::memory_order_relaxed) == kSettleFailed) {
        start->settled = false;
        return nullptr;
    }
    // The first failing row, and its first failing face, whatever finished
    // first; what the tiles advanced from that row on gets its values back.
    const LineWork* failed = nullptr;
    for (int m = 0; m < size; ++m) {
        const LineWork& w = *m_work[m];
        if (w.failLine > b.last) continue;
        if (!failed || w.failLine < failed->failLine ||
            (w.failLine == failed->failLine && w.failFace < failed->failFace))
            failed = &w;
    }
    if (failed == nullptr) return nullptr;
    FlowField& g = m_field;
    double* const out[4] = {g.rho.data(), g.rhoU.data(), g.rhoV.data(), g.energy.data()};
    for (int k = 0; k < tiles; ++k) {
        const RowTile& t = m_tiles[k];
        for (int y = std::max(t.first, failed->failLine); y < t.reached; ++y)
            for (int c = 0; c < 4; ++c) {
                const double* const row = UndoTileRow(t.band, c, y);
                for (int x = t.lo; x <= t.hi; ++x) out[c][g.Idx(x, y)] = row[x];
            }
    }
    return failed;
}

template <class Line>
int SweepFrame::AdvanceRowBlocks(LineWork& w, int first, int last, int reach, int lo, int hi,
                                 Line&& line) {
    // Blocks end at multiples of eight rows, a cache line of a column.
    for (int y = first, count = 0; y <= last; y += count) {
        count = std::min(kRowBlock - y % kRowBlock, last - y + 1);
        RowsOut(w, y, count, lo - reach, hi + reach);
        for (int k = 0; k < count; ++k) {
            double* const Q[4] = {w.rows[k][0].data(), w.rows[k][1].data(), w.rows[k][2].data(),
                                  w.rows[k][3].data()};
            if (!line(w, Q, y + k)) {
                RowsIn(w, y, k, lo, hi);
                return y + k;
            }
        }
        RowsIn(w, y, count, lo, hi);
    }
    return last + 1;
}

template <class Useful>
int SweepFrame::Queues::Take(Taker& t, Useful&& useful) {
    if (t.queue < 0) t.queue = t.member % m_members;
    while (t.tried < m_members) {
        const int q = t.queue;
        const int k = m_begin[q] + m_cursor[q].next.fetch_add(1, std::memory_order_relaxed);
        if (k < m_end[q]) {
            const int unit = m_units[static_cast<std::size_t>(k)];
            if (useful(unit)) return unit;
        }
        Drop(t);
    }
    return -1;
}

template <class Weight>
void SweepFrame::PlanStrips(int lo, int hi, int size, Weight&& weight) {
    long total = 0;
    for (int x = lo; x <= hi; ++x) total += weight(x);
    // Member m's strip starts at the first column before which the weight
    // reaches m / size of the whole.
    m_strip[0] = lo;
    long sum = 0;
    int x = lo;
    for (int m = 1; m < size; ++m) {
        while (x <= hi && sum * size < total * m) sum += weight(x++);
        m_strip[m] = x;
    }
    m_strip[size] = hi + 1;
    m_stripMembers = size;
}

}  // namespace aerostep
