// Display fields, ranges and the two renderers on the developed default flow
// (240 x 80, Lax-Wendroff, 300 steps), at the picture sizes of a window and of
// a large screen.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <memory>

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

void BM_FieldsAndRanges(benchmark::State& st) {
    Developed& d = Flow();
    for (auto _ : st) {
        d.display.CalcDisplayFields(*d.state);
        d.display.CalcRangesAndLevels();
        benchmark::DoNotOptimize(d.display.Data().range[QM].max);
    }
}
BENCHMARK(BM_FieldsAndRanges)->Unit(benchmark::kMicrosecond);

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
