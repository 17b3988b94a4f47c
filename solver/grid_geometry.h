#pragma once

// Where a physical point or line lies on the grid: the cell that holds a
// point, the row or column of nodes nearest a coordinate. Shared by the
// probes, the profiles, their dialogs and aerostep-batch, so that all of them
// pick the same cell for the same numbers.
//
// Interior cell (x, y), x = 2 .. Nx + 1, y = 2 .. Ny + 1, covers
// [(x - 2) Lx / Nx, (x - 1) Lx / Nx] x [(y - 2) Ly / Ny, (y - 1) Ly / Ny];
// its node (the point its value belongs to in a profile or under the
// pointer) is its centre. The step is the rectangle [Mx Lx / Nx, Lx] x
// [0, My Ly / Ny], its cells x > Mx + 1, y <= My + 1.
#include "solver/flow_state.h"

namespace aerostep {

// The channel and the step in the sizes and cell counts of one grid.
struct ChannelGrid {
    double Lx = 0.0, Ly = 0.0;
    int Nx = 0, Ny = 0, Mx = 0, My = 0;
};

// The grid the parameters describe now (what the next Reinitialise makes).
ChannelGrid ChannelGridOf(const FlowParams& params);
// The grid of the state's last Reinitialise, with the lengths from its
// parameters. On the thread that owns the state.
ChannelGrid ChannelGridOf(const FlowState& state);

// The cell k = 0 .. cells - 1 of a side of `length` cut into `cells` equal
// cells that holds coordinate c: floor(c * cells / length), the upper of two
// cells on the face between them, the last cell for c = length. -1 when c is
// not a number in [0, length] (or the side has no cells).
int CellAlong(double c, double length, int cells);
// Centre (k + 1/2) length / cells of cell k.
double CellCentre(int k, double length, int cells);

// Where a point lies.
enum class PointPlace { Fluid, OutsideChannel, InsideStep };

// The interior cell that holds (x, y): array indices x = 2 .. Nx + 1,
// y = 2 .. Ny + 1. CellAlong picks the column and the row, except that a
// point on the step's front face or top (a face between a fluid and a step
// cell) takes the fluid cell. A point outside [0, Lx] x [0, Ly] (or not a
// number) is OutsideChannel; one in the step with its face and top left out
// (x > Mx Lx / Nx and y < My Ly / Ny), or on a face with no fluid cell
// beside it, InsideStep. cellX, cellY are set only for Fluid.
struct CellPlace {
    PointPlace place = PointPlace::OutsideChannel;
    int cellX = 0, cellY = 0;
};
CellPlace LocateCell(const ChannelGrid& grid, double x, double y);

// A line of nodes: a row (fixed y, along x) or a column (fixed x, along y).
enum class LineAxis { Row, Column };

// Where a line lies.
enum class LinePlace { Fluid, OutsideChannel, InsideStep };

// The row (or column) of nodes nearest `at`, a y (or an x) coordinate: the
// row of the cells that hold it (CellAlong). index is the array row (column)
// 2 .. Ny + 1 (2 .. Nx + 1); position the coordinate of its nodes. A
// coordinate outside [0, Ly] ([0, Lx]) is OutsideChannel; a line whose every
// node lies in the step (Mx = 0 or My = Ny) InsideStep.
struct NodeLine {
    LinePlace place = LinePlace::OutsideChannel;
    LineAxis axis = LineAxis::Row;
    int index = 0;
    double position = 0.0;
};
NodeLine PickNodeLine(const ChannelGrid& grid, LineAxis axis, double at);

// The row (Row) or column (Column) of nodes through array index `index`,
// brought into the interior 2 .. Ny + 1 (2 .. Nx + 1) first: the line a
// node picked on a map (a ghost node's line is the nearest interior one).
NodeLine NodeLineThrough(const ChannelGrid& grid, LineAxis axis, int index);

// The coordinates of the node of array column x and of array row y: the
// centre of the cell, (x - 3/2) Lx / Nx and (y - 3/2) Ly / Ny (ghost nodes
// continue the pattern beyond the channel).
double NodeX(const ChannelGrid& grid, int x);
double NodeY(const ChannelGrid& grid, int y);

// Whether array cell (x, y) is one of the step's cells (not a ghost, not fluid).
bool IsStepCell(const ChannelGrid& grid, int x, int y);

}  // namespace aerostep
