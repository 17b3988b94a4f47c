#include "ui/main_frame.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QThread>
#include <QTimerEvent>
#include <QToolBar>
#include <thread>

#include "platform/cpu_state.h"
#include "resources/icons.h"
#include "resources/resource_ids.h"
#include "resources/strings.h"
#include "solver/data.h"
#include "ui/instruments.h"
#include "ui/key_locks.h"
#ifdef AEROSTEP_MOVIES
#include "ui/movie_recording.h"
#endif
#include "ui/message_box.h"
#include "ui/proc_2d.h"
#include "ui/proc_3d.h"
#include "ui/proc_stereo.h"
#include "ui/window_layout.h"

namespace aerostep {

using namespace res;

CMainFrame::CMainFrame()
    : m_state(std::make_unique<FlowState>()),
      m_display(std::make_unique<Display>()),
      m_runHistory(std::make_unique<RunHistory>()) {
    setObjectName(QString::number(IDR_MAINFRAME));
    SetCaption(LoadString(IDR_MAINFRAME));
    setWindowIcon(AppIcon());
    m_mdi = new QMdiArea(this);
    m_mdi->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, false);
    setCentralWidget(m_mdi);
    m_mdi->viewport()->installEventFilter(this);
    m_instruments = new Instruments(this);
    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    m_newKind = Isolines;
    m_activeKind = Isolines;
#ifdef AEROSTEP_MOVIES
    // Made before the solver thread starts and never replaced: that thread
    // reads the pointer after every update, the recording guards the rest.
    m_movie = std::make_shared<MovieRecording>();
#endif
}

CMainFrame::~CMainFrame() {
    StopSolver();
    // The windows leave the tables while this frame still exists, those
    // closed but not yet deleted too (the area no longer lists them).
    for (QMdiSubWindow* w : m_mdi->findChildren<QMdiSubWindow*>()) delete w;
}

void CMainFrame::StopSolver() {
    if (m_solver) m_solver->Shutdown();
    StopDrawing();
}

void CMainFrame::StopDrawing() {
    {
        std::lock_guard lock(m_drawMutex);
        m_drawQuit = true;
    }
    m_drawChanged.notify_all();
    if (m_drawThread.joinable()) m_drawThread.join();
}

void CMainFrame::WaitForPictures() {
    std::unique_lock lock(m_drawMutex);
    m_drawChanged.wait(lock, [this] { return !m_drawPending || m_drawQuit; });
}

void CMainFrame::closeEvent(QCloseEvent* e) {
    // Stop the computation before any window goes: the solver never waits for
    // this thread, so the join ends after at most one time step or drawing.
    StopSolver();
#ifdef AEROSTEP_MOVIES
    if (m_movie && m_movie->Recording()) StopMovie();
#endif
    QMainWindow::closeEvent(e);
}

// ---------------------------------------------------------------- start-up

void CMainFrame::StartUp(int refine) {
    m_display->BuildColorScale();
    if (refine > 1) {
        FlowParams& p = m_state->params;
        p.Nx = p.Nx * refine, p.Ny = p.Ny * refine, p.Mx = p.Mx * refine, p.My = p.My * refine;
    }
    m_state->Reinitialise();
    if (!m_solver) m_solver = std::make_unique<Data>(*m_state, m_control, *this);
    m_solver->SetThreads(ThreadsFromEnvironment());  // AEROSTEP_THREADS, else the machine's
    m_solver->SetProbes(&m_instruments->Probes());
    m_solver->SetHistory(m_runHistory.get());
    UpdateAllPictures();

    for (int Jg : {4, 1, 3}) OpenQuantity(Jg);  // isolines of H, P, M
    m_newKind = Surface;
    for (int Jg : {0, 5}) OpenQuantity(Jg);  // surfaces of R, S
    m_newKind = Isolines;

    TileHorizontally();
    m_startUpRects.clear();
    for (QMdiSubWindow* w : m_mdi->subWindowList(QMdiArea::CreationOrder))
        m_startUpRects.push_back(w->geometry());
    m_startUpTilePending = true;
    repaint();

    m_control.Running = 1;
    m_control.RunEvent.Set();
    m_solver->Resume();
}

// ------------------------------------------------------------ window tables

QuantityWindow* CMainFrame::Window(ViewKind kind, int Jg) const {
    // Only quantity windows enter the table, and only here, on this thread.
    return static_cast<QuantityWindow*>(m_display->Pictures().Get(kind, Jg));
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
}

void CMainFrame::ShowQuantity(int Jg, ViewKind kind, bool redraw) {
    if (Jg < 0 || Jg >= kQuantityCount) return;
    if (kind != Isolines && kind != Surface && kind != Stereogram) return;
    QuantityWindow* w = Window(kind, Jg);
    if (!w) {
        w = CreateWindow(Jg, kind);
        if (!w->Create(ViewTitle(Jg, kind), m_childRect, m_childShow == 3)) {
            delete w;
            static const char* const kFailures[] = {"!p2D[Jg]->Create", "!p3D[Jg]->Create",
                                                    "!pStereo[Jg]->Create"};
            ShowMessage(kFailures[kind - Isolines]);
            return;
        }
        // In the table only once it is complete: from now on the solver
        // thread draws it too.
        auto lock = m_display->Hold();
        m_display->Pictures().Set(kind, Jg, w);
    }
    if (redraw) w->Redraw();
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

// The windows that tiling and cascading arrange (visible, not minimised), in
// the order they were opened, and the height the minimised ones need at the
// bottom.
QList<QMdiSubWindow*> ArrangedWindows(QMdiArea* mdi, int& iconRowHeight) {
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

void CMainFrame::TileHorizontally() {
    Tile(TileOrientation::Horizontal);
}

void CMainFrame::TileVertically() {
    Tile(TileOrientation::Vertical);
}

void CMainFrame::Tile(TileOrientation orientation) {
    int iconRow = 0;
    const QList<QMdiSubWindow*> list = ArrangedWindows(m_mdi, iconRow);
    const QRect area = m_mdi->viewport()->rect().adjusted(0, 0, 0, -iconRow);
    const std::vector<QRect> rects = TileLayout(int(list.size()), area, orientation);
    for (int k = 0; k < int(list.size()); ++k) list[k]->setGeometry(rects[k]);
}

void CMainFrame::Cascade() {
    int iconRow = 0;
    QList<QMdiSubWindow*> list = ArrangedWindows(m_mdi, iconRow);
    if (list.isEmpty()) return;
    // The active window goes last, in front of the others.
    if (QMdiSubWindow* active = m_mdi->activeSubWindow(); list.removeOne(active))
        list.push_back(active);
    const QRect area = m_mdi->viewport()->rect().adjusted(0, 0, 0, -iconRow);
    // One title bar down and right: the client's top inside the window frame.
    const QWidget* client = list.front()->widget();
    const int step = client ? client->y() : fontMetrics().height();
    const std::vector<QRect> rects =
        CascadeLayout(int(list.size()), area, step, m_childRect.size());
    for (int k = 0; k < int(list.size()); ++k) {
        list[k]->setGeometry(rects[k]);
        list[k]->raise();
    }
}

bool CMainFrame::StartUpLayoutUntouched() const {
    QList<QMdiSubWindow*> list;
    for (QMdiSubWindow* w : m_mdi->subWindowList(QMdiArea::CreationOrder))
        if (w->isVisible()) list.push_back(w);
    if (list.size() != qsizetype(m_startUpRects.size())) return false;
    for (int k = 0; k < int(list.size()); ++k)
        if (list[k]->isMinimized() || list[k]->isMaximized() ||
            list[k]->geometry() != m_startUpRects[k])
            return false;
    return true;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* e) {
    // The first size the area gets after start-up is its final one (a window
    // manager shrinks the maximised frame only once it has been shown): the
    // start-up tiling follows it once, unless the user has changed the
    // layout meanwhile. Later resizes leave the windows where they are.
    if (watched == m_mdi->viewport() && e->type() == QEvent::Resize && m_startUpTilePending) {
        m_startUpTilePending = false;
        if (StartUpLayoutUntouched()) TileHorizontally();
    }
    return QMainWindow::eventFilter(watched, e);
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
    // A call from another thread goes by name: the call and its argument then
    // travel inside Qt's own event, not in a functor written on this thread
    // and read on the interface thread past Qt's queue lock (which the
    // thread sanitizer cannot see).
    if (QThread::currentThread() == thread())
        SetCaption(text);
    else
        QMetaObject::invokeMethod(this, "SetCaption", Qt::QueuedConnection, Q_ARG(QString, text));
}

int CMainFrame::DrawingThreads() const {
    const int n = m_drawingThreads;
    // A third of the machine, at most four: more draw the five start-up
    // windows no faster (display_bench UpdateAllPictures), and the cores
    // they hold are taken from the solver's steps meanwhile.
    const int machine = static_cast<int>(std::thread::hardware_concurrency());
    return n > 0 ? n : std::clamp(machine / 3, 1, 4);
}

int CMainFrame::DrawingTeamSize() const {
    // Threads for every piece the open windows' pictures may be cut into;
    // an update wakes only the members it has pieces for.
    return std::min(DrawingThreads(),
                    std::max(1, m_display->OpenWindows()) * Display::kPictureBands);
}

void CMainFrame::OnMovieFrameFailed() {
#ifdef AEROSTEP_MOVIES
    StopMovie(QString::fromUtf8("Запись видео остановлена: кадр не записан."));
#endif
}

void CMainFrame::UpdateAllPictures() {
    if (QThread::currentThread() == thread()) {
        // The interface thread's own update, after the drawing in flight.
        WaitForPictures();
        std::lock_guard serial(m_drawSerial);
        m_display->UpdateAllPictures(
            *m_state, [this] { UpdateCaption(); }, nullptr);
#ifdef AEROSTEP_MOVIES
        if (m_movie && m_movie->Recording() && !m_movie->Capture())
            QMetaObject::invokeMethod(this, "OnMovieFrameFailed", Qt::QueuedConnection);
#endif
        return;
    }
    // The solver thread: a copy of the instant for the drawing thread, once
    // that has finished the drawing before; then the run goes on.
    const auto t0 = std::chrono::steady_clock::now();
    {
        std::unique_lock lock(m_drawMutex);
        m_drawChanged.wait(lock, [this] { return !m_drawPending || m_drawQuit; });
        if (m_drawQuit) return;
        if (!m_drawState) m_drawState = std::make_unique<FlowState>();
        if (!m_drawThread.joinable()) m_drawThread = std::thread([this] { DrawingLoop(); });
    }
    CopyDisplayInput(*m_state, *m_drawState);
    // The caption of the instant, asked for before its pictures as ever.
    UpdateCaption();
    {
        std::lock_guard lock(m_drawMutex);
        m_drawPending = true;
        m_drawCores.store(DrawingTeamSize() + 1, std::memory_order_relaxed);
    }
    m_drawChanged.notify_all();
    const auto dt = std::chrono::steady_clock::now() - t0;
    m_drawNanos += std::chrono::duration_cast<std::chrono::nanoseconds>(dt).count();
}

void CMainFrame::DrawingLoop() {
    ClearUpperVectorState();
    for (;;) {
        {
            std::unique_lock lock(m_drawMutex);
            m_drawChanged.wait(lock, [this] { return m_drawPending || m_drawQuit; });
            if (m_drawQuit) return;
        }
        const auto t0 = std::chrono::steady_clock::now();
        {
            std::lock_guard serial(m_drawSerial);
            const int threads = DrawingTeamSize();
            if (m_drawingTeam.Capacity() != threads) m_drawingTeam.Resize(threads);
            m_display->UpdateAllPictures(*m_drawState, {}, &m_drawingTeam);
#ifdef AEROSTEP_MOVIES
            // The recording takes the pictures just handed over.
            if (m_movie && m_movie->Recording() && !m_movie->Capture())
                QMetaObject::invokeMethod(this, "OnMovieFrameFailed", Qt::QueuedConnection);
#endif
            // The next update is a whole output interval away: the drawing
            // members sleep now and leave the cores to the solver's team.
            m_drawingTeam.Rest();
            // The drawing leaves the upper vector state dirty, which would
            // slow the maths library's calls on this thread.
            ClearUpperVectorState();
        }
        const auto dt = std::chrono::steady_clock::now() - t0;
        m_drawBusyNanos += std::chrono::duration_cast<std::chrono::nanoseconds>(dt).count();
        {
            std::lock_guard lock(m_drawMutex);
            m_drawPending = false;
            m_drawCores.store(0, std::memory_order_relaxed);
            m_drawCount += 1;
        }
        m_drawChanged.notify_all();
    }
}

void CMainFrame::OnNotify() {
    UpdateCaption();
    m_control.m_notifyPending = 0;
}

// The solver thread's calls, queued by name (see UpdateCaption).
void CMainFrame::PostNotification() {
    QMetaObject::invokeMethod(this, "OnNotify", Qt::QueuedConnection);
}

void CMainFrame::ShowPausePressed() {
    QMetaObject::invokeMethod(this, "ShowPauseChecked", Qt::QueuedConnection);
}

void CMainFrame::ShowPauseChecked() {
    Command(ID_PAUSE)->setChecked(true);
    emit PauseShown();
}

void CMainFrame::ShowMessage(const std::string& text) {
    // Always queued: the caller may be the solver thread or hold the display lock.
    QMetaObject::invokeMethod(this, "ShowMessageBox", Qt::QueuedConnection,
                              Q_ARG(QString, QString::fromStdString(text)));
}

void CMainFrame::ShowMessageBox(const QString& text) {
    AppMessageBox(this, text);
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
