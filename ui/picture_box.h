#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <memory>

#include "display/display.h"

namespace aerostep {

class CMainFrame;

// The client area of a quantity window (or a stereogram pane) with its
// picture slot. Drawings, on the solver thread's team or on the interface
// thread, render into images of their own and hand them over to the slot;
// painting copies the W x H area last handed over. The client size and the
// device pixel ratio are recorded under the display lock on every resize (and
// screen change), so a drawing request on the solver thread never reads the
// widget. Maps and surfaces are drawn at the ratio, one picture pixel a device
// pixel, and painted into the client area at their window size.
class PictureBox : public QWidget {
    Q_OBJECT
  public:
    PictureBox(CMainFrame* frame, QWidget* parent);
    ~PictureBox() override;

    // Creates the picture as large as the screen; on failure shows `failure`
    // and carries on without a picture (redraws then do nothing).
    void InitPicBox(const QString& failure);
    bool HasPicture() const { return m_hasPicture; }
    // The picture shown (takes the display lock).
    QImage Picture() const;

    // With the display lock held.
    int ClientWidth() const { return m_cx; }
    int ClientHeight() const { return m_cy; }
    int DrawnWidth() const { return m_slot->W; }
    int DrawnHeight() const { return m_slot->H; }
    // A drawing of this box at its client size, in its colour map.
    PictureRequest Request(ViewKind kind, int Jg) const;
    // The same at the device pixel ratio: the client size times the ratio,
    // which the request carries (for a map or a surface).
    PictureRequest DeviceRequest(ViewKind kind, int Jg) const;
    // The colour map of its drawings (the frame's choice for new windows when
    // the box is made); the setter takes the display lock.
    ColorMapId ColorMap() const { return m_colorMap; }
    void SetColorMap(ColorMapId map);
    // The display data of the picture shown, the area its drawing covered
    // and its picture pixels per client pixel (takes the display lock); null
    // before the first drawing.
    std::shared_ptr<const DisplayData> ShownData(int& W, int& H, double* ratio = nullptr) const;

    // The slot its drawings are handed over to; it outlives the box.
    std::shared_ptr<PictureSlot> Slot() const { return m_slot; }

    // Asks for a repaint from any thread without waiting.
    void RequestRepaint();

  protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    // Called on every size change after the client size is recorded (without
    // the display lock).
    virtual void ClientResized(int cx, int cy) = 0;

    CMainFrame* m_frame;

  private:
    // Records the client size and the ratio, then calls ClientResized.
    void Resized(int cx, int cy);

    std::shared_ptr<PictureSlot> m_slot;
    bool m_hasPicture = false;
    int m_cx = 0, m_cy = 0;  // client size
    double m_ratio = 1.0;    // device pixels per client pixel
    ColorMapId m_colorMap;   // guarded by the display lock; written on the interface thread
};

// A picture box that reacts to the mouse as surface pictures do: dragging
// with the left button moves the picture, the right button runs the
// rotate/tilt auto-repeat in the direction of the region under the mouse, and
// the region's arrow cursor shows that direction.
class SurfacePictureBox : public PictureBox {
    Q_OBJECT
  public:
    SurfacePictureBox(CMainFrame* frame, QWidget* parent);

    // The region 1..4 of a client point; stored as the frame's m_repeatDir.
    int MouseRegion(int x, int y);

  protected:
    // Centre of the four mouse regions, in client coordinates.
    virtual QPoint RegionCentre() const = 0;
    // Moves the picture by (dx, dy) and redraws it.
    virtual void DragBy(int dx, int dy) = 0;
    // A left press; returns true to start a drag (shows the move cursor).
    virtual bool LeftPress() { return true; }

    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    void ShowRegionCursor(int x, int y);
    QPoint m_last;
};

}  // namespace aerostep
