#include "solver/grid_geometry.h"

#include <algorithm>
#include <cmath>

namespace aerostep {

namespace {

// c in cell widths from the start of the side; c * cells / length where that
// is finite (so that a face typed as a decimal lands on the face), the
// quotient first where it would overflow.
double InCells(double c, double length, int cells) {
    const double t = c * cells / length;
    return std::isfinite(t) ? t : c / length * cells;
}

// The place of line `k` (0-based) of a grid: InsideStep when the step covers it whole.
LinePlace PlaceOfLine(const ChannelGrid& g, bool row, int k) {
    // A row below the step's top has fluid in front of the step only; a
    // column beyond its front face only above it.
    const bool allStep = row ? (k < g.My && g.Mx == 0) : (k >= g.Mx && g.My >= g.Ny);
    return allStep ? LinePlace::InsideStep : LinePlace::Fluid;
}

}  // namespace

ChannelGrid ChannelGridOf(const FlowParams& params) {
    return {params.Lx, params.Ly, params.Nx, params.Ny, params.Mx, params.My};
}

ChannelGrid ChannelGridOf(const FlowState& state) {
    return {state.params.Lx, state.params.Ly,  state.XLast - 1,
            state.YLast - 1, state.XFront - 1, state.YTop - 1};
}

int CellAlong(double c, double length, int cells) {
    if (cells <= 0 || !(length > 0) || !std::isfinite(length) || !(c >= 0 && c <= length))
        return -1;
    const double t = InCells(c, length, cells);
    // 0 <= t <= cells here, so the conversion is in range.
    return t >= cells ? cells - 1 : static_cast<int>(std::floor(t));
}

double CellCentre(int k, double length, int cells) {
    return (k + 0.5) * length / cells;
}

CellPlace LocateCell(const ChannelGrid& g, double x, double y) {
    int i = CellAlong(x, g.Lx, g.Nx);
    const int j = CellAlong(y, g.Ly, g.Ny);
    if (i < 0 || j < 0) return {};
    // CellAlong gives the upper cell on a face, so a point on the step's top
    // is already in the fluid above it; one on the front face goes to the
    // fluid cell in front.
    if (i >= g.Mx && j < g.My) {
        if (InCells(x, g.Lx, g.Nx) == g.Mx && g.Mx > 0)
            i = g.Mx - 1;
        else
            return {PointPlace::InsideStep, 0, 0};
    }
    return {PointPlace::Fluid, i + 2, j + 2};
}

NodeLine PickNodeLine(const ChannelGrid& g, LineAxis axis, double at) {
    NodeLine line;
    line.axis = axis;
    const bool row = axis == LineAxis::Row;
    const double length = row ? g.Ly : g.Lx;
    const int cells = row ? g.Ny : g.Nx;
    const int k = CellAlong(at, length, cells);
    if (k < 0) return line;
    line.index = k + 2;
    line.position = CellCentre(k, length, cells);
    line.place = PlaceOfLine(g, row, k);
    return line;
}

NodeLine NodeLineThrough(const ChannelGrid& g, LineAxis axis, int index) {
    NodeLine line;
    line.axis = axis;
    const bool row = axis == LineAxis::Row;
    const int cells = row ? g.Ny : g.Nx;
    if (cells <= 0) return line;
    const int k = std::clamp(index - 2, 0, cells - 1);
    line.index = k + 2;
    line.position = CellCentre(k, row ? g.Ly : g.Lx, cells);
    line.place = PlaceOfLine(g, row, k);
    return line;
}

double NodeX(const ChannelGrid& g, int x) {
    return CellCentre(x - 2, g.Lx, g.Nx);
}

double NodeY(const ChannelGrid& g, int y) {
    return CellCentre(y - 2, g.Ly, g.Ny);
}

bool IsStepCell(const ChannelGrid& g, int x, int y) {
    const int i = x - 2, j = y - 2;
    return i >= g.Mx && i < g.Nx && j >= 0 && j < g.My;
}

}  // namespace aerostep
