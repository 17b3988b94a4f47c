// Display fields, ranges and the two renderers on the developed default flow
// (240 x 80, Lax-Wendroff, 300 steps), at the picture sizes of a window and of
// a large screen; and the renderers on that flow carried onto 1920 x 640
// against the same on 240 x 80.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "bench/developed_flow.h"
#include "bench/paired_ratio.h"
#include "display/display.h"
#include "display/stereo.h"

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

// The developed flow carried onto a grid k times finer: the conserved values
// interpolated bilinearly between the centres of the coarse cells (ghosts
// included), so that the fine grid shows the same flow with k^2 times the
// nodes, without a run k times longer on it.
std::unique_ptr<FlowState> Refined(const FlowState& coarse, int k) {
    auto fine = std::make_unique<FlowState>();
    fine->params.method = coarse.params.method.load();
    fine->params.Nx = coarse.params.Nx * k, fine->params.Ny = coarse.params.Ny * k;
    fine->params.Mx = coarse.params.Mx * k, fine->params.My = coarse.params.My * k;
    fine->Reinitialise();
    // Fine array index x holds the centre of fine cell x - 2, which lies at
    // coarse array position (x - 2 + 1/2) / k - 1/2 + 2.
    const auto along = [k](int x, int last, int& c0, double& t) {
        const double c = std::clamp((x - 1.5) / k + 1.5, 0.0, double(last));
        c0 = std::min(static_cast<int>(c), last - 1);
        t = c - c0;
    };
    const FlowField& f = coarse.field;
    for (int x = 0; x <= fine->XMax; ++x) {
        int cx;
        double tx;
        along(x, coarse.XMax, cx, tx);
        for (int y = 0; y <= fine->YMax; ++y) {
            int cy;
            double ty;
            along(y, coarse.YMax, cy, ty);
            const auto mix = [&](const GridArray& a) {
                const double low = a[f.Idx(cx, cy)] * (1 - tx) + a[f.Idx(cx + 1, cy)] * tx;
                const double high = a[f.Idx(cx, cy + 1)] * (1 - tx) + a[f.Idx(cx + 1, cy + 1)] * tx;
                return low * (1 - ty) + high * ty;
            };
            fine->field.Set(x, y, {mix(f.rho), mix(f.rhoU), mix(f.rhoV), mix(f.energy)});
        }
    }
    return fine;
}

// The developed flow on 240 x 80 and on 1920 x 640, each with its display.
struct TwoGrids {
    TwoGrids() : fine(Refined(*Flow().state, 8)) { fineDisplay.UpdateAllPictures(*fine); }
    std::unique_ptr<FlowState> fine;
    Display fineDisplay;
};

TwoGrids& Grids() {
    static TwoGrids g;
    return g;
}

// Seconds of one call.
template <class F>
double Seconds(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

constexpr int kBigW = 1600, kBigH = 600;

// A picture of 1600 x 600 of the flow on 1920 x 640 against the same on
// 240 x 80, timed in pairs: ratio_median is the time on the fine grid over
// that on the default one.
void BM_IsolineMapFineGrid(benchmark::State& st) {
    TwoGrids& g = Grids();
    Display& coarse = Flow().display;
    QImage img(kBigW, kBigH, QImage::Format_RGB32);
    bench::TimePairs(st, [&](bool fine) {
        img.fill(Qt::white);
        return Seconds([&] {
            (fine ? g.fineDisplay : coarse).DrawIsolineMap(img, kBigW, kBigH, QP);
            benchmark::DoNotOptimize(img.constBits());
        });
    });
}
BENCHMARK(BM_IsolineMapFineGrid)->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_SurfaceFineGrid(benchmark::State& st) {
    TwoGrids& g = Grids();
    Display& coarse = Flow().display;
    QImage img(kBigW, kBigH, QImage::Format_RGB32);
    ViewSettings v;
    v.centre = QPoint(kBigH / 2, kBigH / 2);
    bench::TimePairs(st, [&](bool fine) {
        return Seconds([&] {
            (fine ? g.fineDisplay : coarse).DrawSurface(img, kBigW, kBigH, QP, Surface, 0, v);
            benchmark::DoNotOptimize(img.constBits());
        });
    });
}
BENCHMARK(BM_SurfaceFineGrid)->Unit(benchmark::kMillisecond)->Iterations(60);

// The stereogram of a 1600 x 600 window: its two panes, laid out as the
// window lays them out.
void BM_StereogramFineGrid(benchmark::State& st) {
    TwoGrids& g = Grids();
    Display& coarse = Flow().display;
    const StereoLayout layout = LayoutStereo(kBigW, kBigH, ViewSettings().stereoShift);
    const int leftW = std::min(layout.halfW, kBigW - kStereoBar);
    const int rightW = kBigW - leftW - kStereoBar;
    QImage left(leftW, kBigH, QImage::Format_RGB32), right(rightW, kBigH, QImage::Format_RGB32);
    bench::TimePairs(st, [&](bool fine) {
        Display& d = fine ? g.fineDisplay : coarse;
        return Seconds([&] {
            ViewSettings v;
            v.centre = layout.rightCentre;
            d.DrawSurface(right, rightW, kBigH, QM, Stereogram, kRightPaneAngle, v);
            v.centre = layout.leftCentre;
            d.DrawSurface(left, leftW, kBigH, QM, Stereogram, kLeftPaneAngle, v);
            benchmark::DoNotOptimize(left.constBits());
            benchmark::DoNotOptimize(right.constBits());
        });
    });
}
BENCHMARK(BM_StereogramFineGrid)->Unit(benchmark::kMillisecond)->Iterations(60);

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
