#pragma once

// Profiles: the nine quantities along a row or a column of nodes of the
// display data, with the coordinate along the line. The line's nodes are its
// interior cells (the ghost cells lie outside the channel), each at its
// cell's centre; the step's cells are left out, so a line through the step
// ends at its face (a row) or starts at its top (a column).
#include <array>
#include <vector>

#include "display/quantities.h"
#include "solver/grid_geometry.h"

namespace aerostep {

// The grid of the display data as the geometry functions take it.
ChannelGrid ChannelGridOf(const DisplayGrid& grid);

struct ProfilePoint {
    int node = 0;    // the node's array column (row) along the line
    double s = 0.0;  // its coordinate along the line: x for a row, y for a column
    std::array<double, kQuantityCount> values{};  // indexed by Jg
};

struct Profile {
    NodeLine line;                     // the line; no points unless its place is Fluid
    double length = 0.0;               // the line's extent: Lx for a row, Ly for a column
    std::vector<ProfilePoint> points;  // the fluid nodes in increasing s
};

// The profile of `d` along `line` (from PickNodeLine or NodeLineThrough on
// the data's grid) into `out`, whose storage is reused. A line whose index is
// not an interior line of the grid gives no points.
void ExtractProfile(const DisplayData& d, const NodeLine& line, Profile& out);

// PickNodeLine on the data's grid, then ExtractProfile; returns the line's place.
LinePlace ExtractProfileAt(const DisplayData& d, LineAxis axis, double at, Profile& out);

}  // namespace aerostep
