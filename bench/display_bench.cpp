// Display fields, ranges and the two renderers on the developed default flow
// (240 x 80, Lax-Wendroff, 300 steps), at the picture sizes of a window and of
// a large screen.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <memory>
#include <utility>
#include <vector>

#include "bench/developed_flow.h"
#include "display/display.h"

namespace aerostep {
namespace {

// The developed flow and its display data, built once for all benchmarks.
struct Developed : bench::Developed {
    Developed() { display.UpdateAllPictures(*state); }
    Display display;
};

Developed& Flow() {
    static Developed d;
    return d;
}

// The display fields, ranges and levels on a team of range(0) members (1:
// the serial code).
void BM_FieldsAndRanges(benchmark::State& st) {
    Developed& d = Flow();
    WorkerTeam team(static_cast<int>(st.range(0)));
    auto data = std::make_unique<DisplayData>();
    for (auto _ : st) {
        CalcDisplayData(*d.state, *data, &team);
        benchmark::DoNotOptimize(data->range[QM].max);
    }
}
BENCHMARK(BM_FieldsAndRanges)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The five start-up windows of the desktop program (isolines of H, P, M at
// 1600 x 200, surfaces of R and S at 1600 x 200) as one picture update: data
// and pictures, on a team of range(0) members.
class StartUpWindow : public PictureTarget {
  public:
    StartUpWindow(ViewKind kind, int Jg) : m_kind(kind), m_Jg(Jg) {}
    void RequestPictures(std::vector<PictureRequest>& out) override {
        PictureRequest r;
        r.slot = m_slot;
        r.kind = m_kind;
        r.Jg = m_Jg;
        r.W = 1600, r.H = 200;
        r.view.centre = QPoint(100, 100);
        out.push_back(r);
    }

  private:
    std::shared_ptr<PictureSlot> m_slot = std::make_shared<PictureSlot>();
    ViewKind m_kind;
    int m_Jg;
};

void BM_UpdateAllPictures(benchmark::State& st) {
    Developed& d = Flow();
    Display display;
    std::vector<std::unique_ptr<StartUpWindow>> windows;
    for (auto [kind, Jg] :
         {std::pair{Isolines, QH}, {Isolines, QP}, {Isolines, QM}, {Surface, QR}, {Surface, QS}}) {
        windows.push_back(std::make_unique<StartUpWindow>(kind, Jg));
        display.Pictures().Set(kind, Jg, windows.back().get());
    }
    WorkerTeam team(static_cast<int>(st.range(0)));
    for (auto _ : st) display.UpdateAllPictures(*d.state, {}, &team);
}
BENCHMARK(BM_UpdateAllPictures)
    ->Arg(1)
    ->Arg(2)
    ->Arg(5)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_IsolineMap(benchmark::State& st) {
    Developed& d = Flow();
    const int W = static_cast<int>(st.range(0)), H = static_cast<int>(st.range(1));
    QImage img(W, H, QImage::Format_RGB32);
    for (auto _ : st) {
        img.fill(Qt::white);
        d.display.DrawIsolineMap(img, W, H, QP);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_IsolineMap)->Args({400, 300})->Args({1600, 600})->Unit(benchmark::kMillisecond);

void BM_Surface(benchmark::State& st) {
    Developed& d = Flow();
    const int W = static_cast<int>(st.range(0)), H = static_cast<int>(st.range(1));
    QImage img(W, H, QImage::Format_RGB32);
    ViewSettings v;
    v.centre = QPoint(std::min(W, H) / 2, std::min(W, H) / 2);
    for (auto _ : st) {
        d.display.DrawSurface(img, W, H, QP, Surface, 0, v);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_Surface)->Args({400, 300})->Args({1200, 900})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace aerostep

// The renderers' texts need fonts: run inside a QGuiApplication (offscreen).
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
