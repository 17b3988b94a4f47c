#pragma once

// The surface renderer: a parallel projection of z = value over the grid,
// quads drawn back to front in an order chosen by the rotation quadrant.
#include <QImage>
#include <QPoint>
#include <array>
#include <vector>

#include "display/color_scale.h"
#include "display/node_lattice.h"
#include "display/quantities.h"
#include "display/raster.h"
#include "display/view_settings.h"
#include "platform/manual_reset_event.h"

namespace aerostep {

// Signalled at the end of every DrawSurface; created not signalled. A surface
// window resets it before it draws and may wait for it before it closes
// (never while holding the display lock).
ManualResetEvent& SurfaceDoneEvent();

// The projection of one drawing.
struct SurfaceProjection {
    int W = 0, H = 0;             // picture size
    int cx = 0, cy = 0;           // view centre, drag offset included
    int size = 0;                 // trunc(min(W, H) * zoom)
    int A = 0, B = 0, C = 0;      // box extents along the grid's x, y and the vertical
    int angle = 0;                // rotation + angleOffset in degrees, not normalised
    double a = 0.0, b = 0.0;      // rotation and tilt in radians
    double min = 0.0, max = 0.0;  // the quantity's range
    QPoint Pa, Pb, Pc;            // screen vectors of the x, y and vertical axes
    QPoint O;                     // origin: node (0, 0) at the value min
    bool hasZeroLevel = false;    // min < max, both finite: z0 and Z0 are defined
    int z0 = 0;                   // screen offset of the value 0 from the base plane
    QPoint Z0;                    // O + (0, z0)
    double pixelRatio = 1.0;      // ViewSettings::pixelRatio
};

// Projected node positions of one quantity, [j][i]: of every node, or of the
// nodes of `lattice` (node_lattice.h) where the grid is finer than the
// picture shows (node [J][I] is then array node (xs[I], ys[J])). A node whose
// value is not a number is marked kNoNode and every quad touching it is
// skipped.
inline constexpr int kNoNode = -2147483647 - 1;
// The plane is sized by ProjectNodes for the grid it projects (reallocated
// only when that grid has more nodes than it holds).
class NodePlane {
  public:
    NodePlane() { Size(kMaxNx + 4, kMaxNy + 4); }
    void Size(int columns, int rows) {
        const auto n = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
        if (n > m_nodes.size()) m_nodes.assign(n, QPoint());
        if (2 * static_cast<std::size_t>(columns) > m_columnTerms.size())
            m_columnTerms.assign(2 * static_cast<std::size_t>(columns), 0);
        m_columns = columns, m_rows = rows;
    }
    // Room for two terms of each column, for ProjectNodes.
    int* ColumnTerms() { return m_columnTerms.data(); }
    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }
    QPoint* operator[](int j) { return m_nodes.data() + static_cast<std::size_t>(j) * m_columns; }
    const QPoint* operator[](int j) const {
        return m_nodes.data() + static_cast<std::size_t>(j) * m_columns;
    }

    // The nodes projected: every one (stride 1) or a lattice of them.
    NodeLattice lattice;

  private:
    std::vector<QPoint> m_nodes;
    std::vector<int> m_columnTerms;
    int m_columns = 0, m_rows = 0;
};
using NodePoints = std::array<NodePlane, kQuantityCount>;

// Sizes the box for a W x H picture (zoom by kind) and projects the axes.
// angleOffset: 0 for a surface window, +1 / -1 for the left / right stereo pane.
SurfaceProjection ProjectAxes(const DisplayData& d, int Jg, int W, int H, ViewKind kind,
                              int angleOffset, const ViewSettings& view);

// Projects nodes i = 0..XMax-1, j = 0..YMax-1 of quantity Jg, or the lattice
// of them that SurfaceStride gives. Coordinates are kept within +-2^28 so
// that far-off points stay ints.
void ProjectNodes(const DisplayData& d, int Jg, const SurfaceProjection& p, NodePlane& nodes);

// The stride of the node lattice a surface of projection p is drawn from: 1
// (every node) for a grid of no more quads than the dialog's largest, or when
// its quads cover at least about kSurfaceQuadPixels^2 pixels of the projected
// base plane; else the least stride that makes the drawn quads that large.
inline constexpr double kSurfaceQuadPixels = 3.0;
int SurfaceStride(const DisplayData& d, const SurfaceProjection& p);

// The five axes: the zero-level ones (when defined) with ZeroAxisPen, then
// the base axes with AxisPen.
void DrawAxes(QImage& picture, const SurfaceProjection& p, const ColorScale& scale);

// Painter's order for a normalised angle 0..359, and the axes drawn again on
// top of the quads.
struct QuadOrder {
    bool rowsAscending = true;                            // j
    bool columnsAscending = true;                         // i within a row
    bool zeroPa = false, zeroPb = false;                  // ZeroAxisPen Z0 -> Z0 + Pa / Pb
    bool basePa = false, basePb = false, basePc = false;  // AxisPen O -> O + Pa / Pb / Pc
};
QuadOrder SurfaceQuadOrder(int angle);

// Fills and outlines every quad in painter's order, band colours when
// colorOn (a quad whose mean has no band is left unfilled, only outlined),
// SurfaceColor otherwise; then redraws the axes in front.
void DrawSurfaceQuads(QImage& picture, const DisplayData& d, int Jg, const SurfaceProjection& p,
                      const NodePlane& nodes, const ColorScale& scale, bool colorOn);

// The whole picture: background, ProjectAxes, ProjectNodes (into nodes),
// DrawAxes, DrawSurfaceQuads, the "max=%g" / "min=%g" texts at (W - 120,
// H - 40) and (W - 120, H - 20), then SurfaceDoneEvent is signalled. A null
// picture only signals. Call it with the display lock held; the returned
// projection is what was drawn.
SurfaceProjection DrawSurface(QImage& picture, int W, int H, int Jg, ViewKind kind, int angleOffset,
                              const ViewSettings& view, const DisplayData& d,
                              const ColorScale& scale, NodePlane& nodes);

// DrawSurface in three parts, for a picture drawn in bands of rows on several
// threads at once, with the pixels of one drawing:
// - PrepareSurface projects into nodes and brings the picture into shape
//   for drawing (W = H = 0 in the projection: nothing to draw);
// - DrawSurfaceRows draws one band of the canvas (Rows of
//   raster::Canvas(picture, p.W, p.H)): background, axes, quads, axes;
// - FinishSurface, once every band is drawn, writes the texts and signals.
SurfaceProjection PrepareSurface(QImage& picture, int W, int H, int Jg, ViewKind kind,
                                 int angleOffset, const ViewSettings& view, const DisplayData& d,
                                 NodePlane& nodes);
void DrawSurfaceRows(const raster::Canvas& band, const SurfaceProjection& p, int Jg, bool colorOn,
                     const DisplayData& d, const ColorScale& scale, const NodePlane& nodes);
void FinishSurface(QImage& picture, const SurfaceProjection& p);

// Cuts rows 0 .. p.H of a prepared surface into `count` bands (at least one)
// of about equal work, by the nodes in each band; band k is rows
// cuts[k] <= y < cuts[k + 1].
std::vector<int> SurfaceBandCuts(const SurfaceProjection& p, const NodePlane& nodes,
                                 const DisplayData& d, int count);

// The window background that DrawSurface fills with (white, as the system
// window colour of a default desktop).
inline constexpr QRgb kWindowBackground = 0xffffffffu;

}  // namespace aerostep
