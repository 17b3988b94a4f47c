#pragma once

// The nine displayed quantities, their per-cell arrays, value ranges and the
// isoline levels. Everything the renderers draw is read from DisplayData.
#include <array>

#include "platform/worker_team.h"
#include "solver/flow_state.h"

namespace aerostep {

// Index Jg of a displayed quantity; it also indexes the window tables.
enum QuantityId : int { QR = 0, QP = 1, QE = 2, QM = 3, QH = 4, QS = 5, QU = 6, QUx = 7, QUy = 8 };
inline constexpr int kQuantityCount = 9;

// Symbol of quantity Jg: "R", "P", "E", "M", "H", "S", "|U|", "Ux", "Uy"; "" outside 0..8.
const char* QuantitySymbol(int Jg);

// Number of isoline levels, colour bands, band brushes and legend boxes.
inline constexpr int LevelCount = 16;

// One quantity over the whole grid, element (x, y) at DisplayData::Idx(x, y).
using QuantityArray = GridArray;
using DisplayFields = std::array<QuantityArray, kQuantityCount>;

struct QuantityRange {
    double min = 0.0;
    double max = 0.0;
};

// One level across all quantities (element Jg), and the table of LevelCount
// levels in increasing order: LevelTable[k][Jg].
using ArrayLevels = std::array<double, kQuantityCount>;
using LevelTable = std::array<ArrayLevels, LevelCount>;

// The grid that the display data describe, taken from the flow state by
// CalcDisplayFields, so that a picture never mixes two grids.
struct DisplayGrid {
    int XMax = 0;               // last ghost column
    int YMax = 0;               // last ghost row
    int Nx = 0;                 // interior cells along x
    int Mx = 0;                 // cells between the inlet and the step's front face
    double Lx = 0.0, Ly = 0.0;  // channel length and height
    int My = 0;                 // step height in cells
};

// The display data of one instant: written only by CalcDisplayFields and
// CalcRangesAndLevels (under the display lock), read by every renderer.
// The arrays are laid out as the flow state's (`extent`), sized for the dialog's
// largest grid until CalcDisplayFields brings another.
struct DisplayData {
    DisplayData();
    GridExtent extent;
    DisplayFields fields{};
    std::array<QuantityRange, kQuantityCount> range{};
    LevelTable levels{};
    DisplayGrid grid;
    // The nine quantities of the inflow state with the same G, the
    // free-stream reference of the profile and history plots.
    std::array<double, kQuantityCount> freeStream{};
    // The instant: its step count, time and scheme.
    int Jt = 0;
    double Time = 0.0;
    int method = 0;

    int Idx(int x, int y) const { return extent.Idx(x, y); }
    double Value(int Jg, int x, int y) const { return fields[Jg][extent.Idx(x, y)]; }
};

// Recomputes the nine fields over x = 0..XMax, y = 0..YMax (ghosts and step
// cells included) from the conserved values and the current G, and records
// the grid. Non-finite results are stored as they come. With a team, its
// members share the columns (call it on the team's owner thread); the
// results are the same bits for every team size.
void CalcDisplayFields(const FlowState& state, DisplayData& out, WorkerTeam* team = nullptr);

// Recomputes each quantity's (min, max) over the valid part, then the levels
// min + (k / 15)(max - min). The range is taken over the finite values only;
// a quantity without any finite value gets (nan, nan) and nan levels. With a
// team, as above: the same bits for every team size, down to which of two
// equal values of different sign (the zeros) becomes the minimum.
void CalcRangesAndLevels(DisplayData& d, WorkerTeam* team = nullptr);

// Copies into `to` what CalcDisplayFields reads of `from` (the conserved
// arrays, the grid and step, the inflow state, G, the channel's sizes, the
// scheme, Jt and Time), so that display data can be computed from the copy
// while `from` goes on. Allocates only when the grid changed.
void CopyDisplayInput(const FlowState& from, FlowState& to);

// CalcDisplayFields and CalcRangesAndLevels in one run of the team (each
// member's columns go through both while they are in its cache): the same bits.
void CalcDisplayData(const FlowState& state, DisplayData& out, WorkerTeam* team = nullptr);

// Gives each of the n display data the range over all of them (of every
// quantity the smallest minimum and the largest maximum; data without a
// finite value left out) and the levels of that range, so that pictures of
// several states share one colour scale.
void ShareRanges(DisplayData* const* data, int n);

}  // namespace aerostep
