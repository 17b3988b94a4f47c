// The instruments' costs beside what they serve: a Lax-Wendroff step of the
// developed default flow with and without four probes recording (timed in
// pairs of steps, the order alternating, and as two benchmarks), one Record
// of four probes, of none, and of four while a reader copies, a reader's
// copy of a whole history, and the profile and probe-history pictures of
// 800 x 400 beside the isoline map of the same size.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "bench/developed_flow.h"
#include "bench/paired_ratio.h"
#include "display/color_scale.h"
#include "display/instrument_plots.h"
#include "display/isoline_map.h"
#include "display/quantities.h"
#include "solver/probes.h"

namespace aerostep {
namespace {

using bench::Developed;
using Clock = std::chrono::steady_clock;

// Behind the bow shock, at the step's corner, above the step, near the outlet.
void AddFourProbes(ProbeSet& probes) {
    probes.Add(0.55, 0.1);
    probes.Add(0.6, 0.2);
    probes.Add(1.5, 0.5);
    probes.Add(2.9, 0.8);
}

// range(0) probes recording after every step.
void BM_LaxWendroffStep(benchmark::State& st) {
    Developed d;
    ProbeSet probes;
    if (st.range(0) > 0) AddFourProbes(probes);
    for (auto _ : st) {
        d.data.TimeStep();
        probes.Record(*d.state);
        benchmark::DoNotOptimize(d.state->field.rho[d.state->field.Idx(100, 40)]);
    }
}
BENCHMARK(BM_LaxWendroffStep)
    ->ArgName("probes")
    ->Arg(0)
    ->Arg(4)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// Pairs of steps, one of them recording four probes, in alternating order;
// the counters are the median and the mean of (with / without) over the pairs.
void BM_LaxWendroffStepPaired(benchmark::State& st) {
    Developed d;
    ProbeSet none, four;
    AddFourProbes(four);
    bench::TimePairs(st, [&](bool record) {
        ProbeSet& probes = record ? four : none;
        const auto t0 = Clock::now();
        d.data.TimeStep();
        probes.Record(*d.state);
        return std::chrono::duration<double>(Clock::now() - t0).count();
    });
}
BENCHMARK(BM_LaxWendroffStepPaired)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One Record of four probes on the developed flow, and of none (the
// program's set while no probe window is open).
void BM_RecordFourProbes(benchmark::State& st) {
    Developed d(LaxWendroff, 300);
    ProbeSet probes;
    AddFourProbes(probes);
    int Jt = d.state->Jt;
    for (auto _ : st) {
        d.state->Jt = ++Jt;
        probes.Record(*d.state);
    }
}
BENCHMARK(BM_RecordFourProbes)->Unit(benchmark::kNanosecond);

void BM_RecordNoProbes(benchmark::State& st) {
    Developed d(LaxWendroff, 10);
    ProbeSet probes;
    for (auto _ : st) probes.Record(*d.state);
}
BENCHMARK(BM_RecordNoProbes)->Unit(benchmark::kNanosecond);

// Record of four probes while another thread brings a copy of one of them
// up to date as fast as it can (a window drawing without pause: the worst
// case, far more often than the program's redraws).
void BM_RecordFourProbesWhileRead(benchmark::State& st) {
    Developed d(LaxWendroff, 10);
    ProbeSet probes;
    AddFourProbes(probes);
    const int id = probes.List().front().id;
    std::atomic<bool> done{false};
    std::atomic<long> reads{0};
    std::thread reader([&] {
        ProbeHistory h;
        while (!done.load(std::memory_order_relaxed)) {
            probes.Read(id, h);
            reads.fetch_add(1, std::memory_order_relaxed);
        }
    });
    int Jt = d.state->Jt;
    for (auto _ : st) {
        d.state->Jt = ++Jt;
        probes.Record(*d.state);
    }
    done = true;
    reader.join();
    st.counters["reads"] = static_cast<double>(reads.load());
}
BENCHMARK(BM_RecordFourProbesWhileRead)->Unit(benchmark::kNanosecond)->UseRealTime();

// A reader's first copy of a whole history (a probe window opened late in a
// long run): the longest a reader can keep the solver's Record waiting.
void BM_ReadWholeHistory(benchmark::State& st) {
    Developed d(LaxWendroff, 10);
    ProbeSet probes;
    const int id = probes.Add(0.55, 0.1);
    for (int k = 0; k < kProbeHistory; ++k) {
        d.state->Jt = k + 1;
        probes.Record(*d.state);
    }
    for (auto _ : st) {
        ProbeHistory h;
        probes.Read(id, h);
        benchmark::DoNotOptimize(h.samples.data());
    }
}
BENCHMARK(BM_ReadWholeHistory)->Unit(benchmark::kMicrosecond);

struct Pictures {
    Pictures() {
        CalcDisplayData(*flow.state, *data);
        BuildColorScale(scale);
        ProbeSet probes;
        const int id = probes.Add(0.55, 0.1);
        for (int k = 0; k < kProbeHistory; ++k) {
            flow.state->Jt = k + 1;
            flow.state->Time = 0.0025 * k;
            // A value that moves at every step, as a probe in unsteady flow.
            flow.state->field.rho[flow.state->field.Idx(46, 10)] =
                1.4 + 0.5 * std::sin(0.001 * k) + 0.1 * (k % 7);
            probes.Record(*flow.state);
        }
        probes.Read(id, history);
    }
    Developed flow;
    std::unique_ptr<DisplayData> data = std::make_unique<DisplayData>();
    ColorScale scale;
    ProbeHistory history;
};

Pictures& SharedPictures() {
    static Pictures p;
    return p;
}

void BM_ProfilePicture(benchmark::State& st) {
    Pictures& p = SharedPictures();
    QImage img(800, 400, QImage::Format_RGB32);
    InstrumentScratch scratch;
    const NodeLine line = PickNodeLine(ChannelGridOf(p.data->grid), LineAxis::Row, 0.1);
    for (auto _ : st) {
        DrawProfilePicture(img, 800, 400, *p.data, line, QP, "P", scratch);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_ProfilePicture)->Unit(benchmark::kMicrosecond);

void BM_HistoryPicture(benchmark::State& st) {
    Pictures& p = SharedPictures();
    QImage img(800, 400, QImage::Format_RGB32);
    InstrumentScratch scratch;
    for (auto _ : st) {
        DrawHistoryPicture(img, 800, 400, p.history, QR, "R", 1.4, scratch);
        benchmark::DoNotOptimize(img.constBits());
    }
    st.counters["samples"] = static_cast<double>(p.history.samples.size());
}
BENCHMARK(BM_HistoryPicture)->Unit(benchmark::kMicrosecond);

void BM_IsolineMap800x400(benchmark::State& st) {
    Pictures& p = SharedPictures();
    QImage img(800, 400, QImage::Format_RGB32);
    for (auto _ : st) {
        img.fill(Qt::white);
        DrawIsolineMap(img, 800, 400, QP, *p.data, p.scale);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_IsolineMap800x400)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace aerostep

// The pictures' texts need fonts: run inside a QGuiApplication (offscreen).
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
