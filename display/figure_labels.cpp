#include "display/figure_labels.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <memory>

#include "display/format_g.h"
#include "display/isoline_map.h"
#include "display/node_lattice.h"
#include "display/profiles.h"
#include "display/raster.h"
#include "display/stereo.h"
#include "solver/flow_params.h"
#include "solver/grid_geometry.h"

namespace aerostep {

namespace {

constexpr int kTick = 4;       // length of a tick mark
constexpr int kGap = 4;        // between a tick and its label, and around the texts
constexpr int kBarWidth = 14;  // of the colour bar
constexpr int kBarGap = 12;    // between the plot and the bar
constexpr QRgb kStepGrey = 0xffc0c0c0u;

bool HaveFonts() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// The distances of the layout, the width of its lines and its font in a
// picture of `ratio` picture pixels per window pixel: the window's own at 1,
// larger in proportion on a high-density screen. The metrics are those of a
// painter on an image, whatever the screen.
struct Sizes {
    explicit Sizes(double ratio)
        : k(ratio),
          tick(raster::Scaled(kTick, ratio)),
          gap(raster::Scaled(kGap, ratio)),
          barWidth(raster::Scaled(kBarWidth, ratio)),
          barGap(raster::Scaled(kBarGap, ratio)),
          line(raster::Scaled(1, ratio)),
          font(raster::ScaledFont(ratio)),
          fm(font, &Probe()) {}
    static const QImage& Probe() {
        static const QImage probe(1, 1, QImage::Format_RGB32);
        return probe;
    }
    int Of(int n) const { return raster::Scaled(n, k); }
    double k;
    int tick, gap, barWidth, barGap, line;
    QFont font;
    QFontMetrics fm;
};

QString G(double v) {
    return QString::fromStdString(FormatG(v));
}

int Ny(const DisplayGrid& g) {
    return g.YMax - 3;
}

bool GridDrawable(const DisplayGrid& g) {
    return g.Nx > 0 && Ny(g) > 0 && g.Lx > 0 && g.Ly > 0 && g.XMax >= 2 && g.YMax >= 2;
}

// The texts at the bar's ends and its tick values, for the widest of them.
struct BarTexts {
    QString max, min;
    std::vector<double> ticks;
};
BarTexts BarTextsOf(int Jg, const DisplayData& d, int rows, const Sizes& z) {
    BarTexts t;
    const QuantityRange& r = d.range[Jg];
    t.max = QStringLiteral("max=") + G(r.max);
    t.min = QStringLiteral("min=") + G(r.min);
    t.ticks = AxisTicks(r.min, r.max, std::max(rows / z.Of(32), 2));
    return t;
}

int BarTextWidth(const Sizes& z, const BarTexts& t) {
    int w = std::max(z.fm.horizontalAdvance(t.max), z.fm.horizontalAdvance(t.min));
    for (double v : t.ticks) w = std::max(w, z.tick + z.gap + z.fm.horizontalAdvance(G(v)));
    return w;
}

// The bar and its low cap, beside the plot, `rows` high around row `middle`.
void PlaceBar(FigureLayout& l, int x, int middle, int rows, const Sizes& z) {
    const int cap = std::max(rows / (LevelCount - 1), z.Of(4));
    const int top = middle - (rows + cap) / 2;
    l.bar = QRect(x, top, z.barWidth, rows);
    l.lowCap = QRect(x, top + rows, z.barWidth, cap);
}

// Black lines `t` pixels wide along the inside of rectangle r.
void InnerFrame(QPainter& p, const QRect& r, int t) {
    p.fillRect(QRect(r.left(), r.top(), r.width(), t), Qt::black);
    p.fillRect(QRect(r.left(), r.bottom() + 1 - t, r.width(), t), Qt::black);
    p.fillRect(QRect(r.left(), r.top(), t, r.height()), Qt::black);
    p.fillRect(QRect(r.right() + 1 - t, r.top(), t, r.height()), Qt::black);
}

}  // namespace

QString FigureTitle(const FigureText& text, const DisplayData& d) {
    QString title = text.quantity;
    if (!text.presentation.isEmpty()) title += QString::fromUtf8(" — ") + text.presentation;
    const char* scheme = MethodName(d.method);
    if (*scheme) title += QStringLiteral(", ") + QString::fromUtf8(scheme);
    return title + QString::asprintf(", Jt=%d, Time=%.4f", d.Jt, d.Time);
}

std::vector<double> AxisTicks(double lo, double hi, int most) {
    std::vector<double> ticks;
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo)) return ticks;
    most = std::max(most, 1);
    // The finest of the steps 1, 2, 5 times a power of ten that gives at
    // most `most` steps, starting a decade below the even division.
    const double raw = (hi - lo) / most;
    const auto count = [&](double step) {
        return std::floor(hi / step + 1e-9) - std::ceil(lo / step - 1e-9) + 1;
    };
    double step = 0;
    for (double magnitude = std::pow(10.0, std::floor(std::log10(raw)) - 1); step == 0;
         magnitude *= 10)
        for (double m : {1.0, 2.0, 5.0})
            if (count(m * magnitude) <= most + 1) {
                step = m * magnitude;
                break;
            }
    const double first = std::ceil(lo / step - 1e-9);
    for (double k = first; k * step <= hi + step * 1e-9; k += 1) {
        const double v = k * step;
        ticks.push_back(std::abs(v) < step * 1e-9 ? 0.0 : v);
        if (ticks.size() > 1000) break;
    }
    return ticks;
}

FigureLayout LabelledMapLayout(int W, int H, int Jg, const DisplayData& d, double pixelRatio) {
    FigureLayout l;
    if (!HaveFonts() || W <= 0 || H <= 0 || Jg < 0 || Jg >= kQuantityCount) return l;
    const Sizes z(pixelRatio);
    const QFontMetrics& fm = z.fm;
    const int fh = fm.height();
    l.title = QRect(0, 0, W, fh + 2 * z.gap);
    const DisplayGrid& g = d.grid;
    if (!GridDrawable(g)) return l;
    int yLabels = 0;
    for (double v : AxisTicks(0, g.Ly, 6)) yLabels = std::max(yLabels, fm.horizontalAdvance(G(v)));
    const int left = z.gap + yLabels + z.gap + z.tick;
    // Room for "y" above the top tick's label, and for the bar's max text.
    const int top = l.title.bottom() + 1 + fh + z.gap + fm.ascent() / 2;
    const int bottom = z.tick + z.gap + fh + z.gap + fh;  // tick labels; the bar's min text
    const BarTexts texts = BarTextsOf(Jg, d, H - top - bottom, z);
    const int right = z.barGap + z.barWidth + z.gap + BarTextWidth(z, texts) + z.gap;
    const int aw = W - left - right, ah = H - top - bottom;
    if (aw < z.Of(8) || ah < z.Of(8)) return l;
    // One scale for both directions: the channel keeps its proportions.
    const double k = std::min(aw / g.Lx, ah / g.Ly);
    const int mapW = std::max(1, static_cast<int>(k * g.Lx)),
              mapH = std::max(1, static_cast<int>(k * g.Ly));
    l.plot = QRect(left, top + (ah - mapH) / 2, mapW, mapH);
    l.s = k * g.Lx / g.Nx;
    const int rows = std::min(std::max(mapH, std::min(ah, z.Of(120))), ah - ah / 8);
    PlaceBar(l, l.plot.right() + 1 + z.barGap, l.plot.center().y(), rows, z);
    return l;
}

FigureLayout LabelledSurfaceLayout(int W, int H, int Jg, const DisplayData& d) {
    FigureLayout l;
    if (!HaveFonts() || W <= 0 || H <= 0 || Jg < 0 || Jg >= kQuantityCount) return l;
    const Sizes z(1.0);
    const int fh = z.fm.height();
    l.title = QRect(0, 0, W, fh + 2 * z.gap);
    const int top = l.title.bottom() + 1;
    const int ah = H - top;
    const BarTexts texts = BarTextsOf(Jg, d, ah * 2 / 3, z);
    const int right = z.barGap + z.barWidth + z.gap + BarTextWidth(z, texts) + z.gap;
    if (W - right < 8 || ah < 4 * fh) return l;
    l.plot = QRect(0, top, W - right, ah);
    l.s = 1;
    PlaceBar(l, l.plot.right() + 1 + z.barGap, top + ah / 2, ah * 2 / 3 - 2 * fh, z);
    return l;
}

int BarRow(const FigureLayout& l, double v, double min, double max) {
    if (!(max > min)) return l.bar.bottom();
    const double t = std::clamp((v - min) / (max - min), 0.0, 1.0);
    return l.bar.bottom() - static_cast<int>(std::lround(t * (l.bar.height() - 1)));
}

// As the quads are filled: channel point (x, y) lies k x, k y pixels right
// of and above the plot's bottom left corner; the edges x = Lx and y = Ly
// fall on the frame round the plot.
int MapColumn(const FigureLayout& l, double x, const DisplayGrid& g) {
    const double px = std::clamp(x / g.Lx, 0.0, 1.0) * l.plot.width();
    return l.plot.left() + static_cast<int>(px);
}

int MapRow(const FigureLayout& l, double y, const DisplayGrid& g) {
    const double py = std::clamp(y / g.Ly, 0.0, 1.0) * l.plot.height();
    return l.plot.bottom() - static_cast<int>(py);
}

void DrawFigureFrame(QImage& picture, const FigureLayout& l, int Jg, const DisplayData& d,
                     const ColorScale& scale, const QString& title, double pixelRatio) {
    if (picture.isNull() || !HaveFonts() || Jg < 0 || Jg >= kQuantityCount) return;
    const Sizes z(pixelRatio);
    QPainter p(&picture);
    p.setFont(z.font);
    const QFontMetrics fm = p.fontMetrics();
    p.setPen(Qt::black);
    if (!l.title.isEmpty())
        p.drawText(l.title.adjusted(z.gap + z.Of(2), 0, -z.gap, 0),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(title, Qt::ElideRight, l.title.width() - 2 * z.gap - z.Of(2)));
    if (l.bar.height() < 2) return;

    // Bands 1 .. LevelCount - 1 hold the values between two levels; band 0
    // only the minimum, in the cap below.
    const QuantityRange& r = d.range[Jg];
    const int n = LevelCount - 1;
    for (int k = 1; k < LevelCount; ++k) {
        const int y0 = l.bar.bottom() + 1 - l.bar.height() * k / n;
        const int y1 = l.bar.bottom() + 1 - l.bar.height() * (k - 1) / n;
        p.fillRect(QRect(l.bar.left(), y0, l.bar.width(), y1 - y0),
                   QColor::fromRgb(scale.ColorTable[k]));
    }
    p.fillRect(l.lowCap, QColor::fromRgb(scale.ColorTable[0]));
    InnerFrame(p, l.bar, z.line);
    InnerFrame(p, l.lowCap, z.line);

    // The ends: the maximum above the bar, the minimum below its cap.
    const BarTexts texts = BarTextsOf(Jg, d, l.bar.height(), z);
    p.drawText(l.bar.left(), l.bar.top() - z.gap - fm.descent(), texts.max);
    p.drawText(l.bar.left(), l.lowCap.bottom() + 1 + z.gap + fm.ascent(), texts.min);
    // Tick values right of the bar, where the bar's scale puts them.
    const int tx = l.bar.right() + 1;
    for (double v : texts.ticks) {
        const int y = BarRow(l, v, r.min, r.max);
        p.fillRect(QRect(tx, y, z.tick, z.line), Qt::black);
        p.drawText(tx + z.tick + z.gap, y + fm.ascent() / 2 - z.line, G(v));
    }
}

void DrawLabelledMap(QImage& picture, int W, int H, int Jg, const DisplayData& d,
                     const ColorScale& scale, const FigureText& text, double pixelRatio) {
    if (picture.isNull() || W <= 0 || H <= 0 || Jg < 0 || Jg >= kQuantityCount) return;
    W = std::min(W, picture.width()), H = std::min(H, picture.height());
    raster::Canvas(picture, W, H).FillRect(0, 0, W, H, kWindowBackground);
    const FigureLayout l = LabelledMapLayout(W, H, Jg, d, pixelRatio);
    const DisplayGrid& g = d.grid;
    if (l.s > 0) {
        const Sizes z(pixelRatio);
        // The quads drawn into a margin of two cells round the channel, so
        // that the ghost cells' halves fall outside it, then the channel cut out.
        const double sx = l.plot.width() / double(g.Nx), sy = l.plot.height() / double(Ny(g));
        const int pad = static_cast<int>(std::ceil(2 * std::max(sx, sy))) + 1;
        const int mw = l.plot.width() + 2 * pad, mh = l.plot.height() + 2 * pad;
        QImage map(mw, mh, QImage::Format_RGB32);
        map.fill(kWindowBackground);
        const QuantityArray& f = d.fields[Jg];
        // A grid finer than the plot shows is drawn from a lattice of its nodes.
        const double quads = double(g.XMax) * double(g.YMax);
        NodeLattice lattice;
        MakeNodeLattice(g, g.XMax, g.YMax, LatticeStride(quads, quads * sx * sy, kMapQuadPixels),
                        lattice);
        const int nI = lattice.Reduced() ? static_cast<int>(lattice.xs.size()) - 1 : g.XMax;
        const int nJ = lattice.Reduced() ? static_cast<int>(lattice.ys.size()) - 1 : g.YMax;
        const auto xAt = [&](int I) { return lattice.Reduced() ? lattice.xs[I] : I; };
        const auto yAt = [&](int J) { return lattice.Reduced() ? lattice.ys[J] : J; };
        for (int J = 0; J < nJ; ++J)
            for (int I = 0; I < nI; ++I) {
                const int i0 = xAt(I), i1 = xAt(I + 1), j0 = yAt(J), j1 = yAt(J + 1);
                DrawIsolineCell(map, mw, mh, pad + sx * (i0 - 1.5), pad + sx * (i1 - 1.5),
                                pad + sy * (j0 - 1.5), pad + sy * (j1 - 1.5), f[d.Idx(i0, j0)],
                                f[d.Idx(i1, j0)], f[d.Idx(i0, j1)], f[d.Idx(i1, j1)], Jg, d.levels,
                                scale);
            }
        QPainter p(&picture);
        p.setFont(z.font);
        p.drawImage(l.plot.topLeft(), map, QRect(pad, pad, l.plot.width(), l.plot.height()));
        // The step is a solid body: no flow is shown there; its top and its
        // upstream face are outlined.
        const int t = z.line;
        const int stepRight = l.plot.right() + 1;
        const int stepLeft = l.plot.left() + static_cast<int>(std::lround(sx * g.Mx));
        const int stepTop = l.plot.bottom() + 1 - static_cast<int>(std::lround(sy * g.My));
        if (g.My > 0 && stepLeft < stepRight) {
            const QRect step(QPoint(stepLeft, stepTop), QPoint(stepRight - 1, l.plot.bottom()));
            p.fillRect(step, QColor::fromRgb(kStepGrey));
            p.fillRect(QRect(step.left(), step.top(), step.width(), t), Qt::black);
            p.fillRect(QRect(step.left(), step.top(), t, step.height()), Qt::black);
        }
        // The frame just outside the channel.
        InnerFrame(p, l.plot.adjusted(-t, -t, t, t), t);
        p.setPen(Qt::black);

        // The axes: ticks in channel units below and left of the channel.
        const QFontMetrics fm = p.fontMetrics();
        const int xTicks = std::max(l.plot.width() / z.Of(70), 2),
                  yTicks = std::max(l.plot.height() / z.Of(35), 2);
        for (double x : AxisTicks(0, g.Lx, xTicks)) {
            const int c = MapColumn(l, x, g), y = l.plot.bottom() + 1;
            p.fillRect(QRect(c, y, t, z.tick), Qt::black);
            const QString s = G(x);
            p.drawText(c - fm.horizontalAdvance(s) / 2, y + z.tick + z.gap / 2 + fm.ascent(), s);
        }
        for (double y : AxisTicks(0, g.Ly, yTicks)) {
            const int row = MapRow(l, y, g), x = l.plot.left() - t;
            p.fillRect(QRect(x - z.tick, row, z.tick, t), Qt::black);
            const QString s = G(y);
            p.drawText(x - z.tick - z.gap - fm.horizontalAdvance(s), row + fm.ascent() / 2 - t, s);
        }
        p.drawText(l.plot.right() + 1 - fm.horizontalAdvance(QStringLiteral("x")),
                   l.plot.bottom() + 1 + z.tick + z.gap + fm.height() + fm.ascent(),
                   QStringLiteral("x"));
        p.drawText(l.plot.left() - z.tick - z.gap - fm.horizontalAdvance(QStringLiteral("y")),
                   l.plot.top() - z.gap - fm.descent() - fm.ascent() / 2, QStringLiteral("y"));
    }
    DrawFigureFrame(picture, l, Jg, d, scale, FigureTitle(text, d), pixelRatio);
}

void DrawSurfaceTicks(QImage& picture, QPoint offset, const SurfaceProjection& sp,
                      const DisplayData& d) {
    const DisplayGrid& g = d.grid;
    if (picture.isNull() || !HaveFonts() || !GridDrawable(g) || sp.W <= 0) return;
    QPainter p(&picture);
    p.setClipRect(QRect(offset, QSize(sp.W, sp.H)));
    p.translate(offset);
    p.setPen(Qt::black);
    const QFontMetrics fm = p.fontMetrics();
    // Node i sits at x = (i - 1.5) Lx / Nx, and the axis O -> O + Pa runs
    // over nodes 0 .. XMax - 1; the same for y along Pb.
    const QPointF O = sp.O, mid = QPointF(sp.O) + QPointF(sp.Pa + sp.Pb) / 2;
    const auto along = [&](QPoint axis, double at, double cells, int nodes) {
        return O + QPointF(axis) * ((at / cells + 1.5) / (nodes - 1));
    };
    const auto mark = [&](QPointF at, const QString& s, bool tick = true) {
        // Outward, away from the middle of the base.
        QPointF out = at - mid;
        const double len = std::hypot(out.x(), out.y());
        out = len > 0 ? out / len : QPointF(0, 1);
        if (tick) p.drawLine(at, at + out * kTick);
        const QPointF c = at + out * (kTick + kGap + fm.height() / 2.0);
        p.drawText(QPointF(c.x() - fm.horizontalAdvance(s) / 2.0, c.y() + fm.ascent() / 2.0 - 1),
                   s);
    };
    const double dx = g.Lx / g.Nx, dy = g.Ly / Ny(g);
    const double aLen = std::hypot(sp.Pa.x(), sp.Pa.y()), bLen = std::hypot(sp.Pb.x(), sp.Pb.y());
    for (double x : AxisTicks(0, g.Lx, std::clamp(int(aLen / 60), 2, 8)))
        mark(along(sp.Pa, x, dx, g.XMax), G(x));
    // The origin is labelled once, on the x axis.
    for (double y : AxisTicks(0, g.Ly, std::clamp(int(bLen / 40), 1, 6)))
        if (y > 0) mark(along(sp.Pb, y, dy, g.YMax), G(y));
    QFont bold = p.font();
    bold.setBold(true);
    p.setFont(bold);
    mark(along(sp.Pa, g.Lx * 1.08, dx, g.XMax), QStringLiteral("x"), false);
    mark(along(sp.Pb, g.Ly * 1.25, dy, g.YMax), QStringLiteral("y"), false);
}

bool LabelledMapPointAt(int W, int H, int Jg, const DisplayData& d, int px, int py, MapPoint& out,
                        double pixelRatio) {
    const FigureLayout l = LabelledMapLayout(W, H, Jg, d, pixelRatio);
    const DisplayGrid& g = d.grid;
    if (!(l.s > 0) || !l.plot.contains(px, py)) return false;
    const double x = (px + 0.5 - l.plot.left()) / l.plot.width() * g.Lx;
    const double y = (l.plot.bottom() + 0.5 - py) / l.plot.height() * g.Ly;
    // The cell that holds the point: its centre lies nearest.
    const int i = std::clamp(static_cast<int>(std::floor(x / (g.Lx / g.Nx))) + 2, 2, g.Nx + 1);
    const int j = std::clamp(static_cast<int>(std::floor(y / (g.Ly / Ny(g)))) + 2, 2, Ny(g) + 1);
    const ChannelGrid channel = ChannelGridOf(g);
    if (IsStepCell(channel, i, j)) return false;
    out.i = i, out.j = j;
    out.x = NodeX(channel, i);
    out.y = NodeY(channel, j);
    out.value = d.Value(Jg, i, j);
    return true;
}

QImage DrawLabelledFigure(const DisplayData& d, const ColorScale& scale, int Jg, ViewKind kind,
                          int W, int H, ViewSettings view, const FigureText& text) {
    if (W <= 0 || H <= 0 || Jg < 0 || Jg >= kQuantityCount) return {};
    QImage picture(W, H, QImage::Format_RGB32);
    picture.fill(kWindowBackground);
    if (kind == Isolines) {
        DrawLabelledMap(picture, W, H, Jg, d, scale, text);
        return picture;
    }
    const FigureLayout l = LabelledSurfaceLayout(W, H, Jg, d);
    if (l.plot.isEmpty()) return picture;
    view.fit = SurfaceFit::Shrink;
    view.drag = QPoint(0, 0);
    const int pw = l.plot.width(), ph = l.plot.height();
    // One surface, or the two pictures of a stereo pair side by side with
    // the splitter bar between them (the right one drawn first), each
    // fitted into its pane.
    struct Pane {
        int x, w, angle;
        QPoint centre;
    };
    std::vector<Pane> panes;
    if (kind == Surface) {
        panes.push_back({0, pw, 0, QPoint(pw / 2, ph / 2)});
    } else {
        const StereoLayout layout = LayoutStereo(pw, ph, view.stereoShift);
        const int leftW = std::max(0, std::min(layout.halfW, pw - kStereoBar));
        const int rightW = std::max(0, pw - leftW - kStereoBar);
        panes.push_back({leftW + kStereoBar, rightW, kRightPaneAngle, layout.rightCentre});
        panes.push_back({0, leftW, kLeftPaneAngle, layout.leftCentre});
        QPainter(&picture).fillRect(l.plot.left() + leftW, l.plot.top(), kStereoBar, ph,
                                    QColor(192, 192, 192));
    }
    auto nodes = std::make_unique<NodePlane>();
    for (const Pane& pane : panes) {
        if (pane.w <= 0) continue;
        QImage image(pane.w, ph, QImage::Format_RGB32);
        view.centre = pane.centre;
        const SurfaceProjection p =
            DrawSurface(image, pane.w, ph, Jg, kind, pane.angle, view, d, scale, *nodes);
        const QPoint at = l.plot.topLeft() + QPoint(pane.x, 0);
        QPainter(&picture).drawImage(at, image, QRect(0, 0, pane.w, ph));
        DrawSurfaceTicks(picture, at, p, d);
    }
    DrawFigureFrame(picture, l, Jg, d, scale, FigureTitle(text, d));
    return picture;
}

QSize LabelledMapPicture::Draw(QImage& picture, int W, int H, const DisplayData& data) {
    if (picture.isNull() || W <= 0 || H <= 0) return {};
    // Drawn in device pixels, the W x H logical ones times the picture's
    // ratio, with the layout's distances and its font at that ratio.
    const qreal ratio = picture.devicePixelRatio();
    if (ratio == 1.0) {
        DrawLabelledMap(picture, W, H, m_Jg, data, m_scale, m_text);
        return QSize(std::min(W, picture.width()), std::min(H, picture.height()));
    }
    picture.setDevicePixelRatio(1.0);
    const int w = std::min(picture.width(), raster::ClampTrunc(std::ceil(W * ratio)));
    const int h = std::min(picture.height(), raster::ClampTrunc(std::ceil(H * ratio)));
    DrawLabelledMap(picture, w, h, m_Jg, data, m_scale, m_text, ratio);
    picture.setDevicePixelRatio(ratio);
    return {W, H};
}

}  // namespace aerostep
