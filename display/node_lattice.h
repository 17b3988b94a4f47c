#pragma once

// The nodes a map or surface is drawn from. A grid no finer than its picture
// can show is drawn from every node, as it always was; a finer one from every
// b-th node, so that the work of a picture follows its pixels rather than the
// grid. The drawn nodes are the grid's own (sampled, not averaged: every value
// drawn is one the flow has, and the quantity's range is that of the whole
// grid), counted from the step's front column and top row, with both columns
// and both rows of the step's corner kept, so that the step's faces stand
// where the whole grid puts them.
#include <vector>

#include "display/quantities.h"

namespace aerostep {

// Quads of the dialog's largest grid: a grid of no more quads is always drawn
// whole, whatever its picture.
inline constexpr double kWholeGridQuads = double(kMaxNx + 3) * double(kMaxNy + 3);

struct NodeLattice {
    int stride = 1;  // 1: every node, and xs, ys are left empty
    // With stride > 1: the array columns and rows drawn, ascending, from 0
    // to the last node drawn.
    std::vector<int> xs, ys;
    bool Reduced() const { return stride > 1; }
};

// The stride for `quads` quads drawn over `area` square pixels, each quad to
// take about spacing x spacing pixels: 1 while there are no more than
// max(kWholeGridQuads, area / spacing^2) of them, else the least b that
// brings quads / b^2 within that.
int LatticeStride(double quads, double area, double spacing);

// The lattice of a grid drawn from column 0 to lastX and row 0 to lastY with
// the given stride (stride 1: every node, xs and ys cleared).
void MakeNodeLattice(const DisplayGrid& g, int lastX, int lastY, int stride, NodeLattice& out);

}  // namespace aerostep
