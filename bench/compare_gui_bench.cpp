// The comparison window running the default problem to Lt = 4 with its three
// schemes: the wall time and the longest delay of the interface thread's
// event loop (how late a 1 ms heartbeat timer fired), which stays short
// because the panes are drawn on the solver threads.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

#include "ui/app.h"
#include "ui/comparison_window.h"

namespace aerostep {
namespace {

void BM_ComparisonWindowRun(benchmark::State& st) {
    double maxDelayMs = 0;
    for (auto _ : st) {
        FlowParams params;
        ComparisonWindow window(params);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.resize(1500, 820);
        window.show();
        QApplication::processEvents();

        QElapsedTimer beat;
        double worst = 0;
        QTimer heart;
        heart.setTimerType(Qt::PreciseTimer);
        QObject::connect(&heart, &QTimer::timeout, [&] {
            worst = std::max(worst, beat.nsecsElapsed() / 1e6 - 1.0);
            beat.restart();
        });
        // The end: no scheme runs any more.
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (int k = 0; k < window.Engine().Count(); ++k)
                if (window.Engine().Running(k)) return;
            loop.quit();
        });
        QElapsedTimer wall;
        wall.start();
        window.StartAction()->trigger();
        beat.start();
        heart.start(1);
        poll.start(20);
        loop.exec();
        st.SetIterationTime(wall.nsecsElapsed() / 1e9);
        heart.stop();
        maxDelayMs = std::max(maxDelayMs, worst);
    }
    st.counters["max_loop_delay_ms"] = maxDelayMs;
}
BENCHMARK(BM_ComparisonWindowRun)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
}  // namespace aerostep

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);
    aerostep::CAerostepApp::SetUpIdentity();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
