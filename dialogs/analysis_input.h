#pragma once

// Reading and checking what the Analysis dialogs ask for: the coordinate of
// a profile's line and the point of a probe, against the grid the solver
// computes on. Plain C++: the messages are the dialogs' Russian texts.
#include <string>
#include <string_view>

#include "solver/grid_geometry.h"

namespace aerostep {

// The line of a profile along x (a row, at the coordinate y typed) or along y
// (a column, at x). `error` is empty when the text is a number (as
// ReadDouble reads it) whose line crosses fluid cells; `line` is then the
// row or column of nodes PickNodeLine gives.
struct LineInput {
    NodeLine line;
    std::string error;
};
LineInput ReadProfileLine(const ChannelGrid& grid, LineAxis axis, std::string_view text);

// The point of a probe. `error` is empty when both texts are numbers and the
// point lies in the fluid (LocateCell); x, y and `cell` are then set.
struct PointInput {
    double x = 0.0, y = 0.0;
    CellPlace cell;
    std::string error;
};
PointInput ReadProbePoint(const ChannelGrid& grid, std::string_view xText, std::string_view yText);

}  // namespace aerostep
