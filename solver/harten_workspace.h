#pragma once

#include <array>

#include "solver/flow_state.h"

namespace aerostep {

// The work arrays of the Harten sweeps, sized for the longest line (a row of
// kColumns cells also covers a column). Cell quantities sit at the cell index
// n, face quantities of face n + 1/2 at n. One instance serves both sweeps,
// which never run at the same time.
struct HartenWorkspace {
    using Line = std::array<double, kColumns>;

    // Copy of the line being advanced: rho, normal and tangential momentum,
    // energy. The sweeps read only this copy while they update the line.
    std::array<Line, 4> q{};
    // Right eigenvectors of the Roe matrix of each face: R[c][k] is component
    // c (rho, mx, my, E) of the eigenvector of wave family k. The density row
    // R[0] is the constant (1, 1, 1, 0), filled at construction; the sweeps
    // read it and never write it.
    std::array<std::array<Line, 4>, 4> R{};
    std::array<Line, 4> nu{};     // Courant numbers of the four families
    std::array<Line, 4> alpha{};  // wave strengths
    std::array<Line, 4> g{};      // limited strengths (cells), then the dissipation D (faces)
    std::array<Line, 4> phi{};    // Phi of the modified flux
    std::array<Line, 4> F{};      // physical cell fluxes of the four components

    // Cell values that several faces use: normal and tangential velocity,
    // specific total energy E/rho and q^2 = u^2 + v^2; and the squared
    // averaged sound speed O of each face, tested after the face loop.
    Line un{}, ut{}, e{}, q2{};
    Line O{};

    HartenWorkspace();
};

// The one workspace of the process.
HartenWorkspace& HartenWork();

}  // namespace aerostep
