#include "ui/proc_2d.h"

#include "ui/main_frame.h"

namespace aerostep {

class Proc2D::Client final : public PictureBox {
  public:
    Client(Proc2D* owner) : PictureBox(owner->m_frame, owner), m_owner(owner) {
        setCursor(Qt::ArrowCursor);
    }

  protected:
    void ClientResized(int, int) override { m_owner->OnSize(); }

  private:
    Proc2D* m_owner;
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

}  // namespace aerostep
