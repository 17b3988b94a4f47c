#include "display/profiles.h"

#include <algorithm>

namespace aerostep {

ChannelGrid ChannelGridOf(const DisplayGrid& g) {
    // Rows 0, 1, YMax - 1 and YMax are ghosts: YMax = 103 leaves rows 2..101, so Ny = 100.
    return {g.Lx, g.Ly, g.Nx, g.YMax - 3, g.Mx, g.My};
}

void ExtractProfile(const DisplayData& d, const NodeLine& line, Profile& out) {
    const ChannelGrid g = ChannelGridOf(d.grid);
    const bool row = line.axis == LineAxis::Row;
    out.line = line;
    out.length = row ? g.Lx : g.Ly;
    out.points.clear();
    out.stepFrom = out.stepTo = 0.0;
    // The arrays hold no more than their extent, whatever the grid says.
    const int lines = std::min(row ? g.Ny : g.Nx, (row ? d.extent.rows : d.extent.columns) - 4);
    const int nodes = std::min(row ? g.Nx : g.Ny, (row ? d.extent.columns : d.extent.rows) - 4);
    if (line.place != LinePlace::Fluid || line.index < 2 || line.index > lines + 1) return;
    // A row below the step's top meets it from its front face to the outlet,
    // a column beyond the face from the floor to the top.
    const int k = line.index - 2;
    if (row && k < g.My && g.Mx < g.Nx)
        out.stepFrom = g.Mx * g.Lx / g.Nx, out.stepTo = g.Lx;
    else if (!row && k >= g.Mx && g.My > 0)
        out.stepFrom = 0.0, out.stepTo = g.My * g.Ly / g.Ny;
    for (int k = 2; k <= nodes + 1; ++k) {
        const int x = row ? k : line.index, y = row ? line.index : k;
        if (IsStepCell(g, x, y)) continue;
        ProfilePoint p;
        p.node = k;
        p.s = row ? NodeX(g, k) : NodeY(g, k);
        for (int Jg = 0; Jg < kQuantityCount; ++Jg) p.values[Jg] = d.Value(Jg, x, y);
        out.points.push_back(p);
    }
}

LinePlace ExtractProfileAt(const DisplayData& d, LineAxis axis, double at, Profile& out) {
    const NodeLine line = PickNodeLine(ChannelGridOf(d.grid), axis, at);
    ExtractProfile(d, line, out);
    return line.place;
}

}  // namespace aerostep
