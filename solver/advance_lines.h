#pragma once

// The parallel frame of the Godunov and Harten sweeps (Data::AdvanceLines).
#include <algorithm>
#include <cstring>

#include "solver/data.h"

namespace aerostep {

template <class Advance, class Restore>
const Data::WorkerScratch* Data::AdvanceLines(int lo, int hi, Advance&& advance,
                                              Restore&& restore) {
    const int size = m_team.Size();
    if (size == 1 || hi <= lo) {
        WorkerScratch& w = *m_work[0];
        w.failLine = advance(w, lo, hi, false);
        return w.failLine <= hi ? &w : nullptr;
    }

    // Every member advances its part in order and stops at its own first
    // failure. Only the first member never needs its values back: the lines
    // of a later member lie after any failure of an earlier one.
    m_team.Run([&](int member, int n) {
        const WorkerTeam::Range part = WorkerTeam::Part(lo, hi, member, n);
        WorkerScratch& w = *m_work[member];
        w.failLine =
            part.first <= part.last ? advance(w, part.first, part.last, member > 0) : part.last + 1;
    });

    // The first failure in line order wins, whatever finished first. The
    // members after it advanced lines that one thread would not have reached:
    // those get their values back.
    int failMember = -1;
    for (int m = 0; m < size && failMember < 0; ++m)
        if (m_work[m]->failLine <= WorkerTeam::Part(lo, hi, m, size).last) failMember = m;
    if (failMember < 0) return nullptr;
    for (int m = failMember + 1; m < size; ++m) {
        const WorkerTeam::Range part = WorkerTeam::Part(lo, hi, m, size);
        for (int line = part.first; line < m_work[m]->failLine && line <= part.last; ++line)
            restore(line);
    }
    return m_work[failMember].get();
}

template <class Line>
int Data::AdvanceRowBlocks(WorkerScratch& w, int first, int last, bool save, int reach, int lo,
                           int hi, Line&& line) {
    for (int y = first; y <= last; y += kRowBlock) {
        const int count = std::min(kRowBlock, last - y + 1);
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
