#pragma once

#include <QMdiSubWindow>

#include "display/display.h"
#include "display/view_settings.h"

namespace aerostep {

class CMainFrame;

// The style of every window in the frame's area: a maximised window keeps its
// own title bar.
QStyle* SubWindowStyle();

// What the three quantity window classes share: the quantity Jg and the
// presentation, the targeting of the view commands on activation, the show
// state of new windows, and safe closing (the window leaves the window
// tables under the display lock before it is destroyed, so the solver thread
// never draws into a window that is going away).
class QuantityWindow : public QMdiSubWindow, public PictureTarget {
    Q_OBJECT
  public:
    QuantityWindow(CMainFrame* frame, int Jg, ViewKind kind);
    ~QuantityWindow() override;

    int Jg() const { return m_Jg; }
    ViewKind Kind() const { return m_kind; }

    // Draws the window's picture(s) now on the calling thread (the interface
    // thread) and asks for the repaint; call it without the display lock.
    void Redraw();

    // Creates the client area with its picture box(es), gives the window its
    // title and rectangle (in the frame's client coordinates) and shows it,
    // maximised when `maximised`. False when the window could not be built.
    virtual bool Create(const QString& title, const QRect& rect, bool maximised);

  protected:
    // Builds the client widget; null on failure.
    virtual QWidget* CreateClient() = 0;
    // The window became active (took the focus) / lost it.
    virtual void OnSetFocus() = 0;
    virtual void OnKillFocus() {}
    // Closing hook before the window leaves the tables (outside the lock).
    virtual void BeforeClose() {}

    // Records the show state for new windows from a size change of the client
    // (1 normal, 3 maximised); false when the window is minimised, which
    // changes nothing and draws nothing.
    bool UpdateChildShow();

    void closeEvent(QCloseEvent* e) override;

    CMainFrame* m_frame;
    const int m_Jg;
    const ViewKind m_kind;

  private:
    void OnStateChanged(Qt::WindowStates oldState, Qt::WindowStates newState);
    bool m_detached = false;
};

}  // namespace aerostep
