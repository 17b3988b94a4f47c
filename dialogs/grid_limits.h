#pragma once

#include "solver/flow_state.h"

namespace aerostep {

// The fields of the grid page (Tool1) in its reading order, as read from the
// page before any of them is stored.
struct GridValues {
    double CFL;
    double Lt;
    int Nout;
    double Lx;
    double Ly;
    int Nx;
    int Ny;
    int Mx;
    int My;

    bool operator==(const GridValues&) const = default;
};

// The largest grid the page takes: the dialog's own limits, kMaxNx (240) x
// kMaxNy (80), or a larger grid the user chose (a run file opened, or
// --refine at start), which the page keeps.
struct GridBounds {
    int maxNx = kMaxNx;
    int maxNy = kMaxNy;
};
// The dialog's limits, widened to the grid of `params` where it is larger.
GridBounds GridBoundsFor(int Nx, int Ny);

// Brings the values into the ranges the solver can work with, rule by rule in
// this order: Lx, Ly > 0 (else 0.1); 1 <= Nx <= maxNx and 1 <= Ny <= maxNy;
// 0 <= Mx <= Nx; 0 <= My <= Ny; Lt >= 0 (else 0.1); Nout >= 2;
// CFL >= 0 (else 0.001). Zero stays for Lt and CFL.
void ApplyGridLimits(GridValues& v, const GridBounds& bounds = {});

// value + delta, saturated to the range of int (a stepped field may hold any
// int before the limits apply).
int StepInt(int value, int delta);

}  // namespace aerostep
