/*
 * Draws one quantity as a surface of filled, outlined quads standing on the projected base plane
 * of the channel. ProjectAxes turns the view settings into axis vectors and an origin,
 * ProjectNodes places each node with them, and the quads are then painted in an order chosen from
 * the rotation. DrawSurface runs this as three stages: PrepareSurface, DrawSurfaceRows and
 * FinishSurface. The middle stage only reads the projection and the nodes, so it can run once per
 * band of rows, with SurfaceBandCuts choosing the bands. Preparation must come before all bands
 * and the finish after them.
 */
#include "display/surface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "display/format_g.h"
#include "display/raster.h"

namespace aerostep {

using raster::ClampInt;
using raster::ClampTrunc;
using raster::kTermLimit;

namespace {

constexpr double kDegree = 0.017453292519943295;  // pi / 180

// Adds in 64 bits and clamps, so two large coordinates cannot overflow an int.
QPoint Add(QPoint a, QPoint b) {
    return QPoint(ClampInt(std::int64_t(a.x()) + b.x()), ClampInt(std::int64_t(a.y()) + b.y()));
}

// The second point is an offset from the first, which lets the axis vectors Pa, Pb and Pc be drawn
// from any origin.
void DrawLine(raster::Canvas& c, QPoint from, QPoint vector, const QPen& pen) {
    c.Line(from, Add(from, vector), pen.color().rgb(), pen.width());
}

}  // namespace

// One event for the whole process, constructed at the first call. FinishSurface sets it.
ManualResetEvent& SurfaceDoneEvent() {
    static ManualResetEvent event(false);
    return event;
}

namespace {

// The projected axes of a box of `size` pixels, the view centre at (cx, cy).
void ProjectBox(SurfaceProjection& p, double Lx, double Ly) {
    p.C = p.size;
    // With size 100, Lx = 3 and Ly = 1, A becomes 300 and B stays 100. Only the stretched side can
    // exceed size, hence its clamp.
    if (Lx >= Ly) {
        p.B = p.size, p.A = ClampTrunc(p.size * Lx / Ly, kTermLimit);
    } else {
        p.A = p.size, p.B = ClampTrunc(p.size * Ly / Lx, kTermLimit);
    }
    const double ca = std::cos(p.a), sa = std::sin(p.a), cb = std::cos(p.b), sb = std::sin(p.b);
    // Screen y grows downward, so the upward axis Pc is negative. With A = 300, B = C = 100, a = 0
    // and b = 45 degrees, Pa = (-300, 0), Pb = (0, 70) and Pc = (0, -70), which puts O at (cx +
    // 150, cy).
    p.Pa = QPoint(-ClampTrunc(p.A * ca, kTermLimit), ClampTrunc(p.A * sa * sb, kTermLimit));
    p.Pb = QPoint(ClampTrunc(p.B * sa, kTermLimit), ClampTrunc(p.B * ca * sb, kTermLimit));
    p.Pc = QPoint(0, -ClampTrunc(p.C * cb, kTermLimit));
    // The centre of the projected box A x B x C lands on (cx, cy).
    p.O = QPoint(p.cx - (p.Pa.x() + p.Pb.x()) / 2, p.cy - (p.Pa.y() + p.Pb.y() + p.Pc.y()) / 2);
}

// The rectangle the projected box covers: its base corners and the same
// raised by Pc.
QRect BoxBounds(const SurfaceProjection& p) {
    int x0 = p.O.x(), x1 = x0, y0 = p.O.y(), y1 = y0;
    for (const QPoint& base : {QPoint(0, 0), p.Pa, p.Pb, p.Pa + p.Pb})
        for (const QPoint& up : {QPoint(0, 0), p.Pc}) {
            const QPoint q = p.O + base + up;
            x0 = std::min(x0, q.x()), x1 = std::max(x1, q.x());
            y0 = std::min(y0, q.y()), y1 = std::max(y1, q.y());
        }
    // This QRect constructor takes both corners as inside, so width() is x1 - x0 + 1, and right()
    // and bottom() are the last pixels covered, as ShiftInside expects.
    return QRect(QPoint(x0, y0), QPoint(x1, y1));
}

// The shift along one side that brings [lo, hi] inside [0, n): none when it
// lies inside or cannot fit, else the least one.
int ShiftInside(int lo, int hi, int n) {
    // Both lo and hi are inclusive. For n = 100, [-5, 80] moves by 5 and [30, 110] by 99 - 110 =
    // -11.
    if (hi - lo + 1 > n) return 0;
    if (lo < 0) return -lo;
    if (hi > n - 1) return n - 1 - hi;
    return 0;
}

}  // namespace

SurfaceProjection ProjectAxes(const DisplayData& d, int Jg, int W, int H, ViewKind kind,
                              int angleOffset, const ViewSettings& view) {
    SurfaceProjection p;
    p.W = W, p.H = H;
    p.pixelRatio = view.pixelRatio;
    p.min = d.range[Jg].min, p.max = d.range[Jg].max;
    const int m = W < H ? W : H;
    p.size = ClampTrunc(m * (kind == Stereogram ? view.zoomStereo : view.zoom3D), kTermLimit);
    p.angle = view.rotation + angleOffset;
    p.a = p.angle * kDegree;
    p.b = view.tilt * kDegree;

    // The shorter side of the channel gets size pixels, the longer one proportionally more.
    const double Lx = d.grid.Lx, Ly = d.grid.Ly;
    p.cx = view.centre.x(), p.cy = view.centre.y();
    ProjectBox(p, Lx, Ly);
    // The fit works on the view centre before the drag is added, so a drag can still move the box
    // out of the picture.
    if (view.fit != SurfaceFit::None && W > 0 && H > 0) {
        QRect box = BoxBounds(p);
        if (view.fit == SurfaceFit::Shrink && box.width() > 0 && box.height() > 0) {
            // The tighter side decides: a 1000 x 500 box in an 800 x 600 picture gives 0.68 and
            // 1.02, so k is 0.68. A k of 1 or more is ignored, as this mode never enlarges.
            const double k = std::min(0.85 * W / box.width(), 0.85 * H / box.height());
            if (k < 1.0) {
                p.size = ClampTrunc(p.size * k, kTermLimit);
                // The box must be measured again at the new size, since the shifts below depend on
                // its edges.
                ProjectBox(p, Lx, Ly);
                box = BoxBounds(p);
            }
        }
        p.cx += ShiftInside(box.left(), box.right(), W);
        p.cy += ShiftInside(box.top(), box.bottom(), H);
    }
    p.cx = ClampInt(std::int64_t(p.cx) + view.drag.x(), kTermLimit);
    p.cy = ClampInt(std::int64_t(p.cy) + view.drag.y(), kTermLimit);
    // The shifts and the drag changed only cx and cy; this call carries them into O, which the
    // zero level and the nodes are placed from.
    ProjectBox(p, Lx, Ly);

    // Height of the value 0; undefined for a uniform or non-finite range.
    const double cb = std::cos(p.b);
    p.hasZeroLevel = std::isfinite(p.min) && std::isfinite(p.max) && p.min < p.max;
    // The offset of value 0 from the base plane, negative meaning up. With C * cb = 80, a range of
    // -1..3 gives -20, while 1..3 gives +40, below the base.
    if (p.hasZeroLevel) p.z0 = -ClampTrunc(p.C * cb * p.min / (p.min - p.max), kTermLimit);
    p.Z0 = QPoint(p.O.x(), p.O.y() + p.z0);
    return p;
}

int SurfaceStride(const DisplayData& d, const SurfaceProjection& p) {
    const double quads = double(d.grid.XMax - 1) * double(d.grid.YMax - 1);
    const double area =
        std::abs(double(p.Pa.x()) * p.Pb.y() - double(p.Pa.y()) * p.Pb.x());  // the base plane
    // The cross product of Pa and Pb is the area of the projected base parallelogram. Apart from
    // truncation it equals A * B * |sin b|, so the stride follows size and tilt but not rotation.
    return LatticeStride(quads, area, kSurfaceQuadPixels);
}

void ProjectNodes(const DisplayData& d, int Jg, const SurfaceProjection& p, NodePlane& nodes) {
    const int XMax = d.grid.XMax, YMax = d.grid.YMax;
    // Such a grid has no quads, and the divisions by XMax - 1 and YMax - 1 below would fail. The
    // plane is not resized here; DrawQuadsOn returns on the same test before reading it.
    if (XMax < 2 || YMax < 2) {
        MakeNodeLattice(d.grid, 0, 0, 1, nodes.lattice);
        return;
    }
    MakeNodeLattice(d.grid, XMax - 1, YMax - 1, SurfaceStride(d, p), nodes.lattice);
    const NodeLattice& lattice = nodes.lattice;
    const std::vector<int>&xs = lattice.xs, &ys = lattice.ys;
    const int columns = lattice.Reduced() ? static_cast<int>(xs.size()) : XMax;
    const int rows = lattice.Reduced() ? static_cast<int>(ys.size()) : YMax;
    const auto xAt = [&](int I) { return lattice.Reduced() ? xs[I] : I; };
    const auto yAt = [&](int J) { return lattice.Reduced() ? ys[J] : J; };
    const double ca = std::cos(p.a), sa = std::sin(p.a), cb = std::cos(p.b), sb = std::sin(p.b);
    // Pixels per node index: dividing by XMax - 1 and YMax - 1 puts the last column and row at the
    // ends of Pa and Pb, to within truncation.
    const double fx = p.A * ca / (XMax - 1), fy = p.B * sa / (YMax - 1);
    const double gx = p.A * sa * sb / (XMax - 1), gy = p.B * ca * sb / (YMax - 1);
    // Pixels per unit of value, so that min lies on the base plane and max stands the length of Pc
    // above it. Without a usable range the factor is 0 and the surface is flat.
    const double hs = p.hasZeroLevel ? p.C * cb / (p.max - p.min) : 0.0;
    const QuantityArray& f = d.fields[Jg];
    nodes.Size(columns, rows);

    // The base-plane terms of column i and row j, each truncated on its own.
    int* const colX = nodes.ColumnTerms();
    // Both tables share one buffer, colY right behind colX, so it must hold 2 * columns ints. Size
    // has to run before the buffer is fetched.
    int* const colY = colX + columns;
    for (int I = 0; I < columns; ++I) {
        const int i = xAt(I);
        colX[I] = ClampTrunc(i * fx, kTermLimit), colY[I] = ClampTrunc(i * gx, kTermLimit);
    }
    for (int J = 0; J < rows; ++J) {
        const int j = yAt(J);
        // Row terms are added to the origin in 64 bits; the clamp to int comes once the column
        // term and height are included.
        const std::int64_t rowX = std::int64_t(p.O.x()) + ClampTrunc(j * fy, kTermLimit);
        const std::int64_t rowY = std::int64_t(p.O.y()) + ClampTrunc(j * gy, kTermLimit);
        QPoint* const out = nodes[J];
        for (int I = 0; I < columns; ++I) {
            const double v = f[d.Idx(xAt(I), j)];
            if (std::isnan(v)) {
                // The marker makes the drawing skip each quad that touches this node, up to four
                // of them, leaving a hole in the surface.
                out[I] = QPoint(kNoNode, kNoNode);
                continue;
            }
            const int h = p.hasZeroLevel ? ClampTrunc((v - p.min) * hs, kTermLimit) : 0;
            out[I] = QPoint(ClampInt(rowX - colX[I]), ClampInt(rowY + colY[I] - h));
        }
    }
}

// Chooses by quadrant which way rows and columns are walked and which axes are drawn again on top.
// At 135 degrees the rows run backwards and the Pa axes and Pc are repeated. Limits belong to the
// lower quadrant, so 90 keeps the default order.
QuadOrder SurfaceQuadOrder(int angle) {
    angle = NormaliseAngle(angle);
    QuadOrder o;
    if (angle <= 90) return o;
    if (angle <= 180) {
        o.rowsAscending = false;
        o.zeroPa = o.basePa = o.basePc = true;
    } else if (angle <= 270) {
        o.rowsAscending = o.columnsAscending = false;
        o.zeroPa = o.zeroPb = o.basePa = o.basePb = o.basePc = true;
    } else {
        o.columnsAscending = false;
        o.zeroPb = o.basePb = o.basePc = true;
    }
    return o;
}

namespace {

void DrawAxesOn(raster::Canvas& c, const SurfaceProjection& p, const ColorScale& scale) {
    // Drawn before the quads, so the surface can cover the axes. Those that belong in front are
    // repeated by DrawQuadsOn.
    if (p.hasZeroLevel) {
        DrawLine(c, p.Z0, p.Pa, scale.ZeroAxisPen);
        DrawLine(c, p.Z0, p.Pb, scale.ZeroAxisPen);
    }
    DrawLine(c, p.O, p.Pb, scale.AxisPen);
    DrawLine(c, p.O, p.Pa, scale.AxisPen);
    DrawLine(c, p.O, p.Pc, scale.AxisPen);
}

// The quads between the projected nodes, [0..nJ][0..nI], of array columns
// xAt(I) and rows yAt(J), in painter's order.
template <class ColumnAt, class RowAt>
void DrawQuadGrid(raster::Canvas& c, const DisplayData& d, int Jg, const QuadOrder& o,
                  const NodePlane& nodes, const ColorScale& scale, bool colorOn, int nI, int nJ,
                  ColumnAt xAt, RowAt yAt) {
    const QuantityArray& f = d.fields[Jg];
    const QRgb outline = scale.OutlinePen.color().rgb();
    for (int jn = 0; jn < nJ; ++jn) {
        // jn counts the drawing order and J the lattice row: with nJ = 4 and descending rows, J
        // goes 3, 2, 1, 0. Later quads paint over earlier ones, so this order decides what is
        // hidden.
        const int J = o.rowsAscending ? jn : nJ - 1 - jn;
        const int j0 = yAt(J), j1 = yAt(J + 1);
        for (int in = 0; in < nI; ++in) {
            const int I = o.columnsAscending ? in : nI - 1 - in;
            // The corners go round the quad, since FillQuad and OutlineQuad join each one to the
            // next; swapping two neighbours would make a bow tie.
            const QPoint v[4] = {nodes[J][I], nodes[J + 1][I], nodes[J + 1][I + 1],
                                 nodes[J][I + 1]};
            // Tested before the bounds are taken, because the marker is not a real coordinate and
            // would distort them.
            if (v[0].x() == kNoNode || v[1].x() == kNoNode || v[2].x() == kNoNode ||
                v[3].x() == kNoNode)
                continue;
            // Skip quads wholly outside the picture.
            int x0 = v[0].x(), x1 = x0, y0 = v[0].y(), y1 = y0;
            for (int e = 1; e < 4; ++e) {
                x0 = std::min(x0, v[e].x()), x1 = std::max(x1, v[e].x());
                y0 = std::min(y0, v[e].y()), y1 = std::max(y1, v[e].y());
            }
            // The rows are compared with the band's own Top and Height, so a band skips quads that
            // lie wholly in other bands. A quad across a cut is drawn by each band it touches,
            // each clipping it to its own rows.
            if (x1 < 0 || y1 < c.Top() || x0 >= c.Width() || y0 >= c.Height()) continue;
            if (colorOn) {
                const int i0 = xAt(I), i1 = xAt(I + 1);
                // On a reduced lattice these are still the four corner nodes; the values of nodes
                // between them do not enter the colour.
                const double mean =
                    (f[d.Idx(i1, j0)] + f[d.Idx(i0, j0)] + f[d.Idx(i0, j1)] + f[d.Idx(i1, j1)]) *
                    0.25;
                const int band = BandIndex(d.levels, mean, Jg);
                // A negative band leaves the quad unfilled, so what was painted behind it shows
                // through, but its outline is still drawn.
                if (band >= 0) c.FillQuad(v, scale.ColorTable[band]);
            } else {
                c.FillQuad(v, scale.SurfaceColor);
            }
            // The outline follows the fill, which would otherwise cover part of it.
            c.OutlineQuad(v, outline);
        }
    }
}

void DrawQuadsOn(raster::Canvas& c, const DisplayData& d, int Jg, const SurfaceProjection& p,
                 const NodePlane& nodes, const ColorScale& scale, bool colorOn) {
    const int XMax = d.grid.XMax, YMax = d.grid.YMax;
    if (XMax < 2 || YMax < 2 || c.Empty()) return;
    const QuadOrder o = SurfaceQuadOrder(p.angle);
    const NodeLattice& lattice = nodes.lattice;
    // On a full grid the lattice indices are the array indices, so identity functions serve; a
    // reduced one looks them up in xs and ys.
    if (!lattice.Reduced()) {
        DrawQuadGrid(
            c, d, Jg, o, nodes, scale, colorOn, XMax - 1, YMax - 1, [](int i) { return i; },
            [](int j) { return j; });
    } else {
        const std::vector<int>&xs = lattice.xs, &ys = lattice.ys;
        DrawQuadGrid(
            c, d, Jg, o, nodes, scale, colorOn, static_cast<int>(xs.size()) - 1,
            static_cast<int>(ys.size()) - 1, [&xs](int I) { return xs[I]; },
            [&ys](int J) { return ys[J]; });
    }
    // The axes in front of the surface, drawn again.
    if (p.hasZeroLevel) {
        if (o.zeroPa) DrawLine(c, p.Z0, p.Pa, scale.ZeroAxisPen);
        if (o.zeroPb) DrawLine(c, p.Z0, p.Pb, scale.ZeroAxisPen);
    }
    if (o.basePb) DrawLine(c, p.O, p.Pb, scale.AxisPen);
    if (o.basePa) DrawLine(c, p.O, p.Pa, scale.AxisPen);
    if (o.basePc) DrawLine(c, p.O, p.Pc, scale.AxisPen);
}

}  // namespace

void DrawAxes(QImage& picture, const SurfaceProjection& p, const ColorScale& scale) {
    raster::Canvas c(picture, p.W, p.H);
    DrawAxesOn(c, p, scale);
}

// The nodes must come from ProjectNodes with the same d, Jg and p, as nothing here checks that
// they match.
void DrawSurfaceQuads(QImage& picture, const DisplayData& d, int Jg, const SurfaceProjection& p,
                      const NodePlane& nodes, const ColorScale& scale, bool colorOn) {
    if (picture.isNull()) return;
    raster::Canvas c(picture, p.W, p.H);
    DrawQuadsOn(c, d, Jg, p, nodes, scale, colorOn);
}

SurfaceProjection DrawSurface(QImage& picture, int W, int H, int Jg, ViewKind kind, int angleOffset,
                              const ViewSettings& view, const DisplayData& d,
                              const ColorScale& scale, NodePlane& nodes) {
    const SurfaceProjection p =
        PrepareSurface(picture, W, H, Jg, kind, angleOffset, view, d, nodes);
    // PrepareSurface returns an empty projection when it declines to draw. FinishSurface is called
    // even then, because it also sets the done event.
    if (p.W > 0)
        DrawSurfaceRows(raster::Canvas(picture, p.W, p.H), p, Jg, view.colorOn, d, scale, nodes);
    FinishSurface(picture, p);
    return p;
}

SurfaceProjection PrepareSurface(QImage& picture, int W, int H, int Jg, ViewKind kind,
                                 int angleOffset, const ViewSettings& view, const DisplayData& d,
                                 NodePlane& nodes) {
    if (picture.isNull() || Jg < 0 || Jg >= kQuantityCount || W <= 0 || H <= 0) return {};
    // The canvas converts and detaches the picture here, on one thread.
    const raster::Canvas c(picture, W, H);
    if (c.Empty()) return {};
    SurfaceProjection p = ProjectAxes(d, Jg, W, H, kind, angleOffset, view);
    ProjectNodes(d, Jg, p, nodes);
    return p;
}

void DrawSurfaceRows(const raster::Canvas& band, const SurfaceProjection& p, int Jg, bool colorOn,
                     const DisplayData& d, const ColorScale& scale, const NodePlane& nodes) {
    // The copy is needed because drawing methods are not const; it points at the same pixels. The
    // fill names the whole area but is clipped to the band's rows.
    raster::Canvas c = band;
    c.FillRect(0, 0, p.W, p.H, kWindowBackground);
    DrawAxesOn(c, p, scale);
    DrawQuadsOn(c, d, Jg, p, nodes, scale, colorOn);
}

// Has to follow the last band, whose background fill would otherwise wipe out the labels.
void FinishSurface(QImage& picture, const SurfaceProjection& p) {
    if (p.W > 0) {
        char text[48] = "max=";
        FormatG(p.max, text + 4, sizeof text - 4);
        const double k = p.pixelRatio;
        const int x = p.W - raster::Scaled(120, k);
        raster::DrawLabel(picture, p.W, p.H, x, p.H - raster::Scaled(40, k), text, k);
        FormatG(p.min, text + 4, sizeof text - 4);
        // Turns the prefix "max=" into "min=" in place, after the maximum's label has been drawn
        // from the same buffer.
        text[1] = 'i', text[2] = 'n';
        raster::DrawLabel(picture, p.W, p.H, x, p.H - raster::Scaled(20, k), text, k);
    }
    // Outside the test, so a drawing that was declined also releases those waiting.
    SurfaceDoneEvent().Set();
}

// Returns count + 1 rows that never decrease, from 0 to H; band k covers cuts[k] up to but not
// including cuts[k + 1]. A count below 1 is taken as 1.
std::vector<int> SurfaceBandCuts(const SurfaceProjection& p, const NodePlane& nodes,
                                 const DisplayData& d, int count) {
    count = std::max(count, 1);
    const int H = std::max(p.H, 0);
    // A band's work is about the quads it holds, and each node starts a
    // quad: the bands share out the nodes that lie in the picture.
    std::vector<int> perRow(H, 0);
    int total = 0;
    // The quads start at nodes [0..rows - 2][0..columns - 2] of the plane.
    const bool reduced = nodes.lattice.Reduced();
    // The loops stop one short of rows and columns. For a full grid, the + 1 therefore admits the
    // plane's last stored row, while the grid size still excludes nodes that start no quad.
    const int rows = reduced ? nodes.Rows() : std::min(d.grid.YMax, nodes.Rows() + 1);
    const int columns = reduced ? nodes.Columns() : std::min(d.grid.XMax, nodes.Columns() + 1);
    for (int j = 0; j + 1 < rows; ++j) {
        for (int i = 0; i + 1 < columns; ++i) {
            const int y = nodes[j][i].y();
            // Nodes above or below the picture have no row to be counted in; those off to the left
            // or right still count.
            if (nodes[j][i].x() == kNoNode || y < 0 || y >= H) continue;
            ++perRow[y];
            ++total;
        }
    }
    std::vector<int> cuts(count + 1, H);
    cuts[0] = 0;
    // y and seen carry on from cut to cut, so one pass over the rows serves all bands. Rows
    // holding 1, 5, 2, 0 nodes with count = 2 give a share of 4, reached after row 1, so the cuts
    // are 0, 2, 4.
    for (int k = 1, y = 0, seen = 0; k < count; ++k) {
        // The first row past k shares of the nodes (equal rows without any).
        if (total == 0) {
            cuts[k] = static_cast<int>(static_cast<std::int64_t>(H) * k / count);
            continue;
        }
        const std::int64_t share = static_cast<std::int64_t>(total) * k / count;
        while (y < H && seen < share) seen += perRow[y++];
        // A row is never split, so bands may be empty: with 8 nodes all in row 1, H = 4 and count
        // = 4, the cuts are 0, 2, 2, 2, 4.
        cuts[k] = y;
    }
    return cuts;
}

}  // namespace aerostep
