#pragma once

// The parallel frame of the Godunov and Harten sweeps (Data::AdvanceLines).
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

}  // namespace aerostep
