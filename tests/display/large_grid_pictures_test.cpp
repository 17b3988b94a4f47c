// Maps and surfaces of a grid finer than their picture: drawn from a lattice
// of its nodes, close to the drawing of every node, with the step where it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "display/isoline_map.h"
#include "display/node_lattice.h"
#include "display/schlieren.h"
#include "display/surface.h"
#include "display_fixture.h"
#include "solver/grid_geometry.h"

namespace aerostep::testing {
namespace {

// The default problem on a grid k times finer, quantity QP a smooth function
// of the node's place in the channel (the same on every grid) and the step's
// cells one value above it, so that the step stands out in the top band.
struct RefinedGrid {
    explicit RefinedGrid(int k) {
        state->params.Nx = 240 * k, state->params.Ny = 80 * k;
        state->params.Mx = 48 * k, state->params.My = 16 * k;
        state->Reinitialise();
        CalcDisplayFields(*state, *data);
        const ChannelGrid g = ChannelGridOf(*state);
        for (int x = 0; x <= data->grid.XMax; ++x)
            for (int y = 0; y <= data->grid.YMax; ++y) {
                const double X = NodeX(g, x), Y = NodeY(g, y);
                data->fields[QP][data->Idx(x, y)] =
                    IsStepCell(g, x, y) ? 3.0 : std::sin(1.7 * X) * std::cos(2.3 * Y) + 0.3 * X;
            }
        CalcRangesAndLevels(*data);
        BuildColorScale(scale);
    }
    std::unique_ptr<FlowState> state = std::make_unique<FlowState>();
    std::unique_ptr<DisplayData> data = std::make_unique<DisplayData>();
    ColorScale scale;
};

RefinedGrid& Fine() {
    static RefinedGrid g(8);  // 1920 x 640, built once: 130 MB of arrays
    return g;
}

// The drawn columns (rows) of a lattice: from the first node to the last,
// ascending, at most a stride apart, through both columns (rows) of the
// step's corner; the grids of the dialog are drawn whole in any picture.
TEST(NodeLattice, RunsThroughTheStepsCorner) {
    const DisplayGrid& g = Fine().data->grid;
    for (int stride : {2, 5, 7}) {
        NodeLattice l;
        MakeNodeLattice(g, g.XMax, g.YMax, stride, l);
        ASSERT_TRUE(l.Reduced());
        for (const auto& [line, last, corner] :
             {std::tuple{&l.xs, g.XMax, g.Mx + 1}, std::tuple{&l.ys, g.YMax, g.My + 1}}) {
            SCOPED_TRACE("stride " + std::to_string(stride) + ", last " + std::to_string(last));
            ASSERT_GE(line->size(), 2u);
            EXPECT_EQ(line->front(), 0);
            EXPECT_EQ(line->back(), last);
            for (std::size_t k = 1; k < line->size(); ++k) {
                EXPECT_GT((*line)[k], (*line)[k - 1]);
                EXPECT_LE((*line)[k] - (*line)[k - 1], stride);
            }
            EXPECT_TRUE(std::binary_search(line->begin(), line->end(), corner));
            EXPECT_TRUE(std::binary_search(line->begin(), line->end(), corner + 1));
            EXPECT_LE(line->size(), std::size_t(last / stride + 4));
        }
    }
    // 1920 x 640 in 1600 x 600: s = 1600 / 1922 pixels a spacing, every
    // sixth node (5.0 pixels).
    EXPECT_EQ(IsolineMapStride(1600, 600, g), 6);
    DisplayFixture small;
    for (const QSize size : {QSize(50, 30), QSize(150, 200), QSize(1600, 200), QSize(4000, 2000)})
        EXPECT_EQ(IsolineMapStride(size.width(), size.height(), small.data->grid), 1);
}

// Every quad of the whole grid, as the map drew it before it had lattices.
QImage WholeGridMap(const RefinedGrid& r, int W, int H) {
    QImage img = WhitePicture(W, H);
    const DisplayData& d = *r.data;
    const double s = IsolineMapLayout(W, H, d.grid).s;
    const QuantityArray& f = d.fields[QP];
    for (int j = 0; j < d.grid.YMax; ++j)
        for (int i = 0; i < d.grid.XMax; ++i)
            DrawIsolineCell(img, W, H, s * i, s * (i + 1), s * j, s * (j + 1), f[d.Idx(i, j)],
                            f[d.Idx(i + 1, j)], f[d.Idx(i, j + 1)], f[d.Idx(i + 1, j + 1)], QP,
                            d.levels, r.scale);
    return img;
}

// The map of 1920 x 640 in 1600 x 600: every pixel of the map a band colour
// or an isoline, nearly every one as the drawing of every node has it, and
// the step's block (right of its face, below its top) exactly so.
TEST(LargeGridMap, CloseToTheWholeGridWithTheStepInPlace) {
    const RefinedGrid& r = Fine();
    const DisplayData& d = *r.data;
    constexpr int W = 1600, H = 600;
    QImage map = WhitePicture(W, H);
    DrawIsolineMap(map, W, H, QP, d, r.scale);
    const QImage whole = WholeGridMap(r, W, H);

    const IsolineLayout l = IsolineMapLayout(W, H, d.grid);
    const int mapTop = H - static_cast<int>(l.s * d.grid.YMax);
    const int legendTop = H - l.box;
    const int faceRight = static_cast<int>(l.s * (d.grid.Mx + 2)) + 1;
    const int stepTop = H - static_cast<int>(l.s * (d.grid.My + 1)) + 1;
    const std::set<QRgb> colours(r.scale.ColorTable.begin(), r.scale.ColorTable.end());
    long pixels = 0, differ = 0, stepPixels = 0;
    for (int y = mapTop + 1; y < legendTop; ++y)
        for (int x = 0; x < W - 130; ++x) {  // left of the texts
            const QRgb c = map.pixel(x, y);
            ASSERT_TRUE(colours.count(c) || c == kBlackPixel) << "pixel " << x << "," << y;
            ++pixels;
            differ += c != whole.pixel(x, y);
            if (x > faceRight && y > stepTop) {
                ++stepPixels;
                ASSERT_EQ(c, whole.pixel(x, y)) << "step pixel " << x << "," << y;
            }
        }
    EXPECT_GT(stepPixels, 5000);
    EXPECT_LT(double(differ) / pixels, 0.02)
        << differ << " of " << pixels << " pixels differ from the whole grid's map";
}

// The surface of 1920 x 640 in 1600 x 600: drawn from a lattice, its bands
// drawn apart give the whole drawing, and it covers the picture where the
// same field on 240 x 80 does (the box and the heights are the same).
TEST(LargeGridSurface, DrawnInBandsWhereTheDefaultGridPutsIt) {
    const RefinedGrid& r = Fine();
    const RefinedGrid coarse(1);
    constexpr int W = 1600, H = 600;
    ViewSettings v;
    v.centre = QPoint(H / 2, H / 2);
    NodePlane nodes;
    QImage whole = WhitePicture(W, H);
    DrawSurface(whole, W, H, QP, Surface, 0, v, *r.data, r.scale, nodes);
    ASSERT_TRUE(nodes.lattice.Reduced());
    EXPECT_LT(nodes.Columns() * nodes.Rows(), 4 * 243 * 83) << "too many nodes projected";

    QImage banded = WhitePicture(W, H);
    const SurfaceProjection p = PrepareSurface(banded, W, H, QP, Surface, 0, v, *r.data, nodes);
    const std::vector<int> cuts = SurfaceBandCuts(p, nodes, *r.data, 4);
    const raster::Canvas canvas(banded, p.W, p.H);
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k)
        DrawSurfaceRows(canvas.Rows(cuts[k], cuts[k + 1]), p, QP, true, *r.data, r.scale, nodes);
    FinishSurface(banded, p);
    EXPECT_TRUE(banded == whole);

    NodePlane coarseNodes;
    QImage reference = WhitePicture(W, H);
    DrawSurface(reference, W, H, QP, Surface, 0, v, *coarse.data, coarse.scale, coarseNodes);
    ASSERT_FALSE(coarseNodes.lattice.Reduced());
    long drawn = 0, apart = 0;
    for (int y = 0; y < H - 50; ++y)  // above the texts
        for (int x = 0; x < W; ++x) {
            const bool a = whole.pixel(x, y) != kWhite, b = reference.pixel(x, y) != kWhite;
            drawn += a;
            apart += a != b;
        }
    EXPECT_GT(drawn, 100000);
    EXPECT_LT(double(apart) / drawn, 0.05) << apart << " of " << drawn << " pixels apart";
}

// The schlieren of 1920 x 640 in 1600 x 600, from the lattice: the step's
// block keeps the background, and the flow shows the greys of the same
// density on 240 x 80 (its gradients are the same function of the place).
TEST(LargeGridSchlieren, TheGreysOfTheDefaultGrid) {
    RefinedGrid& r = Fine();
    const RefinedGrid coarse(1);
    constexpr int W = 1600, H = 600;
    const auto draw = [&](const RefinedGrid& g) {
        DisplayData& d = *g.data;
        d.fields[QR] = d.fields[QP];
        for (double& v : d.fields[QR]) v += 2.0;  // a density: positive
        SchlierenArray S;
        CalcSchlieren(d, 15.0, S);
        QImage img = WhitePicture(W, H);
        DrawSchlieren(img, W, H, d, S, 15.0);
        return img;
    };
    const QImage fine = draw(r), reference = draw(coarse);
    const DisplayGrid& g = r.data->grid;
    const double s = IsolineMapLayout(W, H, g).s;
    const int faceRight = static_cast<int>(s * (g.Mx + 2)) + 1;
    const int stepTop = H - static_cast<int>(s * (g.My + 1)) + 1;
    const int mapTop = H - static_cast<int>(s * g.YMax);
    long flow = 0, apart = 0;
    for (int y = mapTop + 8; y < H - 30; ++y)
        for (int x = 8; x < W - 8; ++x) {
            const QRgb c = fine.pixel(x, y);
            ASSERT_TRUE(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c)) << x << "," << y;
            if (x > faceRight && y > stepTop) {
                ASSERT_EQ(c, kWhite) << "step pixel " << x << "," << y;
                continue;
            }
            if (x > faceRight - 8 && y > stepTop - 8) continue;  // the step's faces
            ++flow;
            apart += std::abs(qRed(c) - qRed(reference.pixel(x, y))) > 24;
        }
    EXPECT_GT(flow, 400000);
    EXPECT_LT(double(apart) / flow, 0.02) << apart << " of " << flow << " pixels apart";
}

}  // namespace
}  // namespace aerostep::testing
