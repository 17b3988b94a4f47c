// Ghost-cell fills: inlet, free outflow, reflecting walls and the Harten
// outlet reset. Every fill works on two ghost layers.
#include <algorithm>
#include <cstdio>

#include "solver/data.h"

namespace aerostep {

namespace {

// Mirror of cell (sx, sy) into (dx, dy) across a wall normal to x: the normal
// momentum rhoU changes sign.
void MirrorX(FlowField& f, int dx, int dy, int sx, int sy) {
    const int d = f.Idx(dx, dy), s = f.Idx(sx, sy);
    f.rho[d] = f.rho[s];
    f.rhoU[d] = -f.rhoU[s];
    f.rhoV[d] = f.rhoV[s];
    f.energy[d] = f.energy[s];
}

// Mirror across a wall normal to y: rhoV changes sign.
void MirrorY(FlowField& f, int dx, int dy, int sx, int sy) {
    const int d = f.Idx(dx, dy), s = f.Idx(sx, sy);
    f.rho[d] = f.rho[s];
    f.rhoU[d] = f.rhoU[s];
    f.rhoV[d] = -f.rhoV[s];
    f.energy[d] = f.energy[s];
}

}  // namespace

void Data::FillInflow() {
    m_state.FillState(0, 1, 0, m_state.YMax, m_state.Inflow);
}

bool Data::Free_X() {
    FlowState& s = m_state;
    FlowField& f = s.field;
    const double K = s.Dx / m_dt;
    const int xIn = s.XLast + 1, xOut = s.XMax;
    GridArray* const q[4] = {&f.rho, &f.rhoU, &f.rhoV, &f.energy};

    for (int y = s.YTop + 1; y <= s.YLast; ++y) {
        const int iLast = f.Idx(s.XLast, y), iIn = f.Idx(xIn, y), iOut = f.Idx(xOut, y);
        const double u1 = f.rhoU[iLast] / f.rho[iLast];
        if (u1 < 0) {
            char text[256];
            std::snprintf(text, sizeof text,
                          "Ошибка в Free_X: неверное направление потока на границе.\n"
                          "[x,y]=[%i,%i]  border_pos=%i, скорость Ux=%e\n\n",
                          s.XLast, y, 1, u1);
            m_msg = text;
            SetFailure(m_msg);
            return false;
        }
        const double u2 = f.rhoU[iIn] / f.rho[iIn];
        const double u3 = f.rhoU[iOut] / f.rho[iOut];

        // Outer ghost column first, from the inner one as it was before this call.
        const double alpha = u3 / (u3 - u2 + K);
        for (auto* a : q) (*a)[iOut] = (1 - alpha) * (*a)[iIn] + alpha * (*a)[iOut];

        // Then the inner ghost column, from the last interior column.
        const double beta = u2 / (u2 - u1 + K);
        for (auto* a : q) (*a)[iIn] = (1 - beta) * (*a)[iLast] + beta * (*a)[iIn];
    }
    return true;
}

void Data::HartenOutletReset() {
    FlowState& s = m_state;
    s.FillState(s.XLast, s.XLast + 1, s.YTop + 1, s.YMax, s.Inflow);
}

void Data::ReflectStepFront() {
    FlowState& s = m_state;
    for (int y = 2; y <= s.YTop; ++y) {
        MirrorX(s.field, s.XFront + 1, y, s.XFront, y);
        MirrorX(s.field, s.XFront + 2, y, s.XFront - 1, y);
    }
}

void Data::ReflectCeiling() {
    FlowState& s = m_state;
    for (int x = 2; x <= s.XLast; ++x) {
        MirrorY(s.field, x, s.YLast + 1, x, s.YLast);
        MirrorY(s.field, x, s.YMax, x, s.YLast - 1);
    }
}

void Data::ReflectFloor() {
    FlowState& s = m_state;
    for (int x = 2; x <= s.XFront + 2; ++x) {
        MirrorY(s.field, x, 1, x, 2);
        MirrorY(s.field, x, 0, x, 3);
    }
}

void Data::ReflectStepTop() {
    FlowState& s = m_state;
    for (int x = s.XFront + 1; x <= s.XLast; ++x) {
        MirrorY(s.field, x, s.YTop, x, s.YTop + 1);
        MirrorY(s.field, x, s.YTop - 1, x, s.YTop + 2);
    }
}

void Data::ReflectColumns(int first, int last) {
    FlowState& s = m_state;
    // Each fill reads and writes its own column only, so column by column,
    // in the order ceiling, floor, step top, they leave what the three
    // fills one after the other leave.
    for (int x = std::max(first, 2); x <= last; ++x) {
        if (x <= s.XLast) {
            MirrorY(s.field, x, s.YLast + 1, x, s.YLast);
            MirrorY(s.field, x, s.YMax, x, s.YLast - 1);
        }
        if (x <= s.XFront + 2) {
            MirrorY(s.field, x, 1, x, 2);
            MirrorY(s.field, x, 0, x, 3);
        }
        if (x >= s.XFront + 1 && x <= s.XLast) {
            MirrorY(s.field, x, s.YTop, x, s.YTop + 1);
            MirrorY(s.field, x, s.YTop - 1, x, s.YTop + 2);
        }
    }
}

bool Data::RefreshGhostLayers() {
    FillInflow();
    if (!Free_X()) {
        Halt(m_failText);
        return false;
    }
    if (m_state.params.method == Harten) HartenOutletReset();
    ReflectCeiling();
    ReflectFloor();
    ReflectStepTop();
    return true;
}

}  // namespace aerostep
