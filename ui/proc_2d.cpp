#include "ui/proc_2d.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "display/figure_labels.h"
#include "resources/strings.h"
#include "ui/instruments.h"
#include "ui/main_frame.h"
#include "ui/pointer_value.h"

namespace aerostep {

// The map's client: with mouse tracking, the value under the pointer follows
// every move and every new picture while the pointer is on the map; nothing
// is done while it is elsewhere.
class Proc2D::Client final : public PictureBox {
  public:
    Client(Proc2D* owner) : PictureBox(owner->m_frame, owner), m_owner(owner) {
        setCursor(Qt::ArrowCursor);
        setMouseTracking(true);
    }
    ~Client() override {
        // A window closed under the pointer gets no leave event.
        if (m_inside) m_frame->ReadyPane()->setText(ReadyText());
    }

  protected:
    void ClientResized(int, int) override { m_owner->OnSize(); }
    void mouseMoveEvent(QMouseEvent* e) override {
        m_inside = true;
        m_pointer = e->position().toPoint();
        m_owner->ShowPointer(m_pointer);
        if (m_dragging) update();  // the guide line follows the drag
    }
    // Shift and a left drag: a profile through the start point, along the
    // row when the drag is mostly horizontal, else along the column; a
    // dashed guide line shows which while the button is held.
    void mousePressEvent(QMouseEvent* e) override {
        m_dragging = e->button() == Qt::LeftButton && (e->modifiers() & Qt::ShiftModifier);
        if (!m_dragging) return PictureBox::mousePressEvent(e);
        m_dragStart = m_pointer = e->position().toPoint();
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!m_dragging || e->button() != Qt::LeftButton) return PictureBox::mouseReleaseEvent(e);
        m_dragging = false;
        update();
        e->accept();
        m_pointer = e->position().toPoint();
        if (DragLongEnough()) m_owner->OpenProfile(m_dragStart, AlongRow());
    }
    void leaveEvent(QEvent* e) override {
        PictureBox::leaveEvent(e);
        m_inside = false;
        m_owner->PointerLeft();
    }
    void paintEvent(QPaintEvent* e) override {
        PictureBox::paintEvent(e);
        if (m_inside) m_owner->ShowPointer(m_pointer);
        if (m_dragging && DragLongEnough()) {
            QPainter p(this);
            p.setPen(QPen(Qt::black, 1, Qt::DashLine));
            if (AlongRow())
                p.drawLine(0, m_dragStart.y(), width() - 1, m_dragStart.y());
            else
                p.drawLine(m_dragStart.x(), 0, m_dragStart.x(), height() - 1);
        }
    }

  private:
    bool DragLongEnough() const {
        const QPoint d = m_pointer - m_dragStart;
        return std::max(std::abs(d.x()), std::abs(d.y())) >= kMinDrag;
    }
    bool AlongRow() const {
        const QPoint d = m_pointer - m_dragStart;
        return std::abs(d.x()) >= std::abs(d.y());
    }

    static constexpr int kMinDrag = 4;  // pixels; a shorter drag is a click
    Proc2D* m_owner;
    bool m_inside = false;
    QPoint m_pointer;
    bool m_dragging = false;
    QPoint m_dragStart;
};

QWidget* Proc2D::CreateClient() {
    m_box = new Client(this);
    m_box->InitPicBox(QStringLiteral("InitPicBox2D: !bitmap.CreateBitmapIndirect(&bm)"));
    return m_box;
}

void Proc2D::OnSize() {
    if (!UpdateChildShow()) return;
    Redraw();
}

void Proc2D::RequestPictures(std::vector<PictureRequest>& out) {
    if (!m_box || !m_box->HasPicture()) return;
    // Bare or labelled, at the device pixel ratio.
    PictureRequest r = m_box->DeviceRequest(Isolines, m_Jg);
    if (m_frame->ShowLabels()) {
        if (!m_labelled)
            m_labelled = std::make_shared<LabelledMapPicture>(
                m_Jg, FigureText{res::QuantityTitle(m_Jg), res::PresentationName(Isolines)},
                m_frame->Disp().Scale(r.colorMap));
        r.plot = m_labelled;
    }
    out.push_back(std::move(r));
}

bool Proc2D::PointAt(QPoint pixel, MapPoint& p) const {
    int W = 0, H = 0;
    double ratio = 1.0;
    const std::shared_ptr<const DisplayData> data = m_box->ShownData(W, H, &ratio);
    if (!data) return false;
    // The picture pixel under the centre of the client pixel.
    const int px = static_cast<int>(std::floor((pixel.x() + 0.5) * ratio));
    const int py = static_cast<int>(std::floor((pixel.y() + 0.5) * ratio));
    return m_frame->ShowLabels() ? LabelledMapPointAt(W, H, m_Jg, *data, px, py, p, ratio)
                                 : IsolinePointAt(W, H, m_Jg, *data, px, py, p, ratio);
}

void Proc2D::OnSetFocus() {
    m_frame->m_activeJg = m_Jg;
}

void Proc2D::ShowPointer(QPoint pixel) {
    MapPoint p;
    const bool found = PointAt(pixel, p);
    m_frame->ReadyPane()->setText(found ? PointerValueText(m_Jg, p) : ReadyText());
}

PlotWindow* Proc2D::OpenProfile(QPoint start, bool alongRow) {
    MapPoint p;
    if (!PointAt(start, p)) return nullptr;
    return alongRow ? m_frame->Analysis()->OpenProfileThrough(m_Jg, LineAxis::Row, p.j)
                    : m_frame->Analysis()->OpenProfileThrough(m_Jg, LineAxis::Column, p.i);
}

void Proc2D::PointerLeft() {
    m_frame->ReadyPane()->setText(ReadyText());
}

}  // namespace aerostep
