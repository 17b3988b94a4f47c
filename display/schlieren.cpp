/*
 * Paints the density schlieren as grey rectangles, one per quad of grid nodes, then draws the
 * walls and the label over them. SchlierenPicture::Draw computes the field into its own buffer and
 * passes it with the same k to DrawSchlieren, which needs that field ready. Nodes map to pixels by
 * the single factor s, with y flipped against H.
 */
#include "display/schlieren.h"

#include <algorithm>
#include <cmath>

#include "display/format_g.h"
#include "display/isoline_map.h"
#include "display/node_lattice.h"
#include "display/profiles.h"
#include "display/raster.h"
#include "display/surface.h"

namespace aerostep {

namespace {

// Fluid nodes run from 2 to Nx + 1 and from 2 to Ny + 1, less the step. S is read only where this
// holds, so its values at other nodes never reach the picture.
bool Fluid(const ChannelGrid& g, int x, int y) {
    return x >= 2 && x <= g.Nx + 1 && y >= 2 && y <= g.Ny + 1 && !IsStepCell(g, x, y);
}

}  // namespace

double CalcSchlieren(const DisplayData& d, double k, SchlierenArray& out) {
    return CalcSchlieren(d.fields[QR], d.extent, ChannelGridOf(d.grid), k, out);
}

void DrawSchlieren(QImage& picture, int W, int H, const DisplayData& d, const SchlierenArray& S,
                   double k, double pixelRatio) {
    if (picture.isNull() || W <= 0 || H <= 0) return;
    raster::Canvas c(picture, W, H);
    c.FillRect(0, 0, W, H, kWindowBackground);
    const IsolineLayout layout = IsolineMapLayout(W, H, d.grid, pixelRatio);
    // Written as a negation so that a NaN scale also stops here, leaving just the background.
    if (!(layout.s > 0)) return;
    const double s = layout.s;
    const ChannelGrid g = ChannelGridOf(d.grid);
    // A grid finer than the picture shows is drawn from a lattice of its nodes.
    NodeLattice lattice;
    MakeNodeLattice(d.grid, d.grid.XMax, d.grid.YMax, IsolineMapStride(W, H, d.grid), lattice);
    const int nI = lattice.Reduced() ? static_cast<int>(lattice.xs.size()) - 1 : d.grid.XMax;
    const int nJ = lattice.Reduced() ? static_cast<int>(lattice.ys.size()) - 1 : d.grid.YMax;
    const auto xAt = [&](int I) { return lattice.Reduced() ? lattice.xs[I] : I; };
    const auto yAt = [&](int J) { return lattice.Reduced() ? lattice.ys[J] : J; };
    for (int J = 0; J < nJ; ++J)
        for (int I = 0; I < nI; ++I) {
            const int xs[2] = {xAt(I), xAt(I + 1)}, ys[2] = {yAt(J), yAt(J + 1)};
            double sum = 0.0;
            int n = 0;
            for (int dj = 0; dj < 2; ++dj)
                for (int di = 0; di < 2; ++di)
                    if (Fluid(g, xs[di], ys[dj])) sum += S[d.Idx(xs[di], ys[dj])], ++n;
            // Corners that are not fluid are left out of the mean instead of counting as zero: two
            // fluid corners of 1.0 and 0.5 give 255 * 1.5 / 2 = 191.25, so grey 191.
            if (n == 0) continue;
            const int grey = std::clamp(static_cast<int>(std::lround(255 * sum / n)), 0, 255);
            // Neighbouring quads truncate the same product for their shared edge, so the half-open
            // rectangles neither overlap nor leave a gap: at s = 2.5, nodes 1, 2, 3 give [2, 5)
            // and [5, 7).
            const int X0 = raster::ClampTrunc(s * xs[0]), X1 = raster::ClampTrunc(s * xs[1]);
            const int Y0 = raster::ClampTrunc(s * ys[0]), Y1 = raster::ClampTrunc(s * ys[1]);
            c.FillRect(X0, H - Y1, X1, H - Y0, qRgb(grey, grey, grey));
        }
    // The channel's walls and the step's faces in mid grey, on the cell faces
    // (node i's cell spans i - 1/2 .. i + 1/2).
    const QRgb wall = qRgb(128, 128, 128);
    const auto at = [&](double node, bool alongX) {
        const double v = s * node;
        return alongX ? raster::ClampTrunc(v) : H - raster::ClampTrunc(v);
    };
    const int left = at(1.5, true), right = at(g.Nx + 1.5, true), front = at(g.Mx + 1.5, true);
    const int floor = at(1.5, false), ceiling = at(g.Ny + 1.5, false), top = at(g.My + 1.5, false);
    c.Line(QPoint(left, ceiling), QPoint(right, ceiling), wall);
    c.Line(QPoint(left, floor), QPoint(front, floor), wall);
    c.Line(QPoint(front, floor), QPoint(front, top), wall);
    c.Line(QPoint(front, top), QPoint(right, top), wall);

    char text[48] = "k=";
    FormatG(ValidSchlierenK(k), text + 2, sizeof text - 2);
    raster::DrawLabel(picture, W, H, W - raster::Scaled(120, pixelRatio),
                      H - raster::Scaled(20, pixelRatio), text, pixelRatio);
}

QSize SchlierenPicture::Draw(QImage& picture, int W, int H, const DisplayData& data) {
    // Held through the drawing as well, because m_field is rewritten by each call. Loading k once
    // keeps field and label in agreement if another thread changes it meanwhile.
    std::lock_guard lock(m_mutex);
    const double k = m_k.load();
    CalcSchlieren(data, k, *m_field);
    // A raster picture: drawn in device pixels, the W x H logical ones times
    // the picture's ratio.
    const qreal ratio = picture.devicePixelRatio();
    if (ratio == 1.0) {
        DrawSchlieren(picture, W, H, data, *m_field, k);
        return {W, H};
    }
    // With a ratio of 1 the label's QPainter works in the same device pixels as the canvas; the
    // real ratio is put back after drawing.
    picture.setDevicePixelRatio(1.0);
    const int w = std::min(picture.width(), raster::ClampTrunc(std::ceil(W * ratio)));
    const int h = std::min(picture.height(), raster::ClampTrunc(std::ceil(H * ratio)));
    DrawSchlieren(picture, w, h, data, *m_field, k, ratio);
    picture.setDevicePixelRatio(ratio);
    return {W, H};
}

}  // namespace aerostep
