#include "display/node_lattice.h"

#include <algorithm>
#include <cmath>

namespace aerostep {

int LatticeStride(double quads, double area, double spacing) {
    if (!(quads > kWholeGridQuads)) return 1;
    const double budget = std::max(kWholeGridQuads, area / (spacing * spacing));
    if (!(budget > 0) || !std::isfinite(quads / budget)) return 1;
    // At most the longest side a grid may have: b stays an int.
    const double b = std::ceil(std::sqrt(quads / budget));
    return b >= kMaxGridSide ? kMaxGridSide : std::max(1, static_cast<int>(b));
}

namespace {

// Nodes 0 .. last, every stride-th one counted from `anchor` and the two
// nodes anchor and anchor + 1 (the step's corner), in order.
void Line(int last, int anchor, int stride, std::vector<int>& out) {
    out.clear();
    out.push_back(0);
    const int first = anchor % stride;  // anchor >= 0
    for (int k = first; k <= last; k += stride) {
        if (k > out.back()) out.push_back(k);
        if (k == anchor && anchor + 1 <= last) out.push_back(anchor + 1);
    }
    if (out.back() < last) out.push_back(last);
}

}  // namespace

void MakeNodeLattice(const DisplayGrid& g, int lastX, int lastY, int stride, NodeLattice& out) {
    out.stride = std::max(stride, 1);
    if (out.stride == 1 || lastX < 1 || lastY < 1) {
        out.stride = 1;
        out.xs.clear();
        out.ys.clear();
        return;
    }
    // The step's last column in front of it and its top row, as the flow
    // state counts them (XFront = Mx + 1, YTop = My + 1).
    Line(lastX, std::clamp(g.Mx + 1, 0, lastX), out.stride, out.xs);
    Line(lastY, std::clamp(g.My + 1, 0, lastY), out.stride, out.ys);
}

}  // namespace aerostep
