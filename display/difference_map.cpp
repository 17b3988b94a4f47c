/*
 * Subtracts one quantity of two display data node by node and paints the result as a map of colour
 * bands. CalcDifference fills a DifferenceField with the values and their range, and
 * DrawDifferenceMap then reads that field, so the first must run before the second. Each quad goes
 * from its mean through DifferenceBand to a band number and through BandColor to a colour. The
 * legend uses the same band colours, which keeps map and legend in step.
 */
#include "display/difference_map.h"

#include <algorithm>
#include <cmath>

#include "display/format_g.h"
#include "display/isoline_map.h"
#include "display/node_lattice.h"
#include "display/raster.h"

namespace aerostep {

void CalcDifference(const DisplayData& a, const DisplayData& b, int Jg, DifferenceField& out) {
    out.grid = a.grid;
    out.extent = a.extent;
    // Allocates only when the cell count changes, so a field reused from one drawing to the next
    // keeps its storage.
    if (out.values.size() != a.extent.Cells()) out.values.assign(a.extent.Cells(), 0.0);
    double lo = 0.0, hi = 0.0;
    bool any = false;
    if (Jg >= 0 && Jg < kQuantityCount && b.extent == a.extent) {
        const QuantityArray& A = a.fields[Jg];
        const QuantityArray& B = b.fields[Jg];
        for (int x = 0; x <= a.grid.XMax; ++x)
            for (int y = 0; y <= a.grid.YMax; ++y) {
                const int i = a.Idx(x, y);
                const double d = A[i] - B[i];
                out.values[i] = d;
                if (!std::isfinite(d)) continue;
                // The first finite difference sets both ends of the range, not the initial zeros:
                // differences 2 and 5 give min 2 and max 5, where starting from zero would give
                // min 0.
                if (!any || d < lo) lo = d;
                if (!any || d > hi) hi = d;
                any = true;
            }
    }
    out.min = lo, out.max = hi;
    // The larger magnitude serves both signs, which keeps zero in the middle of the colours: a
    // range of -3 to 2 gives scale 3, so +2 reaches only two thirds of the way to full red.
    out.scale = std::max(std::fabs(lo), std::fabs(hi));
}

QRgb DivergingColor(double t) {
    // Only NaN differs from itself. It has to go before the clamp, which would pass it on to
    // lround, where the result is unspecified.
    if (!(t == t)) t = 0.0;
    t = std::clamp(t, -1.0, 1.0);
    // White to a deep blue below zero, to a deep red above.
    const double r1 = t < 0 ? 33 : 178, g1 = t < 0 ? 102 : 24, b1 = t < 0 ? 172 : 43;
    // Each channel runs linearly from 255 to its end colour. For t = 0.5 red is 255 - 77 * 0.5 =
    // 216.5, rounded to 217, and green and blue become 140 and 149.
    const double s = std::fabs(t);
    const auto mix = [&](double end) {
        return static_cast<int>(std::lround(255 + (end - 255) * s));
    };
    return qRgb(mix(r1), mix(g1), mix(b1));
}

int DifferenceBand(double d, double scale) {
    if (!std::isfinite(d)) return -1;
    // Equal schemes give scale 0, and dividing by it would yield NaN. Both bands returned here are
    // white ones.
    if (!(scale > 0) || !std::isfinite(scale)) return d < 0 ? LevelCount / 2 - 1 : LevelCount / 2;
    const double t = std::clamp(d / scale, -1.0, 1.0);
    // Bands of width 2 / LevelCount from -1; zero starts the upper half.
    const double k = std::floor((t + 1.0) * (LevelCount / 2.0));
    // The clamp is needed at the top end: t = 1 gives k = LevelCount, one past the last band.
    return std::clamp(static_cast<int>(k), 0, LevelCount - 1);
}

namespace {

// Band k's colour: white for the two bands at zero, the full colours for the
// outermost ones.
QRgb BandColor(int k) {
    constexpr int half = LevelCount / 2;
    // Dividing by half - 1 makes both ends exact: k = half and k = half - 1 give 0, while k = 0
    // gives -1.
    return DivergingColor(k >= half ? (k - half) / (half - 1.0) : -(half - 1 - k) / (half - 1.0));
}

}  // namespace

void DrawDifferenceMap(QImage& picture, int W, int H, const DifferenceField& d, double pixelRatio) {
    if (picture.isNull() || W <= 0 || H <= 0) return;
    const int XMax = d.grid.XMax, YMax = d.grid.YMax;
    if (XMax < 2 || YMax < 2) return;
    raster::Canvas c(picture, W, H);
    const QuantityArray& f = d.values;
    // One scale for both directions keeps the grid's proportions. With W = 100 and XMax = 11, and
    // the width deciding, s is 10: node 10 lies on the right edge and node 11 beyond it.
    const double s =
        std::min(static_cast<double>(W) / (XMax - 1), static_cast<double>(H) / (YMax - 1));
    // A grid finer than the picture shows is drawn from a lattice of its nodes.
    NodeLattice lattice;
    MakeNodeLattice(d.grid, XMax, YMax, IsolineMapStride(W, H, d.grid), lattice);
    // A row of n lattice nodes bounds n - 1 quads. Without a reduced lattice the index is itself
    // the node number, 0 to XMax, which makes XMax quads.
    const int nI = lattice.Reduced() ? static_cast<int>(lattice.xs.size()) - 1 : XMax;
    const int nJ = lattice.Reduced() ? static_cast<int>(lattice.ys.size()) - 1 : YMax;
    const auto xAt = [&](int I) { return lattice.Reduced() ? lattice.xs[I] : I; };
    const auto yAt = [&](int J) { return lattice.Reduced() ? lattice.ys[J] : J; };
    for (int J = 0; J < nJ; ++J) {
        const int j0 = yAt(J), j1 = yAt(J + 1);
        for (int I = 0; I < nI; ++I) {
            const int i0 = xAt(I), i1 = xAt(I + 1);
            const double mean = (f[d.extent.Idx(i0, j0)] + f[d.extent.Idx(i1, j0)] +
                                 f[d.extent.Idx(i0, j1)] + f[d.extent.Idx(i1, j1)]) *
                                0.25;
            // A NaN or infinite corner makes the mean non-finite, so the band is -1 and the
            // background stays visible.
            const int band = DifferenceBand(mean, d.scale);
            if (band < 0) continue;
            // The quad's pixels as the isoline map covers them.
            const int X0 = raster::ClampTrunc(s * i0), X1 = raster::ClampTrunc(s * i1);
            const int Y0 = raster::ClampTrunc(s * j0), Y1 = raster::ClampTrunc(s * j1);
            // Rows count downwards while y grows upwards, hence H - Y1 as the top. Neighbouring
            // quads truncate the same product for their common edge, so no gap opens between them.
            c.FillRect(X0, H - Y1, X1, H - Y0, BandColor(band));
        }
    }
    // Legend: the bands from -scale to +scale, as the isoline map places its own.
    const auto scaled = [pixelRatio](int n) { return raster::Scaled(n, pixelRatio); };
    if (d.grid.Nx > 0) {
        // The product is formed in 64 bits because W * Mx could overflow an int.
        const int xStart =
            static_cast<int>(static_cast<long long>(W) * d.grid.Mx / d.grid.Nx) + scaled(10);
        // In a narrow picture w can reach zero or less, which is why the tick below tests it.
        const int w = ((W - scaled(120)) - xStart) / LevelCount;
        for (int k = 0; k < LevelCount; ++k)
            c.FillRect(xStart + k * w, H - w, xStart + (k + 1) * w, H, BandColor(k));
        // A black tick where zero lies, between the middle two boxes.
        const int zero = xStart + (LevelCount / 2) * w;
        if (w > 0) c.FillRect(zero, H - w - scaled(4), zero + scaled(1), H, 0xff000000u);
    }
    char text[48] = "max=";
    FormatG(d.max, text + 4, sizeof text - 4);
    const int x = W - scaled(120);
    raster::DrawLabel(picture, W, H, x, H - scaled(40), text, pixelRatio);
    // Writes the number behind the same four-character prefix; the next line then turns "max="
    // into "min=" by changing two letters.
    FormatG(d.min, text + 4, sizeof text - 4);
    text[1] = 'i', text[2] = 'n';
    raster::DrawLabel(picture, W, H, x, H - scaled(20), text, pixelRatio);
}

}  // namespace aerostep
