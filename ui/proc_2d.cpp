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

void Proc2D::Redraw() {
    if (!m_box || !m_box->HasPicture()) return;
    auto lock = m_frame->Disp().Hold();
    const int W = m_box->ClientWidth(), H = m_box->ClientHeight();
    QImage& picture = m_box->Picture();
    const int w = std::min(W, picture.width()), h = std::min(H, picture.height());
    if (w > 0 && h > 0) {
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            std::fill(line, line + w, kWindowBackground);
        }
        m_frame->Disp().DrawIsolineMap(picture, w, h, m_Jg);
    }
    m_box->SetDrawnSize(w, h);
    m_box->RequestRepaint();
}

void Proc2D::OnSetFocus() {
    m_frame->m_activeJg = m_Jg;
}

}  // namespace aerostep
