#pragma once

// The parallel frame of the Godunov and Harten sweeps (Data::AdvanceLines).
#include <algorithm>
#include <atomic>
#include <cstring>

#include "solver/data.h"

namespace aerostep {

template <class Advance, class Restore>
const Data::WorkerScratch* Data::AdvanceLines(int lo, int hi, Advance&& advance, Restore&& restore,
                                              int align) {
    const int size = m_team.Size();
    if (size == 1 || hi <= lo) {
        WorkerScratch& w = *m_work[0];
        w.failLine = advance(w, lo, hi, false);
        return w.failLine <= hi ? &w : nullptr;
    }

    // The lines go out in chunks of contiguous lines, in increasing order,
    // to whichever member asks next: a member that lost its core to another
    // program holds up one chunk, not a fixed part of the sweep. A member
    // advances its chunk in order and stops at its first failure; its later
    // chunks, and every chunk after a failure already seen, would only be
    // undone.
    const int lines = hi - lo + 1;
    // As many chunks as the members can share.
    // Chunks start at multiples of `align` (rows: a cache line of a column
    // holds eight), so that two members never write one line of the field.
    int chunk = std::max(1, lines / (kChunksPerMember * m_team.Size()));
    chunk = (chunk + align - 1) / align * align;
    const int base = lo - lo % align;
    const int chunks = (hi - base) / chunk + 1;
    const auto chunkFirst = [&](int k) { return std::max(lo, base + k * chunk); };
    for (int k = 0; k < chunks; ++k) m_reached[k] = chunkFirst(k);
    std::atomic<int> next{0};
    std::atomic<int> firstFail{hi + 1};
    m_team.Run([&](int member, int) {
        WorkerScratch& w = *m_work[member];
        w.failLine = hi + 1;
        for (;;) {
            const int k = next.fetch_add(1, std::memory_order_relaxed);
            if (k >= chunks) return;
            const int first = chunkFirst(k), last = std::min(hi, base + k * chunk + chunk - 1);
            if (first > firstFail.load(std::memory_order_relaxed)) return;
            // Only the first chunk can never need its values back.
            w.block = k;
            const int reached = advance(w, first, last, k > 0);
            m_reached[k] = reached;
            if (reached <= last) {
                w.failLine = reached;
                int seen = firstFail.load(std::memory_order_relaxed);
                while (reached < seen && !firstFail.compare_exchange_weak(seen, reached)) {
                }
                return;
            }
        }
    });

    // The first failure in line order wins, whatever finished first. Lines
    // after it that were advanced get their values back: one thread would
    // not have reached them.
    const WorkerScratch* failed = nullptr;
    for (int m = 0; m < size; ++m)
        if (m_work[m]->failLine <= hi && (!failed || m_work[m]->failLine < failed->failLine))
            failed = m_work[m].get();
    if (failed == nullptr) return nullptr;
    for (int k = 0; k < chunks; ++k)
        for (int line = std::max(chunkFirst(k), failed->failLine + 1); line < m_reached[k]; ++line)
            restore(line);
    return failed;
}

template <class Line>
int Data::AdvanceRowBlocks(WorkerScratch& w, int first, int last, bool save, int reach, int lo,
                           int hi, Line&& line) {
    // Blocks end at multiples of eight rows, a cache line of a column.
    for (int y = first, count = 0; y <= last; y += count) {
        count = std::min(kRowBlock - y % kRowBlock, last - y + 1);
        RowsOut(w, y, count, lo - reach, hi + reach);
        if (save && lo <= hi) {
            for (int k = 0; k < count; ++k)
                for (int c = 0; c < 4; ++c)
                    std::memcpy(UndoRow(c, y + k) + lo, w.rows[k][c].data() + lo,
                                sizeof(double) * (hi - lo + 1));
        }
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

}  // namespace aerostep
