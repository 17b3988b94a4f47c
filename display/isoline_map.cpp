#include "display/isoline_map.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "display/format_g.h"
#include "display/node_lattice.h"
#include "display/profiles.h"
#include "display/raster.h"

namespace aerostep {

namespace {

constexpr QRgb kBlack = 0xff000000u;

using Levels = std::array<double, LevelCount>;

// x0 + (L - a) / (b - a) * (x1 - x0) as a pixel coordinate; false when it is
// not finite or far outside any picture.
inline bool Crossing(double x0, double x1, double L, double a, double b, int& out) {
    const double x = x0 + (L - a) / (b - a) * (x1 - x0);
    if (!(x > -raster::kCoordLimit && x < raster::kCoordLimit)) return false;
    out = static_cast<int>(x);
    return true;
}

// The first level a cell's crossings can reach, LevelCount when none: the
// row and column scans look at the levels from there, or from 0 where the
// levels are not finite and strictly ascending (the scans' own order then).
// A scan interpolates, and extrapolates by less than a pixel past the quad's
// first row or column, so every value it tests lies within the corners'
// range widened by that share of it, plus rounding; a level outside that
// range never crosses.
int FirstCrossingLevel(double x0, double x1, double y0, double y1, double f00, double f10,
                       double f01, double f11, const Levels& lev, bool ascending) {
    if (!ascending) return 0;
    const double lo = std::min(std::min(f00, f10), std::min(f01, f11));
    const double hi = std::max(std::max(f00, f10), std::max(f01, f11));
    const double reach = 1.0 / std::min(x1 - x0, y1 - y0);
    const double size = std::max(std::abs(lo), std::abs(hi));
    const double margin = (hi - lo) * (reach + 1e-9) + size * 1e-12 * (1 + reach);
    if (!(std::isfinite(margin) && std::isfinite(lo) && std::isfinite(hi))) return 0;
    const double* first = std::lower_bound(lev.data(), lev.data() + LevelCount, lo - margin);
    if (first == lev.data() + LevelCount || *first > hi + margin) return LevelCount;
    return static_cast<int>(first - lev.data());
}

bool Ascending(const Levels& lev) {
    for (int k = 0; k < LevelCount; ++k)
        if (!std::isfinite(lev[k]) || (k > 0 && !(lev[k - 1] < lev[k]))) return false;
    return true;
}

void DrawCell(raster::Canvas& c, int H, double x0, double x1, double y0, double y1, double f00,
              double f10, double f01, double f11, const Levels& lev, bool ascending, int band,
              const ColorScale& scale) {
    const int X0 = static_cast<int>(x0), X1 = static_cast<int>(x1);
    const int Y0 = static_cast<int>(y0), Y1 = static_cast<int>(y1);
    // Every pixel of the quad lies in columns X0..X1 and rows H - Y1..H - Y0,
    // or on the row above for a crossing rounded past the quad's top. The
    // quads the whole picture passes over are passed over in every band, and
    // a band passes over those that have no pixel in it.
    if (X0 >= c.Width() || X1 < 0 || H - Y1 >= c.WholeHeight() || H - Y0 < 0) return;
    if (H - Y1 - 1 >= c.Height() || H - Y0 < c.Top()) return;

    if (band >= 0 && X1 >= X0 && Y1 >= Y0)
        c.FillRect(X0, H - Y1, X1, H - Y0, scale.ColorTable[band]);
    const int first = FirstCrossingLevel(x0, x1, y0, y1, f00, f10, f01, f11, lev, ascending);
    if (first == LevelCount) return;

    // Row scan: crossings of each level with the pixel rows yy.
    for (int yy = Y0; yy <= Y1; ++yy) {
        const double t = (yy - y0) / (y1 - y0);
        const double a = f00 * (1 - t) + f01 * t, b = f10 * (1 - t) + f11 * t;
        if (a == b) continue;
        const double lo = std::min(a, b), hi = std::max(a, b);
        for (int k = first; k < LevelCount; ++k) {
            const double L = lev[k];
            if (L < lo) continue;
            if (L > hi) break;
            int x;
            if (Crossing(x0, x1, L, a, b, x)) c.Set(x, H - yy, kBlack);
        }
    }
    // Column scan: crossings with the pixel columns xx.
    for (int xx = X0; xx <= X1; ++xx) {
        const double t = (xx - x0) / (x1 - x0);
        const double a = f00 * (1 - t) + f10 * t, b = f01 * (1 - t) + f11 * t;
        if (a == b) continue;
        const double lo = std::min(a, b), hi = std::max(a, b);
        for (int k = first; k < LevelCount; ++k) {
            const double L = lev[k];
            if (L < lo) continue;
            if (L > hi) break;
            int y;
            if (Crossing(y0, y1, L, a, b, y)) c.Set(xx, H - y, kBlack);
        }
    }
}

// The quads between the drawn columns xAt(0) < .. < xAt(nI) and rows
// yAt(0) < .. < yAt(nJ) of the grid, each filled with the band of its
// corners' mean and crossed by its isolines.
template <class ColumnAt, class RowAt>
void DrawQuads(raster::Canvas& c, int H, double s, const QuantityArray& f, const DisplayData& d,
               int Jg, const Levels& lev, bool ascending, const ColorScale& scale, int nI, int nJ,
               ColumnAt xAt, RowAt yAt) {
    for (int J = 0; J < nJ; ++J) {
        const int j0 = yAt(J), j1 = yAt(J + 1);
        // A row of quads outside the band draws nothing in it (see DrawCell).
        const int Y0 = static_cast<int>(s * j0), Y1 = static_cast<int>(s * j1);
        if (H - Y1 - 1 >= c.Height() || H - Y0 < c.Top()) continue;
        for (int I = 0; I < nI; ++I) {
            const int i0 = xAt(I), i1 = xAt(I + 1);
            const double f00 = f[d.Idx(i0, j0)], f10 = f[d.Idx(i1, j0)];
            const double f01 = f[d.Idx(i0, j1)], f11 = f[d.Idx(i1, j1)];
            const int band = BandIndex(d.levels, (f00 + f01 + f10 + f11) * 0.25, Jg);
            DrawCell(c, H, s * i0, s * i1, s * j0, s * j1, f00, f10, f01, f11, lev, ascending, band,
                     scale);
        }
    }
}

Levels LevelsOf(const LevelTable& levels, int Jg) {
    Levels lev;
    for (int k = 0; k < LevelCount; ++k) lev[k] = levels[k][Jg];
    return lev;
}

bool Bounded(double v) {
    return v > -raster::kCoordLimit && v < raster::kCoordLimit;
}

// The nearest integer to v when it lies in [lo, hi], else false.
bool NearestIndex(double v, int lo, int hi, int& out) {
    const double r = std::floor(v + 0.5);
    if (!(r >= lo && r <= hi)) return false;
    out = static_cast<int>(r);
    return true;
}

// The min/max texts of a map, placed where no flow is drawn, and the font
// size they take there.
struct MapLabels {
    bool shown = false;
    int pixelSize = 0;                        // 0: the picture's default font
    int x = 0, minX = 0, maxY = 0, minY = 0;  // top-left corners
    char max[48] = "", min[48] = "";
    QRect maxRect, minRect;
};

// The smallest font the texts shrink to; below it they are left out.
constexpr int kMinLabelPixels = 7;
// The texts' places as long as the flow leaves room for them: from
// (W - 120, H - 40) and (W - 120, H - 20).
constexpr int kLabelColumns = 120, kLabelRows = 40, kLabelSpacing = 20;

// "max=" or "min=" and the value with `digits` significant digits, as "%g"
// writes it for 6.
void LabelText(char (&out)[48], const char* name, double v, int digits) {
    std::memcpy(out, name, 4);
    if (digits >= 6 || !std::isfinite(v)) {
        FormatG(v, out + 4, sizeof out - 4);
        return;
    }
    const auto r =
        std::to_chars(out + 4, out + sizeof out - 1, v, std::chars_format::general, digits);
    *r.ptr = '\0';
}

// The part of a W x H map picture that no quad with a flow node draws on:
// the step's block, right of column faceCol and below row topRow, and
// everything right of column mapRight, where the map ends.
struct FlowFree {
    int faceCol, topRow, mapRight;
    bool Holds(const QRect& r) const {
        return r.left() > faceCol && (r.top() > topRow || r.left() > mapRight);
    }
};

FlowFree FlowFreeArea(int H, double s, const DisplayGrid& g) {
    // The quads of column XFront and row YTop have a flow corner; their pixels
    // reach column trunc(s (XFront + 1)) and row H - trunc(s YTop).
    const int XFront = g.Mx + 1, YTop = g.My + 1;
    return {raster::ClampTrunc(s * (XFront + 1)), H - raster::ClampTrunc(s * YTop),
            raster::ClampTrunc(s * g.XMax)};
}

// The texts' font: pixelSize window pixels high (0: the default font's
// size), k picture pixels a window pixel.
QFont LabelFont(int pixelSize, double k) {
    QFont font = raster::ScaledFont(k);
    if (pixelSize > 0) font.setPixelSize(raster::Scaled(pixelSize, k));
    return font;
}

// Where the texts of quantity Jg go. At their usual places in the picture's
// default font while those hold no flow; else as large as two lines fit
// below the step's top, with fewer digits while too wide, down to 2 digits
// and kMinLabelPixels; none when even those do not fit.
MapLabels PlaceMapLabels(int W, int H, int Jg, const DisplayData& d, double k) {
    MapLabels l;
    const IsolineLayout layout = IsolineMapLayout(W, H, d.grid, k);
    if (!(layout.s > 0) || Jg < 0 || Jg >= kQuantityCount) return l;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return l;
    const double max = d.range[Jg].max, min = d.range[Jg].min;
    const FlowFree free = FlowFreeArea(H, layout.s, d.grid);
    const QImage probe(1, 1, QImage::Format_RGB32);  // the metrics of a picture

    // The min text below the max text, or (oneLine) right of it.
    const auto place = [&](int pixelSize, int digits, int x, int maxY, int minY, bool oneLine) {
        const QFontMetrics fm(LabelFont(pixelSize, k), &probe);
        LabelText(l.max, "max=", max, digits);
        LabelText(l.min, "min=", min, digits);
        l.maxRect = QRect(x, maxY, fm.horizontalAdvance(QString::fromLatin1(l.max)), fm.height());
        const int minX = oneLine ? l.maxRect.right() + 1 + fm.horizontalAdvance(QChar(' ')) : x;
        l.minRect =
            QRect(minX, minY, fm.horizontalAdvance(QString::fromLatin1(l.min)), fm.height());
        l.pixelSize = pixelSize, l.x = x, l.minX = minX, l.maxY = maxY, l.minY = minY;
        l.shown = free.Holds(l.maxRect) && free.Holds(l.minRect) && l.maxRect.right() < W &&
                  l.minRect.right() < W;
        return l.shown;
    };
    const int x0 = W - raster::Scaled(kLabelColumns, k);
    const int spacing = raster::Scaled(kLabelSpacing, k);
    if (place(0, 6, x0, H - raster::Scaled(kLabelRows, k), H - spacing, false)) return l;

    // Right of the step's face, or of the map, below the step's top: two
    // lines, or both texts on one where two lines are too low to read.
    const int x = x0 > free.faceCol || x0 > free.mapRight ? x0 : free.faceCol + 1;
    const int top = x > free.mapRight ? 0 : free.topRow + 1;
    const int largest = QFontInfo(LabelFont(0, 1.0)).pixelSize();
    for (const bool oneLine : {false, true}) {
        const int line = std::min(spacing, (H - top) / (oneLine ? 1 : 2));
        for (int pixels = largest; pixels >= kMinLabelPixels; --pixels) {
            const int pixelSize = pixels == largest ? 0 : pixels;
            if (QFontMetrics(LabelFont(pixelSize, k), &probe).height() > line) continue;
            for (int digits = 6; digits >= 2; --digits)
                if (place(pixelSize, digits, x, H - (oneLine ? 1 : 2) * line, H - line, oneLine))
                    return l;
        }
    }
    l.shown = false;
    return l;
}

// raster::DrawLabel in a font of its own size.
void DrawSizedLabel(QImage& picture, int W, int H, int x, int y, int pixelSize, double k,
                    const char* text) {
    QPainter painter(&picture);
    painter.setClipRect(QRect(0, 0, W, H));
    painter.setFont(LabelFont(pixelSize, k));
    const QString s = QString::fromLatin1(text);
    const QFontMetrics fm = painter.fontMetrics();
    painter.fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), Qt::white);
    painter.setPen(Qt::black);
    painter.drawText(x, y + fm.ascent(), s);
}

}  // namespace

IsolineLayout IsolineMapLayout(int W, int H, const DisplayGrid& g, double pixelRatio) {
    IsolineLayout l;
    if (W <= 0 || H <= 0 || g.XMax < 2 || g.YMax < 2) return l;
    l.s = std::min(static_cast<double>(W) / (g.XMax - 1), static_cast<double>(H) / (g.YMax - 1));
    // Legend: 10 pixels right of where the step's front face stands when the
    // grid's length fills the width.
    if (g.Nx > 0) {
        l.legendX = static_cast<int>(static_cast<long long>(W) * g.Mx / g.Nx) +
                    raster::Scaled(10, pixelRatio);
        l.box = ((W - raster::Scaled(120, pixelRatio)) - l.legendX) / LevelCount;
    }
    return l;
}

int IsolineMapStride(int W, int H, const DisplayGrid& g) {
    const double s = IsolineMapLayout(W, H, g).s;
    if (!(s > 0)) return 1;
    const double quads = double(g.XMax) * double(g.YMax);
    return LatticeStride(quads, quads * s * s, kMapQuadPixels);
}

bool IsolinePointAt(int W, int H, int Jg, const DisplayData& d, int px, int py, MapPoint& out,
                    double pixelRatio) {
    const DisplayGrid& g = d.grid;
    const IsolineLayout l = IsolineMapLayout(W, H, g, pixelRatio);
    if (!(l.s > 0) || Jg < 0 || Jg >= kQuantityCount || g.Nx <= 0) return false;
    if (px < 0 || px >= W || py < 0 || py >= H) return false;
    const MapLabels labels = PlaceMapLabels(W, H, Jg, d, pixelRatio);
    if (labels.shown && (labels.maxRect.contains(px, py) || labels.minRect.contains(px, py)))
        return false;
    if (l.box > 0 && py >= H - l.box && px >= l.legendX &&
        px < l.legendX + static_cast<long long>(LevelCount) * l.box)
        return false;
    // The isolines put map point (x, y) on pixel (trunc x, H - trunc y): pixel
    // (px, py) covers map x in [px, px + 1) and y in [H - py, H - py + 1).
    int i = 0, j = 0;
    if (!NearestIndex((px + 0.5) / l.s, 2, g.XMax - 2, i) ||
        !NearestIndex((H - py + 0.5) / l.s, 2, g.YMax - 2, j))
        return false;
    const ChannelGrid channel = ChannelGridOf(g);
    if (IsStepCell(channel, i, j)) return false;
    out.i = i;
    out.j = j;
    out.x = NodeX(channel, i);
    out.y = NodeY(channel, j);
    out.value = d.Value(Jg, i, j);
    return true;
}

void DrawIsolineCell(QImage& picture, int W, int H, double x0, double x1, double y0, double y1,
                     double f00, double f10, double f01, double f11, int Jg,
                     const LevelTable& levels, const ColorScale& scale) {
    if (picture.isNull() || Jg < 0 || Jg >= kQuantityCount) return;
    if (!(Bounded(x0) && Bounded(x1) && Bounded(y0) && Bounded(y1) && x0 < x1 && y0 < y1)) return;
    raster::Canvas c(picture, W, H);
    const Levels lev = LevelsOf(levels, Jg);
    DrawCell(c, H, x0, x1, y0, y1, f00, f10, f01, f11, lev, Ascending(lev),
             BandIndex(levels, (f00 + f01 + f10 + f11) * 0.25, Jg), scale);
}

void DrawIsolineMap(QImage& picture, int W, int H, int Jg, const DisplayData& d,
                    const ColorScale& scale) {
    if (picture.isNull() || Jg < 0 || Jg >= kQuantityCount || W <= 0 || H <= 0) return;
    if (!(IsolineMapLayout(W, H, d.grid).s > 0)) return;
    DrawIsolineRows(raster::Canvas(picture, W, H), W, H, Jg, d, scale);
    FinishIsolineMap(picture, W, H, Jg, d);
}

void DrawIsolineRows(const raster::Canvas& band, int W, int H, int Jg, const DisplayData& d,
                     const ColorScale& scale, double pixelRatio) {
    if (Jg < 0 || Jg >= kQuantityCount || W <= 0 || H <= 0 || band.Empty()) return;
    const IsolineLayout layout = IsolineMapLayout(W, H, d.grid, pixelRatio);
    if (!(layout.s > 0)) return;
    raster::Canvas c = band;
    const int XMax = d.grid.XMax, YMax = d.grid.YMax;
    const QuantityArray& f = d.fields[Jg];
    const Levels lev = LevelsOf(d.levels, Jg);
    const bool ascending = Ascending(lev);

    // One grid spacing is s pixels both ways; node (i, j) sits at (s i, s j).
    // A grid finer than the map shows is drawn from a lattice of its nodes.
    const double s = layout.s;
    const int stride = IsolineMapStride(W, H, d.grid);
    if (stride == 1) {
        DrawQuads(
            c, H, s, f, d, Jg, lev, ascending, scale, XMax, YMax, [](int i) { return i; },
            [](int j) { return j; });
    } else {
        NodeLattice lattice;
        MakeNodeLattice(d.grid, XMax, YMax, stride, lattice);
        const std::vector<int>&xs = lattice.xs, &ys = lattice.ys;
        DrawQuads(
            c, H, s, f, d, Jg, lev, ascending, scale, static_cast<int>(xs.size()) - 1,
            static_cast<int>(ys.size()) - 1, [&xs](int I) { return xs[I]; },
            [&ys](int J) { return ys[J]; });
    }

    // Legend: one row of LevelCount boxes on the bottom edge.
    if (d.grid.Nx > 0) {
        const int xStart = layout.legendX, w = layout.box;
        for (int k = 0; k < LevelCount; ++k)
            c.FillRect(xStart + k * w, H - w, xStart + (k + 1) * w, H, scale.ColorTable[k]);
    }
}

void FinishIsolineMap(QImage& picture, int W, int H, int Jg, const DisplayData& d,
                      double pixelRatio) {
    if (picture.isNull() || Jg < 0 || Jg >= kQuantityCount || W <= 0 || H <= 0) return;
    const MapLabels l = PlaceMapLabels(W, H, Jg, d, pixelRatio);
    if (!l.shown) return;
    if (l.pixelSize == 0) {
        raster::DrawLabel(picture, W, H, l.x, l.maxY, l.max, pixelRatio);
        raster::DrawLabel(picture, W, H, l.minX, l.minY, l.min, pixelRatio);
    } else {
        DrawSizedLabel(picture, W, H, l.x, l.maxY, l.pixelSize, pixelRatio, l.max);
        DrawSizedLabel(picture, W, H, l.minX, l.minY, l.pixelSize, pixelRatio, l.min);
    }
}

std::vector<int> IsolineBandCuts(int W, int H, const DisplayData& d, int count) {
    count = std::max(count, 1);
    H = std::max(H, 0);
    std::vector<int> cuts(count + 1, H);
    cuts[0] = 0;
    // The quads rest on row H and reach up to row H - s YMax.
    const double s = IsolineMapLayout(W, H, d.grid).s;
    const int top = std::clamp(static_cast<int>(std::min(s * d.grid.YMax, double(H))), 0, H);
    for (int k = 1; k < count; ++k)
        cuts[k] = H - static_cast<int>(static_cast<std::int64_t>(top) * (count - k) / count);
    return cuts;
}

}  // namespace aerostep
