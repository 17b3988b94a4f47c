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

// Brings the values into the ranges the solver can work with, rule by rule in
// this order: Lx, Ly > 0 (else 0.1); 1 <= Nx <= kMaxNx (240) and
// 1 <= Ny <= kMaxNy (80), the interior of the flow arrays;
// 0 <= Mx <= Nx; 0 <= My <= Ny; Lt >= 0 (else 0.1); Nout >= 2;
// CFL >= 0 (else 0.001). Zero stays for Lt and CFL.
void ApplyGridLimits(GridValues& v);

// value + delta, saturated to the range of int (a stepped field may hold any
// int before the limits apply).
int StepInt(int value, int delta);

}  // namespace aerostep
