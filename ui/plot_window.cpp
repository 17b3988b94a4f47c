/*
 * Shows a plot in a subwindow and keeps it drawn, both on request from the display and at once
 * after a resize. Create builds the picture box, shows the window and enters it in the display's
 * list, after which RequestPictures supplies the drawing. Both closing and destruction end in
 * Detach, which takes the window off that list and runs the close callback.
 */
#include "ui/plot_window.h"

#include <QCloseEvent>
#include <QMdiArea>

#include "resources/icons.h"
#include "ui/main_frame.h"
#include "ui/picture_box.h"
#include "ui/quantity_window.h"

namespace aerostep {

class PlotWindow::Client final : public PictureBox {
  public:
    Client(PlotWindow* owner) : PictureBox(owner->m_frame, owner), m_owner(owner) {}

  protected:
    void ClientResized(int, int) override {
        // A minimised window keeps its last picture and leaves the frame's m_childShow alone.
        if (m_owner->isMinimized()) return;
        m_frame->m_childShow = m_owner->isMaximized() ? 3 : 1;
        m_owner->Redraw();
    }

  private:
    PlotWindow* m_owner;
};

PlotWindow::PlotWindow(CMainFrame* frame, std::shared_ptr<PlotPicture> plot,
                       std::function<void()> onClose)
    : QMdiSubWindow(nullptr),
      m_frame(frame),
      m_plot(std::move(plot)),
      m_onClose(std::move(onClose)) {
    // Closing deletes the object, so a pointer to the window must not be used after an accepted
    // close.
    setAttribute(Qt::WA_DeleteOnClose);
    setStyle(SubWindowStyle());
    setWindowIcon(res::AppIcon());
}

PlotWindow::~PlotWindow() {
    // A window that the frame deletes (after the solver has stopped) leaves
    // the list here.
    Detach();
}

bool PlotWindow::Create(const QString& title, const QRect& rect, bool maximised) {
    m_box = new Client(this);
    m_box->InitPicBox(QStringLiteral("InitPicBoxPlot: !bitmap.CreateBitmapIndirect(&bm)"));
    setWidget(m_box);
    setWindowTitle(title);
    m_frame->MdiArea()->addSubWindow(this);
    setGeometry(rect);
    if (maximised)
        showMaximized();
    else
        show();
    {
        auto lock = m_frame->Disp().Hold();
        m_frame->Disp().Pictures().Add(this);
        m_attached = true;
    }
    // Outside the block above because Redraw must run without the display lock.
    Redraw();
    // On false the window is still shown and listed, but RequestPictures adds nothing for it.
    return m_box->HasPicture();
}

void PlotWindow::RequestPictures(std::vector<PictureRequest>& out) {
    if (!m_box || !m_box->HasPicture()) return;
    // At the screen's pixel density when the plot can draw at it.
    PictureRequest r = m_plot->DrawsAtPixelRatio() ? m_box->DeviceRequest(Isolines, 0)
                                                   : m_box->Request(Isolines, 0);
    r.plot = m_plot;
    out.push_back(std::move(r));
}

void PlotWindow::Redraw() {
    m_frame->Disp().RedrawNow([this](Display::Requests& out) { RequestPictures(out); });
}

// Runs on close and again from the destructor; m_attached and the emptied m_onClose make the
// second run do nothing. The lock is released before the callback is called.
void PlotWindow::Detach() {
    if (m_attached) {
        auto lock = m_frame->Disp().Hold();
        m_frame->Disp().Pictures().Remove(this);
        m_attached = false;
    }
    if (m_onClose) {
        // Moved out and cleared before the call, so a callback that leads back here cannot run
        // twice.
        const auto onClose = std::move(m_onClose);
        m_onClose = nullptr;
        onClose();
    }
}

void PlotWindow::closeEvent(QCloseEvent* e) {
    // The base class decides first: a refused close must leave the window in the list, still being
    // drawn.
    QMdiSubWindow::closeEvent(e);
    if (e->isAccepted()) Detach();
}

}  // namespace aerostep
