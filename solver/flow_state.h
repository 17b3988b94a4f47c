#pragma once

#include <array>
#include <atomic>

#include "solver/flow_params.h"

namespace aerostep {

// Array capacity: 240 x 80 interior cells and two ghost layers on every side.
inline constexpr int kMaxNx = 240;
inline constexpr int kMaxNy = 80;
inline constexpr int kColumns = kMaxNx + 4;
inline constexpr int kRows = kMaxNy + 4;
// A column is padded to whole cache lines, so that threads writing the rows
// of neighbouring blocks of eight never share a line.
inline constexpr int kStride = (kRows + 7) / 8 * 8;
inline constexpr int kCells = kColumns * kStride;

// Element (x, y) of a FlowField array; a column is contiguous.
constexpr int Idx(int x, int y) {
    return x * kStride + y;
}

// Conserved values of one cell.
struct CellState {
    double rho;     // density
    double rhoU;    // x-momentum per unit volume
    double rhoV;    // y-momentum per unit volume
    double energy;  // total energy per unit volume
};

struct FlowField {
    alignas(64) std::array<double, kCells> rho;
    alignas(64) std::array<double, kCells> rhoU;
    alignas(64) std::array<double, kCells> rhoV;
    alignas(64) std::array<double, kCells> energy;

    CellState At(int x, int y) const;
    void Set(int x, int y, const CellState& s);
};

// Combinations of the adiabatic index, fixed at the last re-initialisation.
struct GammaConstants {
    double Gm1;              // G - 1
    double Gm1Half;          // (G - 1)/2
    double ThreeMinusGHalf;  // (3 - G)/2
    double Gp1Half;          // (G + 1)/2
    double Gp1Twice;         // 2(G + 1)
    double Gm1Twice;         // 2(G - 1)
    double Gm1Over2G;        // (G - 1)/(2G)
    double Gm1OverGp1;       // (G - 1)/(G + 1)
    double ThreeGm1OverGp1;  // (3G - 1)/(G + 1)
    double GOverGm1;         // G/(G - 1)
    double InvGm1;           // 1/(G - 1)

    static GammaConstants From(double G);
};

// The most time steps a run takes: the solver halts there rather than step
// its counter past what an int holds, and a run file with more is refused.
inline constexpr int kMaxJt = 2'000'000'000;

// The one flow problem: parameters, the values derived from them, the run
// counters and the conserved-variable arrays.
struct FlowState {
    FlowParams params;

    // Derived values, recomputed only by Reinitialise.
    int XLast = 0;   // last interior column
    int YLast = 0;   // last interior row
    int XFront = 0;  // last column in front of the step
    int YTop = 0;    // top row of the step
    int XMax = 0;    // last ghost column
    int YMax = 0;    // last ghost row
    double Dx = 0, Dy = 0, Hmin = 0;
    double Lx = 0, Ly = 0;  // the channel's sizes, as params held them
    CellState Inflow{};
    GammaConstants gc{};

    // Run counters. Jt and Time are read by the caption on the interface thread.
    std::atomic<int> Jt{0};
    std::atomic<double> Time{0.0};
    int OutIndex = 1;
    // The Lt and Nout whose instants OutIndex counts. The time loop moves
    // OutIndex to the new instants when the parameters in force differ.
    double OutLt = 0.0;
    int OutNout = 0;

    FlowField field{};

    // Recomputes the derived values from params, resets the counters (the
    // output instants to those of params) and fills every cell, ghosts and
    // step included, with the inflow state.
    void Reinitialise();

    // Sets every cell of the closed ranges to s; empty ranges do nothing.
    void FillState(int xLo, int xHi, int yLo, int yHi, const CellState& s);
};

}  // namespace aerostep
