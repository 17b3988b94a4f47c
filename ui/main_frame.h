#pragma once

#include <QBasicTimer>
#include <QMainWindow>
#include <QRect>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "display/display.h"
#include "display/view_settings.h"
#include "platform/worker_team.h"
#include "solver/flow_state.h"
#include "solver/frame_link.h"
#include "solver/run_history.h"
#include "solver/run_snapshot.h"
#include "solver/solver_control.h"
#include "ui/window_layout.h"

class QAction;
class QActionGroup;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;

namespace aerostep {

class Data;
class Instruments;
class QuantityWindow;
class SheetDialog;
class KeyLockIndicators;
class MovieRecording;

// Action of the rotate/tilt auto-repeat, chosen by the mouse region.
enum RepeatDirection : int { TiltForward = 1, RotateLeft = 2, RotateRight = 3, TiltBack = 4 };

// The main window: a multi-document area with the menu, the toolbar and the
// status bar. It owns the flow, the solver thread, the display data and the
// view settings that the quantity windows draw with, and it is the solver's
// FrameLink: every call of the solver thread is handed to the interface thread
// by a queued call and never waits for it.
class CMainFrame : public QMainWindow, public FrameLink {
    Q_OBJECT
  public:
    CMainFrame();
    ~CMainFrame() override;

    // Start-up: colour scale, flow, suspended solver, first pictures, the five
    // initial windows tiled, then the solver running. `refine` multiplies the
    // grid of the default problem (Nx, Ny, Mx, My) first.
    void StartUp(int refine = 1);
    // Opens (if missing) and, when asked, redraws the window of Jg in `kind`.
    void ShowQuantity(int Jg, ViewKind kind, bool redraw);
    // The quantity command: target Jg, open it in m_newKind, bring it to the top.
    void OpenQuantity(int Jg);
    // Runs the rotate/tilt step of m_repeatDir now and every 50 ms (or stops).
    void AutoRepeat(bool start);
    // Ends and joins the solver thread, then the drawing thread; closing the
    // frame does it too.
    void StopSolver();
    // Waits until the pictures of every update asked for so far are handed
    // over to their windows.
    void WaitForPictures();

    // FrameLink, called on the solver thread (UpdateCaption and
    // UpdateAllPictures also on the interface thread).
    void UpdateCaption() override;
    void UpdateAllPictures() override;
    void PostNotification() override;
    void ShowPausePressed() override;
    void ShowMessage(const std::string& text) override;
    // The drawing team and the interface thread, which paints what it hands
    // over, while a drawing is in flight.
    int CoresInUse() const override { return m_drawCores.load(std::memory_order_relaxed); }

    // The caption text for the current method, Jt, Time and Lt.
    QString CaptionText() const;

    // The window table (the display's, one entry per quantity and
    // presentation); entries are set and cleared on the interface thread
    // under the display lock, so the solver never asks a closed window for
    // its pictures.
    QuantityWindow* Window(ViewKind kind, int Jg) const;
    void DetachWindow(QuantityWindow* w);

    // The arrangements of the Window menu.
    void TileHorizontally();
    void TileVertically();
    void Cascade();
    void ArrangeIcons();

    QAction* Command(int id) const;
    QMdiArea* MdiArea() const { return m_mdi; }
    QToolBar* ToolBar() const { return m_toolBar; }
    QLabel* ReadyPane() const { return m_readyPane; }

    FlowState& State() { return *m_state; }
    SolverControl& Control() { return m_control; }
    Data& Solver() { return *m_solver; }
    Display& Disp() { return *m_display; }
    SharedViewSettings& View() { return m_view; }
    // The View menu's "Подписи": maps drawn as labelled figures (any thread).
    bool ShowLabels() const { return m_showLabels.load(); }
    void SetShowLabels(bool on);
    SheetDialog* Sheet() const { return m_sheet; }
    // The run's history, which the solver records after every step.
    const RunHistory& History() const { return *m_runHistory; }
    // Probes, profiles and the Analysis menu's dialogs (instruments.h).
    Instruments* Analysis() const { return m_instruments; }

    // Time the solver thread has spent in UpdateAllPictures (taking the copy
    // of an instant, and waiting for the drawing before it), and the
    // updates drawn and handed over.
    std::chrono::nanoseconds DrawingTime() const {
        return std::chrono::nanoseconds(m_drawNanos.load());
    }
    int DrawingCount() const { return m_drawCount.load(); }
    // Time the drawing thread has spent drawing those updates.
    std::chrono::nanoseconds DrawingBusyTime() const {
        return std::chrono::nanoseconds(m_drawBusyNanos.load());
    }

    // Threads that compute the display data and draw the pictures of the
    // solver's updates, the drawing thread among them: n >= 1, or 0 for the
    // default; never more than the pieces the open windows' pictures may be
    // cut into (Display::UpdateAllPictures). Takes effect at the next
    // picture update; any thread may call it.
    void SetDrawingThreads(int n) { m_drawingThreads = n < 0 ? 0 : n; }
    int DrawingThreads() const;

    // Display settings and the state of the commands (interface thread).
    ViewKind m_newKind = Isolines;
    ViewKind m_activeKind = Isolines;
    int m_activeJg = 0;
    int m_childShow = 1;  // 1 normal, 3 maximised: show state of new windows
    ColorMapId m_newColorMap = ColorMapId::Design;  // colour map of new windows
    int m_repeatBusy = 0;
    int m_repeatDir = 0;
    QRect m_childRect{QPoint(50, 10), QPoint(449, 309)};  // (50, 10)-(450, 310)
    // The recording, for tests: null when none was started.
    MovieRecording* Movie() const { return m_movie.get(); }

  signals:
    // The solver paused itself and the Pause button now shows it.
    void PauseShown();
    // A caption was set (from the notification or a picture update).
    void CaptionUpdated();

  protected:
    void closeEvent(QCloseEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void changeEvent(QEvent* e) override;

  private:
    void Tile(TileOrientation orientation);
    // The windows still stand where the start-up tiling put them.
    bool StartUpLayoutUntouched() const;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    // The Analysis menu, one line an item (main_frame_analysis.cpp).
    void CreateAnalysisMenu();
    // The View menu's colour maps, of the active window or of all windows
    // (main_frame_colours.cpp).
    void CreateColorMapMenu(QMenu* view);
    void SetColorMap(ColorMapId map, bool allWindows);
    void RebuildWindowMenu();
    // Called on the interface thread, also queued from the solver thread.
    Q_INVOKABLE void SetCaption(const QString& text);
    Q_INVOKABLE void OnNotify();
    Q_INVOKABLE void ShowPauseChecked();
    Q_INVOKABLE void ShowMessageBox(const QString& text);
    // A movie frame could not be written: the recording stops with a message.
    Q_INVOKABLE void OnMovieFrameFailed();

    // The caption last set by UpdateCaption or the parameters dialog; the
    // window keeps it even while a quantity window is maximised (the MDI
    // area would append the child's title).
    QString m_caption;
    bool m_settingCaption = false;

    // Commands.
    void OnStart();
    void OnPause();
    void OnReset();
    void OnRefresh();
    void OnParameters();
    void OnColor();
    void OnZoom(double step);
    void OnRotate(int step);
    void OnTilt(int step);
    void OnPrintSetup();
    void RepeatStep();

    QuantityWindow* CreateWindow(int Jg, ViewKind kind);

    // The File menu's run file, export and picture commands
    // (main_frame_files.cpp).
    void AddFileCommands(QMenu* file);
    void OnSaveRun();
    void OnOpenRun();
    void OnExport(int id);
    void OnSavePicture();
    // "Записать видео…" (main_frame_movie.cpp, with FFmpeg's libraries):
    // starts recording the active window, or all windows, or stops it.
    void AddMovieCommand(QMenu* file);
    void OnRecordMovie();
    void StopMovie(const QString& failure = {});
    // A copy of the run between two time steps; the run goes on meanwhile.
    std::unique_ptr<RunSnapshot> CopyRun();

    std::unique_ptr<FlowState> m_state;
    SolverControl m_control;
    std::unique_ptr<Display> m_display;
    SharedViewSettings m_view;
    std::unique_ptr<RunHistory> m_runHistory;  // recorded by m_solver, which ends first
    std::atomic<bool> m_showLabels{false};
    // The recording in progress, captured after every picture update.
    std::shared_ptr<MovieRecording> m_movie;  // set once in the constructor
    QAction* m_movieAction = nullptr;
    std::unique_ptr<Data> m_solver;
    SheetDialog* m_sheet = nullptr;
    Instruments* m_instruments = nullptr;  // a child: outlives the solver thread

    QMdiArea* m_mdi = nullptr;
    QToolBar* m_toolBar = nullptr;
    QMenu* m_windowMenu = nullptr;
    QLabel* m_readyPane = nullptr;
    KeyLockIndicators* m_indicators = nullptr;
    QActionGroup* m_runGroup = nullptr;
    QActionGroup* m_kindGroup = nullptr;
    QBasicTimer m_repeatTimer;
    // The start-up tiling waits for the area's final size (see eventFilter).
    bool m_startUpTilePending = false;
    std::vector<QRect> m_startUpRects;

    std::atomic<long long> m_drawNanos{0};
    std::atomic<int> m_drawCount{0};
    std::atomic<long long> m_drawBusyNanos{0};

    // The solver's updates are drawn on the drawing thread from a copy of
    // the state taken at the instant, while the solver goes on with its
    // steps; an update waits only for the drawing of the one before.
    void DrawingLoop();
    void StopDrawing();
    // The threads of the next drawing, the drawing thread among them.
    int DrawingTeamSize() const;
    // The copy: written by the solver thread while no drawing is pending,
    // read by the drawing thread while one is.
    std::unique_ptr<FlowState> m_drawState;
    std::mutex m_drawMutex;
    std::condition_variable m_drawChanged;
    bool m_drawPending = false;       // guarded by m_drawMutex
    bool m_drawQuit = false;          // guarded by m_drawMutex
    std::atomic<int> m_drawCores{0};  // CoresInUse: set with a drawing, cleared at its end
    // Held while Display::UpdateAllPictures runs: on the drawing thread, or
    // on the interface thread for its own updates (start-up, a run opened).
    std::mutex m_drawSerial;
    // The team of the drawing thread, its owner; the interface thread's
    // updates run without it.
    std::atomic<int> m_drawingThreads{0};
    WorkerTeam m_drawingTeam;
    std::thread m_drawThread;
};

}  // namespace aerostep
