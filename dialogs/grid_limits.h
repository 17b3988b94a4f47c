#pragma once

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

inline constexpr int kMaxGridNx = 240;  // columns of the flow arrays
inline constexpr int kMaxGridNy = 80;   // rows of the flow arrays

// Brings the values into the ranges the solver can work with, rule by rule in
// this order: Lx, Ly > 0 (else 0.1); 1 <= Nx <= 240; 1 <= Ny <= 80;
// 0 <= Mx <= Nx; 0 <= My <= Ny; Lt >= 0 (else 0.1); Nout >= 2;
// CFL >= 0 (else 0.001). Zero stays for Lt and CFL.
void ApplyGridLimits(GridValues& v);

// value + delta, saturated to the range of int (a stepped field may hold any
// int before the limits apply).
int StepInt(int value, int delta);

}  // namespace aerostep
