#include "ui/proc_3d.h"

#include <QMouseEvent>

#include "display/raster.h"
#include "display/surface.h"
#include "ui/main_frame.h"
#include "ui/view_math.h"

namespace aerostep {

class Proc3D::Client final : public SurfacePictureBox {
  public:
    Client(Proc3D* owner) : SurfacePictureBox(owner->m_frame, owner), m_owner(owner) {}

  protected:
    void ClientResized(int cx, int cy) override { m_owner->OnSize(cx, cy); }
    QPoint RegionCentre() const override { return m_owner->RegionCentre(); }
    void DragBy(int dx, int dy) override {
        {
            auto lock = m_frame->Disp().Hold();
            m_owner->m_dragX = AddDrag(m_owner->m_dragX, dx);
            m_owner->m_dragY = AddDrag(m_owner->m_dragY, dy);
        }
        m_owner->Redraw();
    }
    bool LeftPress() override {
        if (m_owner->m_clickActivation) {
            // The first click after the window got the focus only selects it.
            m_owner->m_clickActivation = 0;
            m_owner->Target();
            return false;
        }
        return true;
    }

  private:
    Proc3D* m_owner;
};

QWidget* Proc3D::CreateClient() {
    m_box = new Client(this);
    m_box->InitPicBox(QStringLiteral("InitPicBox3D: !bitmap.CreateBitmapIndirect(&bm)"));
    return m_box;
}

void Proc3D::OnSize(int cx, int cy) {
    if (!UpdateChildShow()) return;
    {
        auto lock = m_frame->Disp().Hold();
        m_hx = cx / 2;
        m_hy = cy / 2;
        m_r = std::min(m_hx, m_hy);
        if (m_sized) {
            m_dragX = RescaleDrag(m_dragX, cx, m_prevCx);
            m_dragY = RescaleDrag(m_dragY, cy, m_prevCy);
        }
    }
    m_sized = true;
    m_prevCx = cx;
    m_prevCy = cy;
    Redraw();
}

void Proc3D::RequestPictures(std::vector<PictureRequest>& out) {
    if (!m_box || !m_box->HasPicture()) return;
    PictureRequest r = m_box->DeviceRequest(Surface, m_Jg);
    r.view = m_frame->View().Load();
    r.view.centre = raster::Scaled(QPoint(m_r, m_r), r.pixelRatio);
    r.view.drag = raster::Scaled(QPoint(m_dragX, m_dragY), r.pixelRatio);
    // Moved off the window's left and top edges when it would be cut there.
    r.view.fit = SurfaceFit::KeepInside;
    // Every request is drawn, and every drawing signals the event at its end.
    SurfaceDoneEvent().Reset();
    m_drawn = true;
    out.push_back(std::move(r));
}

void Proc3D::Target() {
    m_frame->m_activeJg = m_Jg;
    m_frame->m_activeKind = Surface;
}

void Proc3D::OnSetFocus() {
    Target();
}

void Proc3D::BeforeClose() {
    // A surface drawing in progress finishes first (it draws into an image of
    // its own, so this is for order, not for safety). Drawings never wait for
    // this thread, so this cannot hang. Before any drawing was asked for the
    // event may never have been signalled: nothing to wait for.
    if (m_drawn) SurfaceDoneEvent().Wait();
}

void Proc3D::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        Target();
        Redraw();
    }
    QuantityWindow::mousePressEvent(e);
}

}  // namespace aerostep
