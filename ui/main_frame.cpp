#include "ui/main_frame.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <QThread>
#include <QTimerEvent>
#include <QToolBar>

#include "resources/icons.h"
#include "resources/resource_ids.h"
#include "resources/strings.h"
#include "ui/key_locks.h"
#include "ui/message_box.h"
#include "ui/proc_2d.h"
#include "ui/proc_3d.h"
#include "ui/proc_stereo.h"

namespace aerostep {

using namespace res;

CMainFrame::CMainFrame()
    : m_state(std::make_unique<FlowState>()), m_display(std::make_unique<Display>()) {
    setObjectName(QString::number(IDR_MAINFRAME));
    SetCaption(LoadString(IDR_MAINFRAME));
    setWindowIcon(AppIcon());
    m_mdi = new QMdiArea(this);
    m_mdi->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, false);
    setCentralWidget(m_mdi);
    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    m_newKind = Isolines;
    m_activeKind = Isolines;
}

CMainFrame::~CMainFrame() {
    StopSolver();
    // The windows leave the tables while this frame still exists.
    for (QMdiSubWindow* w : m_mdi->subWindowList()) delete w;
}

void CMainFrame::StopSolver() {
    if (m_thread) m_thread->Shutdown();
}

void CMainFrame::closeEvent(QCloseEvent* e) {
    // Stop the computation before any window goes: the solver never waits for
    // this thread, so the join ends after at most one time step or drawing.
    StopSolver();
    QMainWindow::closeEvent(e);
}

// ---------------------------------------------------------------- start-up

void CMainFrame::StartUp() {
    m_display->BuildColorScale();
    m_state->Reinitialise();
    if (!m_thread) m_thread = std::make_unique<Data>(*m_state, m_control, *this);
    m_thread->SetThreads(ThreadsFromEnvironment());  // AEROSTEP_THREADS, else the machine's
    UpdateAllPictures();

    for (int Jg : {4, 1, 3}) OpenQuantity(Jg);  // isolines of H, P, M
    m_newKind = Surface;
    for (int Jg : {0, 5}) OpenQuantity(Jg);  // surfaces of R, S
    m_newKind = Isolines;

    TileHorizontally();
    repaint();

    m_control.Running = 1;
    m_control.RunEvent.Set();
    m_thread->Resume();
}

// ------------------------------------------------------------ window tables

QuantityWindow* CMainFrame::Window(ViewKind kind, int Jg) const {
    if (Jg < 0 || Jg >= kQuantityCount) return nullptr;
    switch (kind) {
        case Isolines:
            return p2D[Jg];
        case Surface:
            return p3D[Jg];
        case Stereogram:
            return pStereo[Jg];
    }
    return nullptr;
}

QuantityWindow* CMainFrame::CreateWindow(int Jg, ViewKind kind) {
    switch (kind) {
        case Isolines:
            return new Proc2D(this, Jg);
        case Surface:
            return new Proc3D(this, Jg);
        case Stereogram:
            return new ProcStereo(this, Jg);
    }
    return nullptr;
}

void CMainFrame::DetachWindow(QuantityWindow* w) {
    auto lock = m_display->Hold();
    m_display->Pictures().Remove(w);
    for (int Jg = 0; Jg < kQuantityCount; ++Jg) {
        if (p2D[Jg] == w) p2D[Jg] = nullptr;
        if (p3D[Jg] == w) p3D[Jg] = nullptr;
        if (pStereo[Jg] == w) pStereo[Jg] = nullptr;
    }
}

void CMainFrame::ShowQuantity(int Jg, ViewKind kind, bool redraw) {
    if (Jg < 0 || Jg >= kQuantityCount) return;
    if (kind != Isolines && kind != Surface && kind != Stereogram) return;
    QuantityWindow* w = Window(kind, Jg);
    if (!w) {
        w = CreateWindow(Jg, kind);
        if (!w->Create(QuantityTitle(Jg), m_childRect, m_childShow == 3)) {
            delete w;
            static const char* const kFailures[] = {"!p2D[Jg]->Create", "!p3D[Jg]->Create",
                                                    "!pStereo[Jg]->Create"};
            ShowMessage(kFailures[kind - Isolines]);
            return;
        }
        // In the tables only once it is complete: from now on the solver
        // thread redraws it too.
        auto lock = m_display->Hold();
        m_display->Pictures().Set(kind, Jg, w);
        if (kind == Isolines) p2D[Jg] = static_cast<Proc2D*>(w);
        if (kind == Surface) p3D[Jg] = static_cast<Proc3D*>(w);
        if (kind == Stereogram) pStereo[Jg] = static_cast<ProcStereo*>(w);
    }
    if (redraw) {
        auto lock = m_display->Hold();
        w->Redraw();
    }
}

void CMainFrame::OpenQuantity(int Jg) {
    m_activeJg = Jg;
    ShowQuantity(Jg, m_newKind, false);
    if (QuantityWindow* w = Window(m_newKind, Jg)) {
        m_mdi->setActiveSubWindow(w);
        w->raise();
    }
}

// ------------------------------------------------------------------ tiling

namespace {

// The windows that tiling arranges (visible, not minimised), in the order
// they were opened, and the height the minimised ones need at the bottom.
QList<QMdiSubWindow*> TiledWindows(QMdiArea* mdi, int& iconRowHeight) {
    QList<QMdiSubWindow*> list;
    iconRowHeight = 0;
    for (QMdiSubWindow* w : mdi->subWindowList(QMdiArea::CreationOrder)) {
        if (!w->isVisible()) continue;
        if (w->isMinimized()) {
            iconRowHeight = std::max(iconRowHeight, w->height());
            continue;
        }
        if (w->isMaximized()) w->showNormal();
        list.push_back(w);
    }
    return list;
}

}  // namespace

void CMainFrame::TileHorizontally() { Tile(true); }

void CMainFrame::TileVertically() { Tile(false); }

void CMainFrame::Tile(bool stacked) {
    int iconRow = 0;
    const QList<QMdiSubWindow*> list = TiledWindows(m_mdi, iconRow);
    if (list.isEmpty()) return;
    const QRect area = m_mdi->viewport()->rect().adjusted(0, 0, 0, -iconRow);
    const int n = int(list.size());
    // Stacked: one above another, each the full width; otherwise side by
    // side, each the full height.
    for (int k = 0; k < n; ++k) {
        if (stacked) {
            const int top = area.top() + area.height() * k / n;
            const int bottom = area.top() + area.height() * (k + 1) / n;
            list[k]->setGeometry(area.left(), top, area.width(), bottom - top);
        } else {
            const int left = area.left() + area.width() * k / n;
            const int right = area.left() + area.width() * (k + 1) / n;
            list[k]->setGeometry(left, area.top(), right - left, area.height());
        }
    }
}

void CMainFrame::ArrangeIcons() {
    // Minimised windows in a row along the bottom, from the left.
    const QRect area = m_mdi->viewport()->rect();
    int x = area.left();
    for (QMdiSubWindow* w : m_mdi->subWindowList(QMdiArea::CreationOrder)) {
        if (!w->isVisible() || !w->isMinimized()) continue;
        if (x > area.left() && x + w->width() > area.right()) x = area.left();
        w->move(x, area.bottom() + 1 - w->height());
        x += w->width();
    }
}

// ------------------------------------------------------------- solver link

QString CMainFrame::CaptionText() const {
    const FlowState& s = *m_state;
    const QByteArray format = LoadString(IDS_CAPTION_FORMAT).toUtf8();
    // QString::asprintf formats numbers in the C locale whatever the user's is.
    const QString counters =
        QString::asprintf(format.constData(), s.Jt.load(), s.Time.load(), s.params.Lt.load());
    return QStringLiteral("[") + QString::fromUtf8(MethodName(s.params.method)) +
           QStringLiteral("] ") + counters;
}

void CMainFrame::SetCaption(const QString& text) {
    m_caption = text;
    m_settingCaption = true;
    setWindowTitle(text);
    m_settingCaption = false;
    emit CaptionUpdated();
}

void CMainFrame::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    // Only UpdateCaption and the parameters dialog set the caption.
    if (e->type() == QEvent::WindowTitleChange && !m_settingCaption && windowTitle() != m_caption) {
        m_settingCaption = true;
        setWindowTitle(m_caption);
        m_settingCaption = false;
    }
}

void CMainFrame::UpdateCaption() {
    const QString text = CaptionText();
    if (QThread::currentThread() == thread())
        SetCaption(text);
    else
        QMetaObject::invokeMethod(
            this, [this, text] { SetCaption(text); }, Qt::QueuedConnection);
}

void CMainFrame::UpdateAllPictures() {
    const bool solverThread = QThread::currentThread() != thread();
    const auto t0 = std::chrono::steady_clock::now();
    m_display->UpdateAllPictures(*m_state, [this] { UpdateCaption(); });
    if (solverThread) {
        const auto dt = std::chrono::steady_clock::now() - t0;
        m_drawNanos += std::chrono::duration_cast<std::chrono::nanoseconds>(dt).count();
        m_drawCount += 1;
    }
}

void CMainFrame::OnNotify() {
    UpdateCaption();
    m_control.m_notifyPending = 0;
}

void CMainFrame::PostNotification() {
    QMetaObject::invokeMethod(
        this, [this] { OnNotify(); }, Qt::QueuedConnection);
}

void CMainFrame::ShowPausePressed() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            Command(ID_PAUSE)->setChecked(true);
            emit PauseShown();
        },
        Qt::QueuedConnection);
}

void CMainFrame::ShowMessage(const std::string& text) {
    // Always queued: the caller may be the solver thread or hold the display lock.
    const QString message = QString::fromStdString(text);
    QMetaObject::invokeMethod(
        this, [this, message] { AppMessageBox(this, message); }, Qt::QueuedConnection);
}

// ----------------------------------------------------------- auto-repeat

void CMainFrame::AutoRepeat(bool start) {
    if (!start) {
        m_repeatTimer.stop();
        return;
    }
    m_repeatTimer.start(50, this);
    if (!m_repeatTimer.isActive()) AppMessageBox(this, QStringLiteral("SetTimer() failure"));
    RepeatStep();
}

void CMainFrame::timerEvent(QTimerEvent* e) {
    if (e->timerId() == m_repeatTimer.timerId() && m_repeatBusy == 0) {
        m_repeatBusy = 1;
        RepeatStep();
    }
    QMainWindow::timerEvent(e);
}

void CMainFrame::RepeatStep() {
    switch (m_repeatDir) {
        case TiltForward:
            OnTilt(-5);
            break;
        case RotateLeft:
            OnRotate(-5);
            break;
        case RotateRight:
            OnRotate(+5);
            break;
        case TiltBack:
            OnTilt(+5);
            break;
        default:
            m_repeatBusy = 0;
            break;
    }
}

}  // namespace aerostep
