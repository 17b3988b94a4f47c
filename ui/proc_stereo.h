#pragma once

#include <QPoint>

#include "ui/picture_box.h"
#include "ui/quantity_window.h"

class QScrollBar;

namespace aerostep {

class ProcStereo;

// One picture of a stereo pair: a surface drawn with the rotation turned by
// its angle sign (+1 left, -1 right) and centred on its picture centre.
class PaneStereo : public SurfacePictureBox {
    Q_OBJECT
  public:
    PaneStereo(ProcStereo* window, int angleSign, QWidget* parent);

    // Display lock held: copies the centre to the window and appends the
    // drawing of this pane.
    void RequestPicture(std::vector<PictureRequest>& out);
    // This pane alone, drawn now on the interface thread.
    void Redraw();

    int AngleSign() const { return m_angleSign; }
    // Display lock held.
    QPoint Centre() const { return m_centre; }
    void SetCentre(QPoint c) { m_centre = c; }

  protected:
    void ClientResized(int cx, int cy) override;
    QPoint RegionCentre() const override;
    void DragBy(int dx, int dy) override;

  private:
    ProcStereo* m_window;
    const int m_angleSign;
    QPoint m_centre;
};

// The stereogram window: two panes side by side with a bar between them, and
// the horizontal scroll bar that sets the separation of the two pictures.
class ProcStereo : public QuantityWindow {
    Q_OBJECT
  public:
    ProcStereo(CMainFrame* frame, int Jg) : QuantityWindow(frame, Jg, Stereogram) {}

    // Display lock held: the right pane, then the left one.
    void RequestPictures(std::vector<PictureRequest>& out) override;

    PaneStereo* LeftPane() const { return m_left; }
    PaneStereo* RightPane() const { return m_right; }
    QScrollBar* ScrollBar() const { return m_scroll; }
    QPoint RegionCentre() const { return {m_qx, m_qy}; }
    QPoint Drag() const { return {m_dragX, m_dragY}; }  // display lock held
    // The centre of the pane asked for last (display lock held).
    QPoint CurrentPaneCentre() const { return m_paneCentre; }

  protected:
    QWidget* CreateClient() override;
    void OnSetFocus() override;

  private:
    class Split;
    friend class PaneStereo;
    // Size change of the pair's area (the client without the scroll bar).
    void OnSize(int cx, int cy);
    void OnScrollAction(int action);

    PaneStereo* m_left = nullptr;
    PaneStereo* m_right = nullptr;
    Split* m_split = nullptr;
    QScrollBar* m_scroll = nullptr;
    int m_qx = 0, m_qy = 0;
    QPoint m_paneCentre;           // display lock
    int m_dragX = 0, m_dragY = 0;  // display lock
    int m_prevCx = 0, m_prevCy = 0;
    bool m_firstSize = true;
    bool m_scrolling = false;
};

}  // namespace aerostep
