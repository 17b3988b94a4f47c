#include "ui/picture_box.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <cmath>

#include "display/raster.h"
#include "resources/icons.h"
#include "resources/resource_ids.h"
#include "ui/main_frame.h"
#include "ui/view_math.h"

namespace aerostep {

PictureBox::PictureBox(CMainFrame* frame, QWidget* parent)
    : QWidget(parent),
      m_frame(frame),
      m_slot(std::make_shared<PictureSlot>()),
      m_colorMap(frame->m_newColorMap) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(0, 0);
    m_slot->repaint = [this] { RequestRepaint(); };
}

PictureBox::~PictureBox() {
    // A drawing still in flight hands its picture to the slot, not to this widget.
    auto lock = m_frame->Disp().Hold();
    // The callback captures this, and the slot may outlive the box, so it must be emptied before
    // the widget goes.
    m_slot->repaint = nullptr;
}

void PictureBox::InitPicBox(const QString& failure) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() * screen->devicePixelRatio() : QSize(1600, 1200);
    QImage picture(size, QImage::Format_RGB32);
    if (picture.isNull()) {
        m_frame->ShowMessage(failure.toStdString());
        return;
    }
    picture.fill(kWindowBackground);
    auto lock = m_frame->Disp().Hold();
    m_slot->front = std::move(picture);
    m_hasPicture = true;
}

QImage PictureBox::Picture() const {
    // A deep copy: a shallow one let go outside the lock would leave a
    // drawing no order before it reuses the image (see paintEvent).
    auto lock = m_frame->Disp().Hold();
    return m_slot->front.copy();
}

PictureRequest PictureBox::Request(ViewKind kind, int Jg) const {
    PictureRequest r;
    r.slot = m_slot;
    r.kind = kind;
    r.Jg = Jg;
    r.W = m_cx;
    r.H = m_cy;
    r.colorMap = m_colorMap;
    return r;
}

PictureRequest PictureBox::DeviceRequest(ViewKind kind, int Jg) const {
    PictureRequest r = Request(kind, Jg);
    r.W = raster::Scaled(m_cx, m_ratio);
    r.H = raster::Scaled(m_cy, m_ratio);
    r.pixelRatio = m_ratio;
    return r;
}

void PictureBox::SetColorMap(ColorMapId map) {
    auto lock = m_frame->Disp().Hold();
    m_colorMap = map;
}

std::shared_ptr<const DisplayData> PictureBox::ShownData(int& W, int& H, double* ratio) const {
    auto lock = m_frame->Disp().Hold();
    W = m_slot->W;
    H = m_slot->H;
    if (ratio) *ratio = m_slot->ratio;
    return m_slot->data;
}

void PictureBox::RequestRepaint() {
    if (QThread::currentThread() == thread())
        update();
    else
        // By name (see CMainFrame::UpdateCaption).
        QMetaObject::invokeMethod(this, "update", Qt::QueuedConnection);
}

void PictureBox::paintEvent(QPaintEvent* e) {
    // A shallow copy taken under the lock; painted without it.
    QImage picture;
    int W = 0, H = 0;
    double ratio = 1.0;
    {
        auto lock = m_frame->Disp().Hold();
        picture = m_slot->front;
        W = std::min(m_slot->W, picture.width());
        H = std::min(m_slot->H, picture.height());
        ratio = m_slot->ratio;
    }
    QPainter p(this);
    const QRect dirty = e->rect();
    if (picture.isNull()) {
        W = H = 0;
    } else if (ratio == 1.0) {
        const QRect copy = dirty.intersected(QRect(0, 0, W, H));
        if (!copy.isEmpty()) p.drawImage(copy.topLeft(), picture, copy);
    } else {
        // Device pixels onto device pixels: the picture covers W / ratio x
        // H / ratio of the client.
        const QRectF area(0, 0, W / ratio, H / ratio);
        p.drawImage(area, picture, QRectF(0, 0, W, H));
        W = static_cast<int>(std::ceil(area.width()));
        H = static_cast<int>(std::ceil(area.height()));
    }
    // Whatever lies beyond the last drawing shows the window background.
    const QRegion rest = QRegion(dirty).subtracted(QRegion(0, 0, W, H));
    for (const QRect& r : rest) p.fillRect(r, QColor::fromRgb(kWindowBackground));
    // The copy is let go under the lock too: a drawing reuses an image once
    // no copy shares it (QImage::isDetached, a relaxed read), and the lock
    // orders this painting's reads before that drawing's writes.
    p.end();
    auto lock = m_frame->Disp().Hold();
    picture = QImage();
}

void PictureBox::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Resized(e->size().width(), e->size().height());
}

bool PictureBox::event(QEvent* e) {
    const bool handled = QWidget::event(e);
    // Moved to a screen of another pixel ratio: drawn anew at that one.
    if (e->type() == QEvent::ScreenChangeInternal && devicePixelRatioF() != m_ratio)
        Resized(width(), height());
    return handled;
}

void PictureBox::Resized(int cx, int cy) {
    {
        auto lock = m_frame->Disp().Hold();
        m_cx = cx;
        m_cy = cy;
        m_ratio = devicePixelRatioF();
    }
    ClientResized(cx, cy);
}

int SurfacePictureBox::MouseRegion(int x, int y) {
    const QPoint c = RegionCentre();
    const int region = MouseRegionOf(x, y, c.x(), c.y());
    m_frame->m_repeatDir = region;
    return region;
}

void SurfacePictureBox::ShowRegionCursor(int x, int y) {
    // Regions count from 1, so entry 0 only pads the table; region 2 picks the left arrow.
    static const int kCursors[] = {0, res::IDC_ARROW_UP, res::IDC_ARROW_LEFT, res::IDC_ARROW_RIGHT,
                                   res::IDC_ARROW_DOWN};
    const int region = MouseRegion(x, y);
    setCursor(res::RegionCursor(kCursors[region]));
}

void SurfacePictureBox::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    // The buttons are compared for equality, so a second button held down ends the dragging
    // branch.
    const bool leftOnly = e->buttons() == Qt::LeftButton &&
                          !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
    if (leftOnly) {
        setCursor(Qt::SizeAllCursor);
        const QPoint d = pos - m_last;
        // Each move passes on only the step since the last one: a press at (100, 50) followed by
        // moves to (103, 50) and (107, 52) gives DragBy(3, 0), then DragBy(4, 2).
        m_last = pos;
        DragBy(d.x(), d.y());
    } else {
        ShowRegionCursor(pos.x(), pos.y());
    }
}

void SurfacePictureBox::mousePressEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    if (e->button() == Qt::LeftButton) {
        m_last = pos;
        if (LeftPress()) setCursor(Qt::SizeAllCursor);
    } else if (e->button() == Qt::RightButton) {
        // The direction is stored before the repeat starts; later moves with the right button down
        // update it through ShowRegionCursor.
        MouseRegion(pos.x(), pos.y());
        m_frame->AutoRepeat(true);
    }
    // Handled here: a press in the client area never reaches the window frame.
    e->accept();
}

void SurfacePictureBox::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    if (e->button() == Qt::LeftButton)
        ShowRegionCursor(pos.x(), pos.y());
    else if (e->button() == Qt::RightButton)
        m_frame->AutoRepeat(false);
    e->accept();
}

SurfacePictureBox::SurfacePictureBox(CMainFrame* frame, QWidget* parent)
    : PictureBox(frame, parent) {
    setMouseTracking(true);
}

}  // namespace aerostep
