#pragma once

// The complete state of a run as plain values: what a continuation needs to
// compute the same bits as a run that never stopped.
#include "solver/flow_state.h"

namespace aerostep {

class Data;

// The values of every FlowParams field, read once (LoadParams(FlowParams{})
// gives the defaults).
struct ParamValues {
    double CFL = 0;
    double Lt = 0;
    int Nout = 0;
    double Lx = 0;
    double Ly = 0;
    int Nx = 0;
    int Ny = 0;
    int Mx = 0;
    int My = 0;
    double Uo = 0;
    double Po = 0;
    double Ro = 0;
    double G = 0;
    int method = 0;
    double ViscosityCoef = 0;

    bool operator==(const ParamValues&) const = default;
};

ParamValues LoadParams(const FlowParams& params);
void StoreParams(const ParamValues& values, FlowParams& params);

// A run between two time steps. The parameters are those in force now, which
// may differ from those of the last Reinitialise when they were edited without
// a reset: the grid, the step, the inflow state and the gas constants are kept
// as that reset derived them, because they are what the steps go on with.
// About 0.7 MB: allocate it on the heap.
struct RunSnapshot {
    ParamValues params;

    // FlowState's derived values, as the last Reinitialise set them.
    int XLast = 0, YLast = 0, XFront = 0, YTop = 0, XMax = 0, YMax = 0;
    double Dx = 0, Dy = 0, Hmin = 0;
    CellState Inflow{};
    GammaConstants gc{};

    // Run counters and the last time step (Data::m_dt).
    int Jt = 0;
    double Time = 0.0;
    int OutIndex = 1;
    double dt = 0.0;

    // The conserved arrays, ghost and step cells included. Only the cells
    // 0..XMax x 0..YMax belong to the run; a snapshot read from a file holds
    // zeros elsewhere.
    FlowField field{};
};

// Copies the state and the last time step. Call it on the thread that steps
// the solver, between two steps, or while the solver thread does not step.
void TakeSnapshot(const FlowState& state, double dt, RunSnapshot& out);
void TakeSnapshot(const FlowState& state, const Data& data, RunSnapshot& out);

// Puts a snapshot (from TakeSnapshot, or checked by ReadRunFile) back into the
// state, parameters included, and its last time step into the solver, so
// that the next step is the one the saved run would have taken. The solver
// thread must not be stepping: call it before Resume, or from the solver
// thread between two steps, or while it waits paused.
void RestoreSnapshot(const RunSnapshot& snapshot, FlowState& state, Data& data);

// The step's solid cells: interior cells behind the front face and below the
// top, which no sweep advances.
inline bool IsStepCell(const RunSnapshot& s, int x, int y) {
    return x > s.XFront && y <= s.YTop;
}

}  // namespace aerostep
