// The default Lax-Wendroff run from start to its self-pause at Lt = 4, with
// the five start-up windows in a 1600 x 1000 main window, against the same
// run without any window (with the same solver threads), apart and in
// alternating pairs; the same on the grid refined 4 times; and the run with
// the pointer moving over a map. Reported per run: the wall time, the shares
// of it that the solver thread spent at output instants (the copy of the
// state, and any wait for the drawing before) and that the drawing thread
// spent drawing, and the longest delay of the interface thread's event loop
// (how late a 1 ms heartbeat timer fired).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "bench/cpu_steal.h"
#include "bench/paired_ratio.h"
#include "solver/data.h"
#include "ui/app.h"
#include "ui/instruments.h"
#include "ui/main_frame.h"
#include "ui/message_box.h"
#include "ui/proc_2d.h"

namespace aerostep {
namespace {

class NullLink : public FrameLink {
  public:
    explicit NullLink(SolverControl& c) : m_control(c) {}
    void UpdateCaption() override {}
    void UpdateAllPictures() override {}
    void PostNotification() override { m_control.m_notifyPending = 0; }
    void ShowPausePressed() override { paused = true; }
    void ShowMessage(const std::string&) override {}
    std::atomic<bool> paused{false};

  private:
    SolverControl& m_control;
};

// The default run without any window, with the threads of the desktop
// program's solver (AEROSTEP_THREADS, else the machine's), so that it differs
// from the desktop run by the windows alone. Returns its seconds.
// A run other than the default one: the grid refined `refine` times, to Lt
// with Nout output instants.
struct RunShape {
    int refine = 1;
    double Lt = 4.0;
    int Nout = 80;
};

double RunWithoutWindows(int& Jt, const RunShape& shape = {}) {
    auto state = std::make_unique<FlowState>();
    FlowParams& p = state->params;
    p.Nx = p.Nx * shape.refine, p.Ny = p.Ny * shape.refine;
    p.Mx = p.Mx * shape.refine, p.My = p.My * shape.refine;
    p.Lt = shape.Lt, p.Nout = shape.Nout;
    state->Reinitialise();
    SolverControl control;
    NullLink link(control);
    Data data(*state, control, link);
    data.SetThreads(ThreadsFromEnvironment());
    QElapsedTimer wall;
    wall.start();
    control.Running = 1;
    control.RunEvent.Set();
    data.Resume();
    while (!link.paused) std::this_thread::sleep_for(std::chrono::microseconds(200));
    const double seconds = wall.nsecsElapsed() / 1e9;
    data.Shutdown();
    Jt = state->Jt.load();
    return seconds;
}

// What one desktop run reports beside its seconds.
struct DesktopRun {
    double seconds = 0, drawShare = 0, drawingBusyShare = 0, worstDelayMs = 0;
    int Jt = 0, drawings = 0;
};

// The desktop program's default run: its five start-up windows in a
// 1600 x 1000 main window, `drawingThreads` drawing threads (0: the default);
// with `heartbeat`, a 1 ms timer on the interface thread measures its delays
// (its wake-ups cost the run a little: the program itself has none).
DesktopRun RunWithFiveWindows(int drawingThreads, bool heartbeat, const RunShape& shape = {}) {
    DesktopRun r;
    CMainFrame frame;
    frame.State().params.Lt = shape.Lt;
    frame.State().params.Nout = shape.Nout;
    frame.SetDrawingThreads(drawingThreads);
    frame.setGeometry(0, 0, 1600, 1000);
    frame.show();
    QApplication::processEvents();

    // Heartbeat: a 1 ms timer; the gap between two ticks beyond 1 ms is the
    // time the event loop could not serve it.
    QElapsedTimer beat;
    QTimer heart;
    heart.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heart, &QTimer::timeout, [&] {
        r.worstDelayMs = std::max(r.worstDelayMs, beat.nsecsElapsed() / 1e6 - 1.0);
        beat.restart();
    });
    QEventLoop loop;
    QObject::connect(&frame, &CMainFrame::PauseShown, &loop, &QEventLoop::quit);

    QElapsedTimer wall;
    wall.start();
    frame.StartUp(shape.refine);
    beat.start();
    if (heartbeat) heart.start(1);
    loop.exec();
    // The run ends with its last pictures handed over.
    frame.WaitForPictures();
    r.seconds = wall.nsecsElapsed() / 1e9;
    heart.stop();
    r.drawShare = std::chrono::duration<double>(frame.DrawingTime()).count() / r.seconds;
    r.drawingBusyShare = std::chrono::duration<double>(frame.DrawingBusyTime()).count() / r.seconds;
    r.Jt = frame.State().Jt;
    r.drawings = frame.DrawingCount();
    frame.StopSolver();
    return r;
}

void BM_DefaultRunWithoutWindows(benchmark::State& st) {
    const bench::StealMeter steal;
    int Jt = 0;
    for (auto _ : st) st.SetIterationTime(RunWithoutWindows(Jt));
    st.counters["Jt"] = Jt;
    bench::ReportSteal(st, steal);
}
BENCHMARK(BM_DefaultRunWithoutWindows)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

void BM_DefaultRunWithFiveWindows(benchmark::State& st) {
    double maxDelayMs = 0;
    DesktopRun r;
    const bench::StealMeter steal;
    for (auto _ : st) {
        r = RunWithFiveWindows(static_cast<int>(st.range(0)), true);
        st.SetIterationTime(r.seconds);
        maxDelayMs = std::max(maxDelayMs, r.worstDelayMs);
    }
    st.counters["draw_share"] = r.drawShare;
    st.counters["drawing_busy_share"] = r.drawingBusyShare;
    st.counters["max_loop_delay_ms"] = maxDelayMs;
    st.counters["Jt"] = r.Jt;
    st.counters["drawings"] = r.drawings;
    bench::ReportSteal(st, steal);
}
// Argument: the drawing threads (0: the default, a third of the machine, at
// most four).
BENCHMARK(BM_DefaultRunWithFiveWindows)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// The desktop run over the run without windows, in pairs whose order
// alternates, so that the machine's drift touches both alike: the counters
// are the median and the mean of the pairs' ratios. Iterations are pairs;
// ask for more with --benchmark_min_time=<n>x.
void BM_DesktopOverBatch(benchmark::State& st) {
    const bench::StealMeter steal;
    int Jt = 0;
    bench::TimePairs(st, [&](bool desktop) {
        return desktop ? RunWithFiveWindows(0, false).seconds : RunWithoutWindows(Jt);
    });
    bench::ReportSteal(st, steal);
}
BENCHMARK(BM_DesktopOverBatch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

// The default problem on 960 x 320 (--refine 4) to Lt = 0.5, with an output
// instant every 0.05 time units as in the default run: the desktop run over
// the run without windows, in alternating pairs, and of the desktop runs the
// median share of the wall time that the solver spent at output instants
// (taking the copy and waiting for the drawing before: draw_share) and that
// the drawing thread spent drawing (drawing_busy_share).
void BM_RefinedDesktopOverBatch(benchmark::State& st) {
    const bench::StealMeter steal;
    const RunShape shape{4, 0.5, 10};
    int Jt = 0;
    std::vector<double> drawShares, busyShares;
    bench::TimePairs(st, [&](bool desktop) {
        if (!desktop) return RunWithoutWindows(Jt, shape);
        const DesktopRun r = RunWithFiveWindows(0, false, shape);
        drawShares.push_back(r.drawShare);
        busyShares.push_back(r.drawingBusyShare);
        return r.seconds;
    });
    const auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    st.counters["draw_share"] = median(drawShares);
    st.counters["drawing_busy_share"] = median(busyShares);
    st.counters["Jt"] = Jt;
    bench::ReportSteal(st, steal);
}
BENCHMARK(BM_RefinedDesktopOverBatch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

// The same run with a profile and a probe window open besides the five, and
// (argument 1) the pointer moving over the pressure map every 2 ms, so that
// the message pane follows it, against (argument 0) the pointer at rest.
// Reported: the longest delay of the event loop (the 1 ms heartbeat as
// above), the longest and the median handling of one pointer move (of the
// last run), and the moves made.
void BM_PointerOverAMapDuringTheRun(benchmark::State& st) {
    const bool moving = st.range(0) != 0;
    double maxDelayMs = 0, maxMoveMs = 0, medianMoveMs = 0, moves = 0;
    for (auto _ : st) {
        CMainFrame frame;
        frame.setGeometry(0, 0, 1600, 1000);
        frame.show();
        QApplication::processEvents();

        QElapsedTimer beat;
        double worst = 0, worstMove = 0;
        int count = 0;
        std::vector<double> moveTimes;
        QTimer heart;
        heart.setTimerType(Qt::PreciseTimer);
        QObject::connect(&heart, &QTimer::timeout, [&] {
            worst = std::max(worst, beat.nsecsElapsed() / 1e6 - 1.0);
            beat.restart();
        });
        QTimer pointer;
        pointer.setTimerType(Qt::PreciseTimer);
        QWidget* map = nullptr;
        QObject::connect(&pointer, &QTimer::timeout, [&] {
            if (!map) return;
            // Back and forth across the map, a pixel a move.
            const int x = 20 + (count % 600 < 300 ? count % 300 : 299 - count % 300);
            const QPointF local(x, map->height() / 2 + (count % 7));
            const QPointF global = map->mapToGlobal(local);
            QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QElapsedTimer t;
            t.start();
            QApplication::sendEvent(map, &move);
            const double ms = t.nsecsElapsed() / 1e6;
            worstMove = std::max(worstMove, ms);
            moveTimes.push_back(ms);
            ++count;
        });
        QEventLoop loop;
        QObject::connect(&frame, &CMainFrame::PauseShown, &loop, &QEventLoop::quit);

        QElapsedTimer wall;
        wall.start();
        frame.StartUp();
        frame.Analysis()->OpenProfile(QP, LineAxis::Row, 0.5);
        frame.Analysis()->OpenProbe(QP, 0.5, 0.5);
        if (auto* w = static_cast<Proc2D*>(frame.Window(Isolines, QP))) map = w->Box();
        beat.start();
        heart.start(1);
        if (moving) pointer.start(2);
        loop.exec();
        st.SetIterationTime(wall.nsecsElapsed() / 1e9);
        heart.stop();
        pointer.stop();

        maxDelayMs = std::max(maxDelayMs, worst);
        maxMoveMs = std::max(maxMoveMs, worstMove);
        moves = count;
        if (!moveTimes.empty()) {
            auto mid = moveTimes.begin() + moveTimes.size() / 2;
            std::nth_element(moveTimes.begin(), mid, moveTimes.end());
            medianMoveMs = *mid;
        }
        frame.StopSolver();
    }
    st.counters["max_loop_delay_ms"] = maxDelayMs;
    st.counters["max_move_ms"] = maxMoveMs;
    st.counters["median_move_ms"] = medianMoveMs;
    st.counters["moves"] = moves;
}
BENCHMARK(BM_PointerOverAMapDuringTheRun)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace
}  // namespace aerostep

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);
    aerostep::CAerostepApp::SetUpIdentity();
    aerostep::SetMessageSink([](const QString&) {});
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
