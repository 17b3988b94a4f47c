#include "ui/quantity_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QPointer>
#include <QProxyStyle>

#include "resources/icons.h"
#include "ui/main_frame.h"

namespace aerostep {
namespace {

// A maximised quantity window keeps its own title bar, so the MDI area never
// appends the window's title to the main window's caption: only the frame's
// UpdateCaption and the parameters dialog set that caption.
class OwnTitleWhenMaximised final : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override {
        if (hint == SH_Workspace_FillSpaceOnMaximize) return 1;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

}  // namespace

QStyle* SubWindowStyle() {
    static QPointer<QStyle> style;
    if (!style) {
        style = new OwnTitleWhenMaximised;
        style->setParent(qApp);
    }
    return style;
}

QuantityWindow::QuantityWindow(CMainFrame* frame, int Jg, ViewKind kind)
    : QMdiSubWindow(nullptr), m_frame(frame), m_Jg(Jg), m_kind(kind) {
    setAttribute(Qt::WA_DeleteOnClose);
    setStyle(SubWindowStyle());
    setWindowIcon(res::AppIcon());
    connect(this, &QMdiSubWindow::windowStateChanged, this, &QuantityWindow::OnStateChanged);
}

QuantityWindow::~QuantityWindow() {
    // The base class still reports state changes while it is destroyed.
    disconnect(this, &QMdiSubWindow::windowStateChanged, this, &QuantityWindow::OnStateChanged);
    // Normally done on closing; a window that the frame deletes (after the
    // solver has stopped) leaves the tables here.
    if (!m_detached) m_frame->DetachWindow(this);
}

bool QuantityWindow::Create(const QString& title, const QRect& rect, bool maximised) {
    QWidget* client = CreateClient();
    if (!client) return false;
    setWidget(client);
    setWindowTitle(title);
    m_frame->MdiArea()->addSubWindow(this);
    setGeometry(rect);
    if (maximised)
        showMaximized();
    else
        show();
    return true;
}

void QuantityWindow::Redraw() {
    m_frame->Disp().RedrawNow([this](Display::Requests& out) { RequestPictures(out); });
}

bool QuantityWindow::UpdateChildShow() {
    if (isMinimized()) return false;
    m_frame->m_childShow = isMaximized() ? 3 : 1;
    return true;
}

void QuantityWindow::closeEvent(QCloseEvent* e) {
    QMdiSubWindow::closeEvent(e);
    if (!e->isAccepted()) return;
    BeforeClose();
    m_frame->DetachWindow(this);
    m_detached = true;
}

void QuantityWindow::OnStateChanged(Qt::WindowStates oldState, Qt::WindowStates newState) {
    const bool was = oldState & Qt::WindowActive;
    const bool now = newState & Qt::WindowActive;
    if (now && !was)
        OnSetFocus();
    else if (was && !now)
        OnKillFocus();
}

}  // namespace aerostep
