#pragma once

#include <QMdiSubWindow>
#include <functional>
#include <memory>

#include "display/display.h"

namespace aerostep {

class CMainFrame;
class PictureBox;

// A window of the frame's area that shows a line plot (a profile, a probe's
// history): one picture box drawn by its PlotPicture at every picture update,
// like the quantity windows, and redrawn at once when its size changes. It
// stands in the display's list of other windows from Create until it closes
// (it leaves the list under the display lock before it goes, so the solver
// thread never draws into a window that is going away).
class PlotWindow : public QMdiSubWindow, public PictureTarget {
    Q_OBJECT
  public:
    // `onClose` runs once when the window closes (for instance to remove its probe).
    PlotWindow(CMainFrame* frame, std::shared_ptr<PlotPicture> plot,
               std::function<void()> onClose = {});
    ~PlotWindow() override;

    // Builds the client, gives the window its title and rectangle (in the
    // frame's client coordinates), shows it (maximised when `maximised`),
    // enters the display's list and draws it. False when the window could not
    // be built.
    bool Create(const QString& title, const QRect& rect, bool maximised);

    // Display lock held: the plot at the client size.
    void RequestPictures(std::vector<PictureRequest>& out) override;
    // Draws the picture now on the interface thread; without the display lock.
    void Redraw();

    PictureBox* Box() const { return m_box; }

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    class Client;
    void Detach();

    CMainFrame* m_frame;
    std::shared_ptr<PlotPicture> m_plot;
    std::function<void()> m_onClose;
    PictureBox* m_box = nullptr;
    bool m_attached = false;
};

}  // namespace aerostep
