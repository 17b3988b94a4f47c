#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

namespace aerostep {

class Display;
class CMainFrame;

// The client area of a quantity window (or a stereogram pane) with its
// off-screen picture. The picture is drawn under the display lock, on the
// solver thread or the interface thread; painting copies the W x H area
// last drawn, also under the lock. The client size is recorded under the
// lock on every resize, so a drawing on the solver thread never reads the
// widget.
class PictureBox : public QWidget {
    Q_OBJECT
  public:
    PictureBox(CMainFrame* frame, QWidget* parent);

    // Creates the picture as large as the screen; on failure shows `failure`
    // and carries on without a picture (redraws then do nothing).
    void InitPicBox(const QString& failure);
    bool HasPicture() const { return !m_picture.isNull(); }
    QImage& Picture() { return m_picture; }

    // With the display lock held.
    int ClientWidth() const { return m_cx; }
    int ClientHeight() const { return m_cy; }
    void SetDrawnSize(int W, int H) {
        m_W = W;
        m_H = H;
    }
    int DrawnWidth() const { return m_W; }
    int DrawnHeight() const { return m_H; }

    // Asks for a repaint from any thread without waiting.
    void RequestRepaint();

  protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    // Called on every size change after the client size is recorded (display
    // lock held).
    virtual void ClientResized(int cx, int cy) = 0;

    CMainFrame* m_frame;

  private:
    QImage m_picture;
    int m_cx = 0, m_cy = 0;  // client size
    int m_W = 0, m_H = 0;    // area of the last drawing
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
