#include "solver/sweep_frame.h"

namespace aerostep {

SweepFrame::SweepFrame(FlowField& field, WorkerTeam& team) : m_field(field), m_team(team) {
    Size(1, field.extent);
}

void SweepFrame::Size(int members, const GridExtent& extent) {
    members = std::max(members, 1);
    const bool regrid = !(extent == m_extent);
    m_extent = extent;
    while (static_cast<int>(m_work.size()) < members) {
        // Default-initialised: the rows are not filled (see LineWork).
        m_work.push_back(std::unique_ptr<LineWork>(new LineWork));
        m_work.back()->member = static_cast<int>(m_work.size()) - 1;
    }
    m_work.resize(static_cast<size_t>(members));
    if (regrid || m_reached.empty()) {
        m_reached.assign(static_cast<std::size_t>(extent.LongestLine()), 0);
        m_tiles.assign(static_cast<std::size_t>(extent.rows / kRowBlock + 3) * kMaxSegments,
                       RowTile{});
    }
    if (members > 1) {
        m_undo.assign(4 * extent.Cells(), 0.0);
        m_halo.assign(
            static_cast<std::size_t>(2 * kMaxSegments * 4 * 2 * kMaxReach) * extent.stride, 0.0);
    } else {
        m_undo = {};
        m_halo = {};
    }
}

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

void SweepFrame::RowsIn(const LineWork& w, int y, int count, int lo, int hi) {
    FlowField& f = m_field;
    double* const q[4] = {f.rho.data(), f.rhoU.data(), f.rhoV.data(), f.energy.data()};
    // A cache line of a column holds rows of two neighbouring chunks. Odd
    // chunks write from the far end, so that two neighbours finishing at the
    // same time meet on a shared line once instead of on every one.
    const bool back = (w.block & 1) != 0;
    for (int c = 0; c < 4; ++c) {
        for (int j = lo; j <= hi; ++j) {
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

void SweepFrame::SaveLine(bool alongX, int line, int lo, int hi) {
    const FlowField& f = m_field;
    const double* const q[4] = {f.rho.data(), f.rhoU.data(), f.rhoV.data(), f.energy.data()};
    for (int c = 0; c < 4; ++c) {
        if (alongX) {
            double* const row = UndoRow(c, line);
            for (int x = lo; x <= hi; ++x) row[x] = q[c][f.Idx(x, line)];
        } else {
            double* const col = UndoColumn(c, line);
            for (int y = lo; y <= hi; ++y) col[y] = q[c][f.Idx(line, y)];
        }
    }
}

void SweepFrame::RestoreLine(bool alongX, int line, int lo, int hi) {
    FlowField& f = m_field;
    double* const q[4] = {f.rho.data(), f.rhoU.data(), f.rhoV.data(), f.energy.data()};
    for (int c = 0; c < 4; ++c) {
        if (alongX) {
            const double* const row = UndoRow(c, line);
            for (int x = lo; x <= hi; ++x) q[c][f.Idx(x, line)] = row[x];
        } else {
            const double* const col = UndoColumn(c, line);
            for (int y = lo; y <= hi; ++y) q[c][f.Idx(line, y)] = col[y];
        }
    }
}

}  // namespace aerostep
