/*
 * Draws the toolbar icons, the application icon and the arrow cursors with QPainter code, so no
 * image files are loaded here. For an icon, a command id selects a drawing function, MakeIcon
 * wraps it in an icon engine, and Qt calls that engine back for whatever size it needs. The engine
 * maps the drawing's canvas units to pixels, so the drawing functions work in fixed coordinates.
 * Cursors take another path: one arrow polygon is turned to the wanted direction, painted into a
 * 32 x 32 image and paired with the matching hot spot.
 */
#include "resources/icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <cmath>
#include <functional>
#include <numbers>
#include <utility>

#include "resources/resource_ids.h"

namespace aerostep::res {
namespace {

// Every toolbar image is drawn in a 24 x 24 unit canvas and scaled to the
// requested pixel size.
constexpr double kCanvas = 24.0;

using Drawing = std::function<void(QPainter&)>;

// Holds the drawing as a function and replays it at each requested size, so lines stay sharp where
// a scaled bitmap would blur.
class PaintedIconEngine final : public QIconEngine {
  public:
    // The canvas is the side of the square the drawing's coordinates assume. It must be above
    // zero, as paint divides by it.
    PaintedIconEngine(Drawing draw, double canvas) : m_draw(std::move(draw)), m_canvas(canvas) {}

    // Fits the square canvas, centred, into rect. A 32 x 24 rect with canvas 24 gives side 24, a
    // shift of 4 to the right and scale 1. The drawings leave their pen, brush and transform
    // behind, so the save and restore around them protect the caller's painter.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setRenderHint(QPainter::TextAntialiasing, true);
        const double side = std::min(rect.width(), rect.height());
        // The shift comes before the scale so that it counts in the units of rect, not in canvas
        // units.
        painter->translate(rect.x() + (rect.width() - side) / 2.0,
                           rect.y() + (rect.height() - side) / 2.0);
        painter->scale(side / m_canvas, side / m_canvas);
        // Works for the whole drawing because none of the drawing functions sets an opacity of its
        // own.
        if (mode == QIcon::Disabled) painter->setOpacity(0.4);
        m_draw(*painter);
        painter->restore();
    }

    // Renders through paint, so a disabled icon is already faded when the loop below turns it
    // grey.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels; without this fill they would show through wherever
        // the drawing leaves gaps.
        image.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the pixels are read and changed directly.
            QPainter p(&image);
            paint(&p, QRect(QPoint(0, 0), size), mode, state);
        }
        if (mode == QIcon::Disabled) {
            // Grey out: keep the alpha, replace the colour by its luminance.
            for (int y = 0; y < image.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    // The colours are premultiplied, so none exceeds the alpha. qGray is a
                    // weighted mean, (11 r + 16 g + 5 b) / 32, and keeps it that way: faded green
                    // of about (18, 64, 20) with alpha 102 becomes 41.
                    const int g = qGray(line[x]);
                    line[x] = qRgba(g, g, g, qAlpha(line[x]));
                }
            }
        }
        return QPixmap::fromImage(image);
    }

    QIconEngine* clone() const override { return new PaintedIconEngine(m_draw, m_canvas); }
    // Names the kind of engine, not the picture: it is the same for every drawing.
    QString key() const override { return QStringLiteral("AerostepPainted"); }

  private:
    Drawing m_draw;
    double m_canvas;
};

// The QIcon takes ownership of the engine, so nobody else deletes it.
QIcon MakeIcon(Drawing draw, double canvas = kCanvas) {
    return QIcon(new PaintedIconEngine(std::move(draw), canvas));
}

const QColor kGreen(0x2e, 0xa0, 0x32);
const QColor kDarkGreen(0x14, 0x55, 0x18);
const QColor kYellow(0xf5, 0xd0, 0x1e);
const QColor kDarkYellow(0x7a, 0x5e, 0x00);
const QColor kBlue(0x1e, 0x5a, 0xd2);
const QColor kInk(0x10, 0x18, 0x40);

// Round joins keep the sharp corners of triangles from growing spikes. The width is in canvas
// units and scales with the icon.
QPen Outline(const QColor& c, double w = 1.0) {
    QPen pen(c, w);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// Closes the outline itself, so the first point need not be repeated. The pen and brush stay set
// afterwards.
void Polygon(QPainter& p, std::initializer_list<QPointF> pts, const QColor& fill,
             const QColor& line, double w = 1.0) {
    p.setPen(Outline(line, w));
    p.setBrush(fill);
    p.drawPolygon(QPolygonF(QList<QPointF>(pts)));
}

// Text as a filled outline, its bounding box centred on `centre` with the given
// pixel height of the capital letters.
void Glyphs(QPainter& p, const QString& text, QPointF centre, double capHeight, bool italic,
            bool bold, const QColor& fill, const QColor& line = Qt::transparent,
            double lineWidth = 0.0) {
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setStyleHint(QFont::Serif);
    font.setItalic(italic);
    font.setBold(bold);
    // An arbitrary large size for a precise outline; the factor k below brings it to the wanted
    // height.
    font.setPixelSize(100);
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF box = path.boundingRect();
    // The height measured is that of this very text, so a lowercase "u" is enlarged to capHeight
    // just as an "R" is. The text must have a visible outline, or this divides by zero.
    const double k = capHeight / box.height();
    QTransform t;
    // The steps act on the path in reverse order: the box centre goes to the origin, the path is
    // scaled, then it moves to `centre`.
    t.translate(centre.x(), centre.y());
    t.scale(k, k);
    t.translate(-box.center().x(), -box.center().y());
    // The pen is scaled along with the path, so its width is divided by k first: with k = 0.2, a
    // width of 1 is set as 5 and comes out as 1 canvas unit.
    p.setPen(lineWidth > 0 ? QPen(line, lineWidth / k) : Qt::NoPen);
    p.setBrush(fill);
    p.save();
    // Passing true adds t to the current transform; replacing it would lose the scaling from
    // canvas to pixels.
    p.setTransform(t, true);
    p.drawPath(path);
    p.restore();
}

// Arrowhead at `tip` pointing along the unit vector (dx, dy).
void ArrowHead(QPainter& p, QPointF tip, double dx, double dy, double len, double half,
               const QColor& c) {
    // The base lies `len` behind the tip and reaches `half` to either side of the axis. Both hold
    // only if (dx, dy) has length 1.
    const QPointF base = tip - QPointF(dx, dy) * len;
    const QPointF n(-dy, dx);
    Polygon(p, {tip, base + n * half, base - n * half}, c, c, 0.5);
}

// An elliptical arc with an arrowhead at its end.
void ArcArrow(QPainter& p, const QRectF& ellipse, double startDeg, double spanDeg, const QColor& c,
              double width = 2.0) {
    // Angles follow Qt: degrees from three o'clock, positive counterclockwise on the screen, so a
    // negative span runs clockwise.
    QPainterPath path;
    path.arcMoveTo(ellipse, startDeg);
    path.arcTo(ellipse, startDeg, spanDeg);
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    // The path angle is measured with y upwards while the painter's y points down, hence the
    // negated sine: 90 degrees gives (0, -1), which is up.
    const double a = path.angleAtPercent(1.0) * std::numbers::pi / 180.0;
    const double dx = std::cos(a), dy = -std::sin(a);
    // The tip goes 2 units past the end of the arc and the base 2.5 before it, so the head covers
    // the blunt end of the line.
    ArrowHead(p, path.currentPosition() + QPointF(dx, dy) * 2.0, dx, dy, 4.5, 3.0, c);
}

// A straight arrow from `from` to `to` with its head at `to`.
void LineArrow(QPainter& p, QPointF from, QPointF to, const QColor& c, double width = 1.6) {
    // The two points must differ, since the direction is found by dividing by their distance.
    const QPointF d = to - from;
    const double len = std::hypot(d.x(), d.y());
    const double dx = d.x() / len, dy = d.y() / len;
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::FlatCap));
    // The shaft stops 3 short of the tip and the head is 4 long, so they overlap by 1 and the
    // shaft never blunts the tip. From (3.5, 9) to (10, 9), the shaft ends at x = 7 and the head
    // starts at x = 6.
    p.drawLine(from, to - QPointF(dx, dy) * 3.0);
    ArrowHead(p, to, dx, dy, 4.0, 2.6, c);
}

void DrawStart(QPainter& p) {
    Polygon(p, {{6, 3.5}, {20, 12}, {6, 20.5}}, kGreen, kDarkGreen);
}

void DrawPause(QPainter& p) {
    p.setPen(Outline(kDarkYellow));
    p.setBrush(kYellow);
    p.drawRect(QRectF(5.5, 4, 4.5, 16));
    p.drawRect(QRectF(14, 4, 4.5, 16));
}

// A zero followed by two triangles pointing left, like a rewind sign.
void DrawReset(QPainter& p) {
    Glyphs(p, QStringLiteral("0"), {5.5, 12}, 13, false, true, kInk);
    Polygon(p, {{16.5, 5.5}, {10.5, 12}, {16.5, 18.5}}, kGreen, kDarkGreen);
    Polygon(p, {{23, 5.5}, {17, 12}, {23, 18.5}}, kGreen, kDarkGreen);
}

void DrawRefresh(QPainter& p) {
    // Sheet with a folded corner.
    Polygon(p, {{4, 1.5}, {15, 1.5}, {20, 6.5}, {20, 22.5}, {4, 22.5}}, Qt::white,
            QColor(0x50, 0x50, 0x50));
    // Drawn after the sheet, this triangle fills the corner that its outline cuts off.
    Polygon(p, {{15, 1.5}, {15, 6.5}, {20, 6.5}}, QColor(0xdd, 0xdd, 0xdd),
            QColor(0x50, 0x50, 0x50));
    // Two circular arrows chasing each other.
    const QRectF circle(6.5, 8, 11, 11);
    // The arcs run from 100 to 250 and from 280 to 430 (that is 70) degrees, which leaves two gaps
    // of 30 degrees for the arrowheads.
    ArcArrow(p, circle, 100, 150, kGreen, 2.0);
    ArcArrow(p, circle, 280, 150, kGreen, 2.0);
}

void DrawParameters(QPainter& p) {
    // Screwdriver from the lower right to the upper left.
    p.save();
    p.translate(12, 12);
    // Each tool is laid out along the x axis around the origin, then turned about the canvas
    // centre. A negative angle turns counterclockwise on the screen, so the shaft end at (-10.5,
    // 0) lands near (4.6, 19.4).
    p.rotate(-45);
    p.setPen(Outline(QColor(0x40, 0x40, 0x40), 0.8));
    p.setBrush(QColor(0xb0, 0xb8, 0xc0));
    p.drawRect(QRectF(-10.5, -1, 11, 2));  // shaft
    p.drawRect(QRectF(-11.5, -0.6, 1.2, 1.2));
    p.setBrush(QColor(0xd8, 0x30, 0x20));
    p.drawRoundedRect(QRectF(0.5, -2.2, 10, 4.4), 1.5, 1.5);  // handle
    p.restore();
    // Hammer from the lower left to the upper right.
    p.save();
    p.translate(12, 12);
    p.rotate(45);
    p.setPen(Outline(QColor(0x50, 0x30, 0x10), 0.8));
    p.setBrush(QColor(0xc0, 0x84, 0x40));
    p.drawRoundedRect(QRectF(-2, -1.1, 13, 2.2), 1, 1);  // handle
    p.setPen(Outline(QColor(0x30, 0x30, 0x30), 0.8));
    p.setBrush(QColor(0x70, 0x78, 0x80));
    // Drawn after the handle to cover its end: the handle starts at x = -2, the head reaches to
    // -1.5.
    p.drawRect(QRectF(-5, -4.5, 3.5, 9));  // head
    p.restore();
}

void DrawViewText(QPainter& p, const QString& text) {
    Glyphs(p, text, {12, 12}, 11, false, true, kInk);
}

void DrawEyes(QPainter& p) {
    for (double cx : {6.5, 17.5}) {
        QPainterPath eye;
        eye.moveTo(cx - 5.5, 12);
        // A quadratic curve gets halfway to its control point, so the lids peak at y = 8.25 and
        // 15.75, leaving room for the iris of radius 2.8.
        eye.quadTo(cx, 4.5, cx + 5.5, 12);
        eye.quadTo(cx, 19.5, cx - 5.5, 12);
        p.setPen(Outline(kInk, 1.0));
        p.setBrush(Qt::white);
        p.drawPath(eye);
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawEllipse(QPointF(cx, 12), 2.8, 2.8);
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(cx, 12), 1.3, 1.3);
    }
}

void DrawRainbowBall(QPainter& p) {
    const QRectF ball(2.5, 2.5, 19, 19);
    QPainterPath clip;
    clip.addEllipse(ball);
    const QColor stripes[] = {{0xe0, 0x20, 0x20}, {0xf0, 0x80, 0x10}, {0xf0, 0xe0, 0x20},
                              {0x30, 0xb0, 0x30}, {0x20, 0xb0, 0xd0}, {0x20, 0x40, 0xd0},
                              {0x80, 0x30, 0xb0}};
    p.save();
    p.setClipPath(clip);
    p.setPen(Qt::NoPen);
    const double h = ball.height() / 7.0;
    for (int k = 0; k < 7; ++k) {
        p.setBrush(stripes[k]);
        // The extra 0.05 makes neighbouring stripes overlap, so that no thin seam shows between
        // their antialiased edges.
        p.drawRect(QRectF(ball.left(), ball.top() + k * h, ball.width(), h + 0.05));
    }
    // A highlight up and to the left of the ball's centre, fading from half-transparent white to
    // nothing over 10 units.
    QRadialGradient shine(QPointF(9, 8), 10);
    shine.setColorAt(0, QColor(255, 255, 255, 150));
    shine.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(shine);
    p.drawEllipse(ball);
    // Drops the clip before the rim is drawn; otherwise the outer half of the outline would be cut
    // away.
    p.restore();
    p.setPen(Outline(QColor(0x30, 0x30, 0x30), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ball);
}

void DrawLetter(QPainter& p, const QString& letter) {
    Glyphs(p, letter, {12, 12}, 15, true, false, kInk);
}

void DrawModulus(QPainter& p) {
    p.setPen(QPen(kInk, 1.6, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(5, 3.5), QPointF(5, 20.5));
    p.drawLine(QPointF(19, 3.5), QPointF(19, 20.5));
    Glyphs(p, QStringLiteral("u"), {12, 13}, 9.5, true, false, kInk);
}

void DrawComponent(QPainter& p, const QString& index) {
    Glyphs(p, QStringLiteral("u"), {9, 10}, 11, true, false, kInk);
    Glyphs(p, index, {17.5, 17.5}, 7, true, false, kInk);
}

void DrawZoomIn(QPainter& p) {
    p.setPen(Outline(kInk, 1.2));
    p.setBrush(QColor(0xe8, 0xf0, 0xff));
    p.drawRect(QRectF(8, 8, 8, 8));
    LineArrow(p, {7, 7}, {1.5, 1.5}, kBlue);
    LineArrow(p, {17, 7}, {22.5, 1.5}, kBlue);
    LineArrow(p, {7, 17}, {1.5, 22.5}, kBlue);
    LineArrow(p, {17, 17}, {22.5, 22.5}, kBlue);
}

// The reverse of DrawZoomIn: the arrow tips sit exactly on the corners of the box and point
// inwards.
void DrawZoomOut(QPainter& p) {
    p.setPen(Outline(kInk, 1.2));
    p.setBrush(QColor(0xe8, 0xf0, 0xff));
    p.drawRect(QRectF(6.5, 6.5, 11, 11));
    LineArrow(p, {1, 1}, {6.5, 6.5}, kBlue);
    LineArrow(p, {23, 1}, {17.5, 6.5}, kBlue);
    LineArrow(p, {1, 23}, {6.5, 17.5}, kBlue);
    LineArrow(p, {23, 23}, {17.5, 17.5}, kBlue);
}

void DashedAxis(QPainter& p, QPointF a, QPointF b) {
    QPen pen(QColor(0x50, 0x50, 0x50), 1.2, Qt::DashLine, Qt::FlatCap);
    // Dash lengths count in pen widths: 2.4 units drawn and 1.8 left open at width 1.2.
    pen.setDashPattern({2.0, 1.5});
    p.setPen(pen);
    p.drawLine(a, b);
}

// An arrow running round a vertical axis; `left` sends its front part leftwards.
void DrawRotate(QPainter& p, bool left) {
    DashedAxis(p, {12, 1}, {12, 23});
    // A flat ellipse, as a level circle looks from slightly above. The leftward arc starts at 60
    // degrees, passes the bottom and ends at -175, just below the left end; the other one is its
    // mirror image.
    const QRectF ring(2, 8, 20, 8);
    // The front half of the ring (the lower half of the ellipse) carries the head.
    if (left)
        ArcArrow(p, ring, 60, -235, kBlue);
    else
        ArcArrow(p, ring, 120, 235, kBlue);
}

// An arrow running round a horizontal axis; `forward` sends its front part down.
void DrawTilt(QPainter& p, bool forward) {
    DashedAxis(p, {1, 12}, {23, 12});
    const QRectF ring(8, 2, 8, 20);
    // Going forward, the arc runs from 150 degrees down the left side, through the bottom and up
    // to 25 on the right. The other arc is the same one flipped top to bottom.
    if (forward)
        ArcArrow(p, ring, 150, 235, kBlue);
    else
        ArcArrow(p, ring, 210, -235, kBlue);
}

void DrawQuestion(QPainter& p) {
    Glyphs(p, QStringLiteral("?"), {12, 12}, 19, false, true, kYellow, kDarkYellow, 1.0);
}

// The application icon: the channel with the step and the bow shock before it.
void DrawApp(QPainter& p) {
    // Unlike the toolbar drawings, this one uses coordinates of a 32 unit canvas, which AppIcon
    // passes along.
    p.setPen(Outline(QColor(0x20, 0x30, 0x60), 1.0));
    QLinearGradient flow(0, 0, 32, 0);
    flow.setColorAt(0, QColor(0x30, 0x60, 0xe0));
    flow.setColorAt(1, QColor(0x40, 0xc0, 0xe0));
    p.setBrush(flow);
    p.drawRoundedRect(QRectF(1.5, 4.5, 29, 23), 2, 2);
    // The step on the floor.
    p.setBrush(QColor(0x80, 0x80, 0x88));
    // Ends at x = 30.5 and y = 27.5, flush with the channel's right wall and floor.
    p.drawRect(QRectF(13, 20, 17.5, 7.5));
    // The bow shock before it.
    QPainterPath shock;
    // Starts on the floor 4 units ahead of the step and ends on the top wall. Halfway it is near
    // (12.6, 16), clear of the step's corner at (13, 20).
    shock.moveTo(9, 27.5);
    shock.cubicTo(9.5, 19, 13, 13, 24, 4.5);
    p.setPen(QPen(QColor(0xf0, 0x30, 0x20), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shock);
    // Inflow arrows.
    for (double y : {9.0, 15.0}) LineArrow(p, {3.5, y}, {10, y}, Qt::white, 1.4);
}

}  // namespace

// Builds a new icon on each call. An id without a drawing gives a null icon, which callers can
// test with isNull.
QIcon CommandIcon(int id) {
    switch (id) {
        case ID_START:
            return MakeIcon(DrawStart);
        case ID_PAUSE:
            return MakeIcon(DrawPause);
        case ID_RESET:
            return MakeIcon(DrawReset);
        case ID_REFRESH:
            return MakeIcon(DrawRefresh);
        case ID_PARAMETERS:
            return MakeIcon(DrawParameters);
        case ID_ISOLINES:
            return MakeIcon([](QPainter& p) { DrawViewText(p, "2D"); });
        case ID_SURFACE:
            return MakeIcon([](QPainter& p) { DrawViewText(p, "3D"); });
        case ID_STEREOGRAM:
            return MakeIcon(DrawEyes);
        case ID_COLOR:
            return MakeIcon(DrawRainbowBall);
        case ID_QUANTITY_R:
            return MakeIcon([](QPainter& p) { DrawLetter(p, "R"); });
        case ID_QUANTITY_P:
            return MakeIcon([](QPainter& p) { DrawLetter(p, "P"); });
        case ID_QUANTITY_E:
            return MakeIcon([](QPainter& p) { DrawLetter(p, "E"); });
        case ID_QUANTITY_M:
            return MakeIcon([](QPainter& p) { DrawLetter(p, "M"); });
        case ID_QUANTITY_H:
            return MakeIcon([](QPainter& p) { DrawLetter(p, "H"); });
        case ID_QUANTITY_S:
            return MakeIcon([](QPainter& p) { DrawLetter(p, "S"); });
        case ID_QUANTITY_U:
            return MakeIcon(DrawModulus);
        case ID_QUANTITY_UX:
            return MakeIcon([](QPainter& p) { DrawComponent(p, "x"); });
        case ID_QUANTITY_UY:
            return MakeIcon([](QPainter& p) { DrawComponent(p, "y"); });
        case ID_ZOOM_IN:
            return MakeIcon(DrawZoomIn);
        case ID_ZOOM_OUT:
            return MakeIcon(DrawZoomOut);
        case ID_ROTATE_LEFT:
            return MakeIcon([](QPainter& p) { DrawRotate(p, true); });
        case ID_ROTATE_RIGHT:
            return MakeIcon([](QPainter& p) { DrawRotate(p, false); });
        case ID_TILT_FORWARD:
            return MakeIcon([](QPainter& p) { DrawTilt(p, true); });
        case ID_TILT_BACK:
            return MakeIcon([](QPainter& p) { DrawTilt(p, false); });
        case ID_APP_ABOUT:
            return MakeIcon(DrawQuestion);
        default:
            return {};
    }
}

QIcon AppIcon() {
    return MakeIcon(DrawApp, 32.0);
}

namespace {

// The arrow pointing up with its tip at (15, 7): head 16 wide and 10 high,
// shaft 6 wide reaching down to y = 27. The other three are this one mirrored
// or transposed, which puts their tips on the listed hot spots.
const QPoint kUpArrow[] = {{15, 7}, {23, 17}, {18, 17}, {18, 27}, {12, 27}, {12, 17}, {7, 17}};

// Applied to the tip (15, 7), this gives (15, 25) for down, (9, 15) for left and (23, 15) for
// right. The offsets keep the whole arrow inside 32 x 32: the left one spans x = 9 to 29.
QPoint Orient(QPoint q, int cursorId) {
    switch (cursorId) {
        case IDC_ARROW_DOWN:
            return {q.x(), 32 - q.y()};
        case IDC_ARROW_LEFT:
            return {q.y() + 2, q.x()};
        case IDC_ARROW_RIGHT:
            return {30 - q.y(), q.x()};
        default:
            return q;
    }
}

}  // namespace

// These points repeat what Orient makes of the arrow's tip, so a change to kUpArrow or Orient must
// be carried over here. Other ids give (0, 0).
QPoint CursorHotSpot(int cursorId) {
    switch (cursorId) {
        case IDC_ARROW_DOWN:
            return {15, 25};
        case IDC_ARROW_LEFT:
            return {9, 15};
        case IDC_ARROW_RIGHT:
            return {23, 15};
        case IDC_ARROW_UP:
            return {15, 7};
        default:
            return {};
    }
}

QImage CursorImage(int cursorId) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // The range test relies on the left and right ids being numbered between down and up. An id
    // outside it gives a fully transparent image.
    if (cursorId < IDC_ARROW_DOWN || cursorId > IDC_ARROW_UP) return image;
    QPolygon shape;
    for (QPoint q : kUpArrow) shape << Orient(q, cursorId);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Width 0 is Qt's cosmetic pen, one pixel wide. With antialiasing off, the black edge stays
    // crisp around the white fill, and the arrow shows on light and dark pictures alike.
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::white);
    p.drawPolygon(shape);
    return image;
}

// An id that is not one of the arrows' yields an invisible cursor, not the default one.
QCursor RegionCursor(int cursorId) {
    const QPoint hot = CursorHotSpot(cursorId);
    return QCursor(QPixmap::fromImage(CursorImage(cursorId)), hot.x(), hot.y());
}

}  // namespace aerostep::res
