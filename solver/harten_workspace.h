#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "solver/flow_state.h"

namespace aerostep {

// The arrays of Harten's line step for lines of up to N cells. Cell
// quantities sit at the cell index n, face quantities of face n + 1/2 at n.
template <std::size_t N>
struct alignas(64) HartenLineArrays {
    using Line = std::array<double, N>;

    // Right eigenvectors of the Roe matrix of each face: R[c][k] is component
    // c of the eigenvector of wave family k. Only the density row R[0], the
    // constant (1, 1, 1, 0), is stored; it is filled by Fill and the
    // sweeps read it and never write it. The other rows are formed from the
    // averaged face values below where the dissipation needs them.
    std::array<std::array<Line, 4>, 1> R;
    std::array<Line, 4> nu;     // Courant numbers of the four families
    std::array<Line, 4> alpha;  // wave strengths
    std::array<Line, 4> g;      // limited strengths (cells)
    std::array<Line, 4> phi;    // Phi of the modified flux
    std::array<Line, 4> D;      // dissipation of the four components (faces)
    std::array<Line, 4> F;      // physical cell fluxes of the four components

    // Cell values that several faces use: normal and tangential velocity,
    // specific total energy E/rho and q^2 = u^2 + v^2.
    Line un, ut, e, q2;
    // Roe-averaged values of each face: normal and tangential velocity, the
    // sound speed c, the total enthalpy H and q^2/2; and the squared sound
    // speed O, tested after the face loop.
    Line fun, fut, fc, fH, fqh;
    Line O;

    // Fills the first `cells` cells of every array: the density row with its
    // constant, the others with 0.
    void Fill(std::size_t cells);
};

// Lines longer than kHartenWholeLineCells are advanced in pieces of at most
// kHartenPieceCells cells; a piece reads two cells beyond it on each side.
inline constexpr int kHartenWholeLineCells = 256;
inline constexpr int kHartenPieceCells = 64;
inline constexpr std::size_t kHartenPieceLine = kHartenPieceCells + 8;

// The work arrays of the Harten sweeps. Every member of a solver's team has
// its own; it serves both sweeps, which never run at the same time. The
// arrays of whole lines have room for kLineCapacity cells; the workspace is
// allocated without being filled (MakeHartenWorkspace), and Size fills the
// first cells of its arrays for the grid in force.
struct alignas(64) HartenWorkspace : HartenLineArrays<kLineCapacity> {
    // The arrays of one piece of a long line, and the rows of a block of
    // them: packed together, so that a piece's work stays within a few pages
    // and the first-level cache however long the line.
    HartenLineArrays<kHartenPieceLine> piece;
    std::array<std::array<std::array<double, kHartenPieceLine>, 4>, 8> pieceRows;

    // A long line's cells as they were before its update, for putting the
    // line back after a failure (written before they are read, so never
    // filled by Size).
    std::array<Line, 4> undo;

    // Fills the first `cells` cells of the whole-line arrays (and, once, the
    // arrays of a piece).
    void Size(int cells);
    int Cells() const { return m_cells; }

  private:
    int m_cells = 0;
};

// A workspace whose arrays hold their first `cells` cells, the rest not
// touched.
std::unique_ptr<HartenWorkspace> MakeHartenWorkspace(int cells);

}  // namespace aerostep
