#include "solver/run_snapshot.h"

#include "solver/data.h"

namespace aerostep {

// A field left out here stays 0 in the snapshot, and StoreParams would then write that 0 back.
ParamValues LoadParams(const FlowParams& p) {
    ParamValues v;
    v.CFL = p.CFL;
    v.Lt = p.Lt;
    v.Nout = p.Nout;
    v.Lx = p.Lx;
    v.Ly = p.Ly;
    v.Nx = p.Nx;
    v.Ny = p.Ny;
    v.Mx = p.Mx;
    v.My = p.My;
    v.Uo = p.Uo;
    v.Po = p.Po;
    v.Ro = p.Ro;
    v.G = p.G;
    v.method = p.method;
    v.ViscosityCoef = p.ViscosityCoef;
    return v;
}

// Derived values such as Dx and gc do not follow from this call; RestoreSnapshot sets them itself.
void StoreParams(const ParamValues& v, FlowParams& p) {
    p.CFL = v.CFL;
    p.Lt = v.Lt;
    p.Nout = v.Nout;
    p.Lx = v.Lx;
    p.Ly = v.Ly;
    p.Nx = v.Nx;
    p.Ny = v.Ny;
    p.Mx = v.Mx;
    p.My = v.My;
    p.Uo = v.Uo;
    p.Po = v.Po;
    p.Ro = v.Ro;
    p.G = v.G;
    p.method = v.method;
    p.ViscosityCoef = v.ViscosityCoef;
}

void TakeSnapshot(const FlowState& s, double dt, RunSnapshot& out) {
    out.params = LoadParams(s.params);
    out.XLast = s.XLast;
    out.YLast = s.YLast;
    out.XFront = s.XFront;
    out.YTop = s.YTop;
    out.XMax = s.XMax;
    out.YMax = s.YMax;
    out.Dx = s.Dx;
    out.Dy = s.Dy;
    out.Hmin = s.Hmin;
    out.Lx = s.Lx;
    out.Ly = s.Ly;
    out.Inflow = s.Inflow;
    out.gc = s.gc;
    out.Jt = s.Jt;
    out.Time = s.Time;
    out.OutIndex = s.OutIndex;
    out.dt = dt;
    out.field = s.field;
}

void TakeSnapshot(const FlowState& state, const Data& data, RunSnapshot& out) {
    TakeSnapshot(state, data.m_dt, out);
}

void RestoreSnapshot(const RunSnapshot& r, FlowState& s, Data& data) {
    StoreParams(r.params, s.params);
    s.XLast = r.XLast;
    s.YLast = r.YLast;
    s.XFront = r.XFront;
    s.YTop = r.YTop;
    s.XMax = r.XMax;
    s.YMax = r.YMax;
    s.Dx = r.Dx;
    s.Dy = r.Dy;
    s.Hmin = r.Hmin;
    s.Lx = r.Lx;
    s.Ly = r.Ly;
    s.Inflow = r.Inflow;
    s.gc = r.gc;
    s.Jt = r.Jt;
    s.Time = r.Time;
    // The output instants go on from the first after Time under the Lt and
    // Nout restored, as the time loop moves them when those change: a run
    // saved before its loop saw a new Lt, or restored with other values,
    // keeps its pictures. A run saved as it went keeps the OutIndex it had.
    s.OutIndex = FirstOutIndexAfter(r.params.Lt, r.params.Nout, r.Time, r.OutIndex);
    s.OutLt = r.params.Lt;
    s.OutNout = r.params.Nout;
    s.field = r.field;
    // As ComputeTimeStep leaves them: the next step keeps m_dt when it
    // computes none (CFL = 0).
    data.m_dt = r.dt;
    data.m_dtdx = r.dt / r.Dx;
    data.m_dtdy = r.dt / r.Dy;
}

}  // namespace aerostep
