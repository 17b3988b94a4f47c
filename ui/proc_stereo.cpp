/*
 * Runs the stereogram window: two surface pictures of one quantity, turned by their own angle
 * signs, side by side above a scroll bar that sets their separation. A size change of the split
 * area goes through OnSize, which places the picture centres, rescales the drag offset and sizes
 * the panes, and a resized pane then draws itself. Dragging in either pane changes one offset that
 * both share. Centres, offset and shift change under the display lock, which is released before a
 * redraw because Redraw must be called without it.
 */
#include "ui/proc_stereo.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include "display/raster.h"
#include "display/stereo.h"
#include "display/surface.h"
#include "ui/main_frame.h"
#include "ui/view_math.h"

namespace aerostep {

// The area of the pair: the left pane, a bar kStereoBar pixels wide that the
// user may drag, and the right pane, which takes what remains.
class ProcStereo::Split final : public QWidget {
  public:
    explicit Split(ProcStereo* owner) : QWidget(owner), m_owner(owner) {
        // Without tracking, move events come only while a button is down, and the cursor could not
        // change when the pointer merely passes over the bar.
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // Gives the left pane `leftWidth` pixels (0 .. cx - bar).
    void PlacePanes(int leftWidth) {
        const int cx = width(), cy = height();
        // The inner max keeps the upper bound at 0 when the area is narrower than the bar, since
        // std::clamp needs its low bound not above its high one. Only pane widths change here; the
        // picture centres stay where OnSize or the scroll bar put them.
        m_leftWidth = std::clamp(leftWidth, 0, std::max(0, cx - kStereoBar));
        m_owner->m_left->setGeometry(0, 0, m_leftWidth, cy);
        m_owner->m_right->setGeometry(m_leftWidth + kStereoBar, 0,
                                      std::max(0, cx - m_leftWidth - kStereoBar), cy);
    }

  protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        m_owner->OnSize(e->size().width(), e->size().height());
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect bar(m_leftWidth, 0, kStereoBar, height());
        p.fillRect(bar, palette().button());
        p.setPen(palette().mid().color());
        p.drawLine(bar.topLeft(), bar.bottomLeft());
        p.drawLine(bar.topRight(), bar.bottomRight());
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && OnBar(e->position().x())) {
            // Keeps the distance from the bar's left edge to the pointer, so the bar does not
            // jump. Pressed at 303 with the bar at 300, the grab is 3, and a move to 350 puts the
            // bar at 347.
            m_grab = int(e->position().x()) - m_leftWidth;
            m_dragging = true;
        }
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        const int x = int(e->position().x());
        setCursor(m_dragging || OnBar(x) ? Qt::SplitHCursor : Qt::ArrowCursor);
        if (m_dragging) PlacePanes(x - m_grab);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) m_dragging = false;
    }

  private:
    bool OnBar(double x) const { return x >= m_leftWidth && x < m_leftWidth + kStereoBar; }

    ProcStereo* m_owner;
    int m_leftWidth = 0;
    int m_grab = 0;
    bool m_dragging = false;
};

PaneStereo::PaneStereo(ProcStereo* window, int angleSign, QWidget* parent)
    : SurfacePictureBox(window->m_frame, parent), m_window(window), m_angleSign(angleSign) {}

// A pane without a picture adds no request and leaves the window's current pane centre as it was.
void PaneStereo::RequestPicture(std::vector<PictureRequest>& out) {
    if (!HasPicture()) return;
    m_window->m_paneCentre = m_centre;
    PictureRequest r = DeviceRequest(Stereogram, m_window->Jg());
    r.angleOffset = m_angleSign;
    r.view = m_frame->View().Load();
    // Centre and drag are kept in the window's own pixels, so both are scaled by the request's
    // pixel ratio before drawing.
    r.view.centre = raster::Scaled(m_centre, r.pixelRatio);
    r.view.drag = raster::Scaled(m_window->Drag(), r.pixelRatio);
    out.push_back(std::move(r));
}

void PaneStereo::Redraw() {
    m_frame->Disp().RedrawNow([this](Display::Requests& out) { RequestPicture(out); });
}

void PaneStereo::ClientResized(int, int) {
    if (m_window->isMinimized()) return;
    Redraw();
}

// Both panes answer with the window's one region centre, not with their own picture centre.
QPoint PaneStereo::RegionCentre() const {
    return m_window->RegionCentre();
}

void PaneStereo::DragBy(int dx, int dy) {
    {
        auto lock = m_frame->Disp().Hold();
        m_window->m_dragX = AddDrag(m_window->m_dragX, dx);
        m_window->m_dragY = AddDrag(m_window->m_dragY, dy);
    }
    m_window->Redraw();  // both pictures move together
}

QWidget* ProcStereo::CreateClient() {
    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The split and both panes must exist before the layout gives the split a size, because its
    // resize event leads to OnSize, which uses the pane pointers unchecked.
    m_split = new Split(this);
    m_left = new PaneStereo(this, kLeftPaneAngle, m_split);
    m_right = new PaneStereo(this, kRightPaneAngle, m_split);
    m_scroll = new QScrollBar(Qt::Horizontal, client);
    // The range comes before the value, as Qt would otherwise cut the stored shift to the slider's
    // default range.
    m_scroll->setRange(kStereoShiftMin, kStereoShiftMax);
    m_scroll->setSingleStep(1);
    m_scroll->setPageStep(10);
    m_scroll->setValue(m_frame->View().m_stereoShift);
    connect(m_scroll, &QAbstractSlider::actionTriggered, this, &ProcStereo::OnScrollAction);
    layout->addWidget(m_split, 1);
    layout->addWidget(m_scroll);
    const QString failure =
        QStringLiteral("PaneStereo::InitPicBoxStereo:\n!bitmap.CreateBitmapIndirect(&bm)");
    m_left->InitPicBox(failure);
    m_right->InitPicBox(failure);
    return client;
}

void ProcStereo::OnSize(int cx, int cy) {
    // A minimised window leaves the previous extents untouched, so restoring it rescales the drag
    // from the last real size.
    if (!UpdateChildShow()) return;
    const StereoLayout layout = LayoutStereo(cx, cy, m_frame->View().m_stereoShift);
    {
        auto lock = m_frame->Disp().Hold();
        m_qx = layout.qx;
        m_qy = layout.qy;
        m_left->SetCentre(layout.leftCentre);
        m_right->SetCentre(layout.rightCentre);
        // The first size has no earlier extent to scale from. Later the offset follows the area: a
        // drag of 30 at width 600 becomes 45 at width 900.
        if (!m_firstSize) {
            m_dragX = RescaleDrag(m_dragX, cx, m_prevCx);
            m_dragY = RescaleDrag(m_dragY, cy, m_prevCy);
        }
    }
    // The extents are stored for the next rescaling, and the panes are placed only after the lock
    // is released, since their resize can lead straight to a redraw. Placing them also returns a
    // bar moved by the user to the layout's position.
    m_firstSize = false;
    m_prevCx = cx;
    m_prevCy = cy;
    // The panes redraw themselves on their own size change.
    m_split->PlacePanes(layout.halfW);
}

void ProcStereo::OnScrollAction(int action) {
    // Moving the box below triggers a move action of its own: not a request.
    if (m_scrolling) return;
    StereoScrollCode code;
    int messagePos = 0;
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            code = StereoScrollCode::LineLeft;
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            code = StereoScrollCode::LineRight;
            break;
        case QAbstractSlider::SliderPageStepSub:
            code = StereoScrollCode::PageLeft;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            code = StereoScrollCode::PageRight;
            break;
        // The edge commands carry no position.
        case QAbstractSlider::SliderToMinimum:
        case QAbstractSlider::SliderToMaximum:
            code = StereoScrollCode::Position;
            break;
        case QAbstractSlider::SliderMove:
            code = StereoScrollCode::Position;
            messagePos = m_scroll->sliderPosition();
            break;
        default:
            return;
    }
    // The value still holds the box's previous position.
    const StereoScrollStep step = StereoScroll(code, m_scroll->value(), messagePos);
    if (!step.act) return;
    m_scrolling = true;
    // Qt emits actionTriggered before the slider position becomes the value, so a position set
    // here replaces the one the action proposed.
    m_scroll->setSliderPosition(step.box);
    m_scrolling = false;
    {
        // The shift and both centres change under one lock, so a drawing requested under it cannot
        // mix old and new positions.
        auto lock = m_frame->Disp().Hold();
        int shift = m_frame->View().m_stereoShift;
        QPoint left = m_left->Centre(), right = m_right->Centre();
        ApplyStereoScroll(step, shift, left, right);
        m_frame->View().m_stereoShift = shift;
        m_left->SetCentre(left);
        m_right->SetCentre(right);
    }
    Redraw();
}

void ProcStereo::RequestPictures(std::vector<PictureRequest>& out) {
    if (!m_left || !m_right) return;
    // With the left pane last, CurrentPaneCentre ends as the left centre whenever both panes have
    // pictures.
    m_right->RequestPicture(out);
    m_left->RequestPicture(out);
}

void ProcStereo::OnSetFocus() {
    m_frame->m_activeJg = m_Jg;
    m_frame->m_activeKind = Stereogram;
    Redraw();
}

}  // namespace aerostep
