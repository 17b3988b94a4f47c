#include "ui/proc_2d.h"

#include <QLabel>
#include <QMouseEvent>
#include <algorithm>
#include <cstdlib>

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
    }
    // Shift and a left drag: a profile through the start point, along the
    // row when the drag is mostly horizontal, else along the column.
    void mousePressEvent(QMouseEvent* e) override {
        m_dragging = e->button() == Qt::LeftButton && (e->modifiers() & Qt::ShiftModifier);
        if (!m_dragging) return PictureBox::mousePressEvent(e);
        m_dragStart = e->position().toPoint();
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!m_dragging || e->button() != Qt::LeftButton) return PictureBox::mouseReleaseEvent(e);
        m_dragging = false;
        e->accept();
        const QPoint d = e->position().toPoint() - m_dragStart;
        if (std::max(std::abs(d.x()), std::abs(d.y())) >= kMinDrag)
            m_owner->OpenProfile(m_dragStart, std::abs(d.x()) >= std::abs(d.y()));
    }
    void leaveEvent(QEvent* e) override {
        PictureBox::leaveEvent(e);
        m_inside = false;
        m_owner->PointerLeft();
    }
    void paintEvent(QPaintEvent* e) override {
        PictureBox::paintEvent(e);
        if (m_inside) m_owner->ShowPointer(m_pointer);
    }

  private:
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
    out.push_back(m_box->Request(Isolines, m_Jg));
}

void Proc2D::OnSetFocus() {
    m_frame->m_activeJg = m_Jg;
}

void Proc2D::ShowPointer(QPoint pixel) {
    int W = 0, H = 0;
    const std::shared_ptr<const DisplayData> data = m_box->ShownData(W, H);
    MapPoint p;
    const bool found = data && IsolinePointAt(W, H, m_Jg, *data, pixel.x(), pixel.y(), p);
    m_frame->ReadyPane()->setText(found ? PointerValueText(m_Jg, p) : ReadyText());
}

PlotWindow* Proc2D::OpenProfile(QPoint start, bool alongRow) {
    int W = 0, H = 0;
    const std::shared_ptr<const DisplayData> data = m_box->ShownData(W, H);
    MapPoint p;
    if (!data || !IsolinePointAt(W, H, m_Jg, *data, start.x(), start.y(), p)) return nullptr;
    return alongRow ? m_frame->Analysis()->OpenProfileThrough(m_Jg, LineAxis::Row, p.j)
                    : m_frame->Analysis()->OpenProfileThrough(m_Jg, LineAxis::Column, p.i);
}

void Proc2D::PointerLeft() {
    m_frame->ReadyPane()->setText(ReadyText());
}

}  // namespace aerostep
