#pragma once

#include <atomic>

#include "ui/picture_box.h"
#include "ui/quantity_window.h"

namespace aerostep {

// The surface window of one quantity: the picture is centred in the square
// of side min(cx, cy) at the top-left corner, moved by the drag offset; the
// mouse drags it and rotates or tilts it.
class Proc3D : public QuantityWindow {
    Q_OBJECT
  public:
    Proc3D(CMainFrame* frame, int Jg) : QuantityWindow(frame, Jg, Surface) {}

    // Display lock held: the surface at the client size with the view
    // settings and the drag offset of now; resets SurfaceDoneEvent, which the
    // drawing signals.
    void RequestPictures(std::vector<PictureRequest>& out) override;

    SurfacePictureBox* Box() const { return m_box; }
    QPoint Drag() const { return {m_dragX, m_dragY}; }  // display lock held
    QPoint RegionCentre() const { return {m_hx, m_hy}; }
    bool ClickActivation() const { return m_clickActivation != 0; }

  protected:
    QWidget* CreateClient() override;
    void OnSetFocus() override;
    void OnKillFocus() override { m_clickActivation = 1; }
    void BeforeClose() override;
    // A left press on the frame or the caption targets the window and redraws it.
    void mousePressEvent(QMouseEvent* e) override;

  private:
    class Client;
    void OnSize(int cx, int cy);
    void Target();

    SurfacePictureBox* m_box = nullptr;
    int m_hx = 0, m_hy = 0;
    int m_r = 0, m_dragX = 0, m_dragY = 0;  // display lock
    int m_prevCx = 0, m_prevCy = 0;
    bool m_sized = false;
    int m_clickActivation = 1;
    std::atomic<bool> m_drawn{false};  // a drawing of this window was asked for
};

}  // namespace aerostep
