#pragma once

// The comparison window: the three schemes side by side from the main
// program's parameters, in lockstep (solver/comparison.h), with its own
// toolbar row (start, pause, reset, the quantity, isolines or surface, the
// pair of the difference pane), one pane per scheme on one colour scale and
// the difference pane. It never touches the main solver's state.
//
// Threads: the solver thread that completes an instant takes the snapshot
// (the display data of every scheme) while the states hold still and wakes
// the window's drawing thread, which draws the panes from the newest snapshot
// while the solvers go on; a change of quantity, view or size redraws on the
// interface thread. m_mutex guards the snapshots, the pane images and sizes,
// the view choice and the drawing thread's flags; nothing is drawn under it.
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "display/comparison_panes.h"
#include "platform/buffer_pool.h"
#include "solver/comparison.h"

class QAction;
class QComboBox;
class QLabel;

namespace aerostep {

class ComparisonWindow : public QWidget, private ComparisonLink {
    Q_OBJECT
  public:
    // Panes: the schemes', then the difference pane.
    static constexpr int kPanes = kMaxCompared + 1;

    ComparisonWindow(const FlowParams& params, QWidget* parent = nullptr);
    ~ComparisonWindow() override;

    // For tests: the toolbar's commands and choices, the engine, and what
    // the panes show (their images and the snapshot drawn last).
    QAction* StartAction() const { return m_start; }
    QAction* PauseAction() const { return m_pause; }
    QAction* ResetAction() const { return m_reset; }
    QAction* IsolinesAction() const { return m_isolines; }
    QAction* SurfaceAction() const { return m_surface; }
    QComboBox* QuantityBox() const { return m_quantity; }
    QComboBox* PairBox() const { return m_pair; }
    const Comparison& Engine() const { return *m_comparison; }
    QImage PaneImage(int pane) const;
    QWidget* PaneWidget(int pane) const;
    // Jt and OutIndex of each scheme in the snapshot last drawn; its count
    // of schemes (0 before the first).
    struct Shown {
        int count = 0;
        std::array<int, kMaxCompared> Jt{}, OutIndex{};
        std::array<bool, kMaxCompared> failed{};
    };
    Shown LastShown() const;
    QString MessageText() const;

    // Opens a profile window: quantity Jg (the one chosen now when negative)
    // along the line of cells through `axis` = `at`, one line per scheme in
    // one plot, redrawn at every instant the panes show. The toolbar's
    // "Профиль по x…" and "Профиль по y…" ask for `at` and call it.
    QWidget* OpenProfile(LineAxis axis, double at, int Jg = -1);
    // The picture a profile window shows now (drawn from the last snapshot).
    QImage ProfileImage(QWidget* profile) const;

  private:
    class Pane;
    class ProfileWindow;
    // ComparisonLink, on the solver threads.
    void UpdateAllPictures(const Comparison& c) override;
    void SchemeFailed(int index, const std::string& text) override;
    void AllStopped() override;

    // Draws every pane from the last snapshot at the panes' sizes and hands
    // the images over (any thread; `nodes` and `difference` are the
    // caller's).
    void DrawPanes(NodePlane& nodes, DifferenceField& difference);
    void RedrawHere();  // on the interface thread
    // A pane's size or device pixel ratio changed: records them and redraws
    // (nothing when neither changed).
    void PaneResized(int pane, QSize size, double ratio);
    // The last snapshot, held for a drawing on the interface thread.
    std::shared_ptr<const ComparisonSnapshot> CurrentSnapshot() const;
    // Repaints the open profile windows (interface thread).
    Q_INVOKABLE void UpdateProfiles();

    std::unique_ptr<Comparison> m_comparison;
    ColorScale m_scale;

    mutable std::mutex m_mutex;
    // The snapshots, reused: the last holder of one (the current pointer, a
    // drawing) hands it back for a later instant to fill.
    BufferPool<ComparisonSnapshot> m_snapshots;
    std::shared_ptr<const ComparisonSnapshot> m_current;  // guarded: the last one
    std::array<QImage, kPanes> m_images;                  // guarded
    std::array<QSize, kPanes> m_sizes;                    // guarded
    std::array<double, kPanes> m_ratios{};                // guarded: device pixels per pane pixel
    std::uint64_t m_tickets = 0, m_shownTicket = 0;       // guarded
    ViewKind m_kind = Isolines;                           // guarded
    int m_Jg = QR;                                        // guarded
    int m_pairA = 0, m_pairB = 1;                         // guarded
    Shown m_shown;                                        // guarded
    std::vector<std::string> m_failures;                  // guarded

    // The drawing thread's and the interface thread's drawing scratch.
    std::unique_ptr<NodePlane> m_drawerNodes, m_hereNodes;
    std::unique_ptr<DifferenceField> m_drawerDifference, m_hereDifference;
    // The drawing thread: draws whenever a new snapshot is pending.
    void DrawerLoop();
    std::condition_variable m_drawWake;
    bool m_drawPending = false, m_drawQuit = false;  // guarded
    std::thread m_drawer;

    std::array<Pane*, kPanes> m_panes{};
    QAction *m_start = nullptr, *m_pause = nullptr, *m_reset = nullptr;
    QAction *m_isolines = nullptr, *m_surface = nullptr;
    QComboBox *m_quantity = nullptr, *m_pair = nullptr;
    QLabel* m_message = nullptr;
    QAction *m_profileX = nullptr, *m_profileY = nullptr;
    std::vector<QPointer<QWidget>> m_profiles;  // the profile windows opened (interface thread)
};

}  // namespace aerostep
