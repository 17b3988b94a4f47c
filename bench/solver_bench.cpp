// The three schemes on the default 240 x 80 problem: one time step of the
// developed flow at 1 to 16 threads, on an idle and on a loaded machine, the
// Lax-Wendroff sweeps alone, the whole run to Lt, and the exact Riemann
// solver on the faces of a developed flow.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/cpu_steal.h"
#include "bench/developed_flow.h"
#include "solver/lax_wendroff.h"
#include "tests/solver/riemann_direct.h"

namespace aerostep {
namespace {

using bench::Developed;

// One time step of the developed flow with range(1) threads; with range(2),
// beside as many busy threads as the machine has, as other programs would
// load it.
class BusyThreads {
  public:
    explicit BusyThreads(int count) {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this] {
                volatile double x = 1.0;
                while (!m_stop.load(std::memory_order_relaxed)) x = x * 1.0000001 + 1e-9;
            });
    }
    ~BusyThreads() {
        m_stop = true;
        for (std::thread& t : m_threads) t.join();
    }

  private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

void BM_TimeStep(benchmark::State& st) {
    const int threads = static_cast<int>(st.range(1));
    // The load runs from the start, so that the steps measured are those of
    // a solver that has met it.
    const int busy = st.range(2) != 0 ? static_cast<int>(std::thread::hardware_concurrency()) : 0;
    BusyThreads load(busy);
    Developed d(static_cast<int>(st.range(0)), 300, threads);
    const bench::StealMeter steal;
    for (auto _ : st) {
        d.data.TimeStep();
        benchmark::DoNotOptimize(d.state->field.rho[d.state->field.Idx(100, 40)]);
    }
    st.counters["threads"] = threads;
    bench::ReportSteal(st, steal);
}

void TimeStepArgs(benchmark::internal::Benchmark* b, int method) {
    b->ArgNames({"method", "threads", "loaded"});
    for (const int threads : {1, 2, 4, 8, 16}) b->Args({method, threads, 0});
    for (const int threads : {1, 16}) b->Args({method, threads, 1});
    b->Unit(benchmark::kMicrosecond)->UseRealTime();
}
BENCHMARK(BM_TimeStep)->Name("TimeStep/LaxWendroff")->Apply([](auto* b) {
    TimeStepArgs(b, LaxWendroff);
});
BENCHMARK(BM_TimeStep)->Name("TimeStep/Godunov")->Apply([](auto* b) { TimeStepArgs(b, Godunov); });
BENCHMARK(BM_TimeStep)->Name("TimeStep/Harten")->Apply([](auto* b) { TimeStepArgs(b, Harten); });

// One Harten step on one thread with the sweeps built for the baseline, AVX2
// and AVX-512 (skipped where the processor lacks it).
void BM_HartenIsa(benchmark::State& st) {
    const SweepIsa isa = static_cast<SweepIsa>(st.range(0));
    if (!SweepIsaAvailable(isa)) {
        st.SkipWithError("not on this processor");
        return;
    }
    Developed d(Harten);
    d.data.SetSweepIsa(isa);
    for (auto _ : st) {
        d.data.TimeStep();
        benchmark::DoNotOptimize(d.state->field.rho[d.state->field.Idx(100, 40)]);
    }
}
BENCHMARK(BM_HartenIsa)
    ->ArgName("isa")
    ->Arg(static_cast<int>(SweepIsa::Baseline))
    ->Arg(static_cast<int>(SweepIsa::Avx2))
    ->Arg(static_cast<int>(SweepIsa::Avx512))
    ->Name("HartenStep/isa")
    ->Unit(benchmark::kMicrosecond);

// The Lax-Wendroff sweeps of one step alone, shared by range(1) members of a
// team as a step would share them (each block's sweep on at most the members
// its wavefront keeps busy): range(0) 0 along x (blocks A and B), 1 along y
// (C and D), on the developed default flow, restored before each sweep.
// Beside TimeStep it shows what the wavefront gives without the scan and the
// boundary fills.
void BM_LaxWendroffSweeps(benchmark::State& st) {
    const bool alongX = st.range(0) == 0;
    const int members = static_cast<int>(st.range(1));
    Developed d(LaxWendroff);
    FlowState& s = *d.state;
    const auto developed = std::make_unique<FlowField>(s.field);
    WorkerTeam team(members);
    LaxWendroffSweeps lw(s, team);
    lw.Size(members, s.field.extent);
    const double r = 0.0025 / (alongX ? s.Dx : s.Dy);  // about the developed flow's step
    const bench::StealMeter steal;
    for (auto _ : st) {
        st.PauseTiming();
        s.field = *developed;
        st.ResumeTiming();
        if (alongX) {
            lw.SweepX(2, s.XFront, 2, s.YTop, r, members);
            lw.SweepX(2, s.XLast, s.YTop + 1, s.YLast, r, members);
        } else {
            lw.SweepY(2, s.XFront, 2, s.YLast, r, members);
            lw.SweepY(s.XFront + 1, s.XLast, s.YTop + 1, s.YLast, r, members);
        }
        benchmark::DoNotOptimize(s.field.rho[s.field.Idx(100, 40)]);
    }
    st.counters["members"] = members;
    bench::ReportSteal(st, steal);
}
BENCHMARK(BM_LaxWendroffSweeps)
    ->ArgNames({"y", "members"})
    ->ArgsProduct({{0, 1}, {1, 2, 4, 8, 16}})
    ->Name("LaxWendroffSweeps")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// A whole default run to Lt without pictures.
void BM_DefaultRun(benchmark::State& st) {
    const bench::StealMeter steal;
    for (auto _ : st) {
        Developed d(static_cast<int>(st.range(0)), 0);
        while (d.state->Time <= d.state->params.Lt && d.data.TimeStep()) {
        }
        st.counters["steps"] = d.state->Jt.load();
    }
    bench::ReportSteal(st, steal);
}
BENCHMARK(BM_DefaultRun)
    ->Arg(LaxWendroff)
    ->Name("DefaultRun/LaxWendroff")
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK(BM_DefaultRun)
    ->Arg(Godunov)
    ->Name("DefaultRun/Godunov")
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK(BM_DefaultRun)
    ->Arg(Harten)
    ->Name("DefaultRun/Harten")
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

// The Riemann problems of one step of the developed Godunov flow, line by
// line as the sweeps pose them: the x faces of blocks A and B and the y faces
// of blocks C and D (all from the state before the step).
struct FaceSet {
    std::vector<double> p, rho, u;  // cells of all lines, one after another
    std::vector<int> first, last;   // cell range of each line
    int faces = 0;

    FaceSet() {
        Developed d(Godunov);
        const FlowState& s = *d.state;
        auto line = [&](bool alongX, int fixed, int lo, int hi) {
            first.push_back(static_cast<int>(p.size()));
            for (int n = lo - 1; n <= hi + 1; ++n) {
                const CellState c = alongX ? s.field.At(n, fixed) : s.field.At(fixed, n);
                rho.push_back(c.rho);
                u.push_back((alongX ? c.rhoU : c.rhoV) / c.rho);
                p.push_back(s.gc.Gm1 *
                            (c.energy - (c.rhoU * c.rhoU + c.rhoV * c.rhoV) / (2 * c.rho)));
            }
            last.push_back(static_cast<int>(p.size()) - 1);
            faces += hi - lo + 2;
        };
        for (int y = 2; y <= s.YTop; ++y) line(true, y, 2, s.XFront);
        for (int y = s.YTop + 1; y <= s.YLast; ++y) line(true, y, 2, s.XLast);
        for (int x = 2; x <= s.XFront; ++x) line(false, x, 2, s.YLast);
        for (int x = s.XFront + 1; x <= s.XLast; ++x) line(false, x, s.YTop + 1, s.YLast);
    }
};

const FaceSet& Faces() {
    static const FaceSet set;
    return set;
}

enum RiemannVariant { kOneByOne, kLineByLine, kDirect };

void BM_Riemann(benchmark::State& st) {
    const FaceSet& f = Faces();
    Developed d(Godunov, 0);
    const RiemannGas gas = d.data.Gas();
    std::vector<RiemannResult> out(f.p.size());
    const double Po = d.state->params.Po, Ro = d.state->params.Ro;
    std::string report;
    long steps = 0;
    for (auto _ : st) {
        steps = 0;
        for (size_t l = 0; l < f.first.size(); ++l) {
            const int a = f.first[l], b = f.last[l];
            if (st.range(0) == kLineByLine) {
                d.data.RiemannFaces(gas, 0, b - a - 1, f.p.data() + a, f.rho.data() + a,
                                    f.u.data() + a, out.data() + a);
            } else {
                for (int i = a; i < b; ++i) {
                    out[i] =
                        st.range(0) == kDirect
                            ? testing::RiemannDirect(gas, Po, Ro, f.p[i], f.rho[i], f.u[i],
                                                     f.p[i + 1], f.rho[i + 1], f.u[i + 1], report)
                            : d.data.Riemann(gas, f.p[i], f.rho[i], f.u[i], f.p[i + 1],
                                             f.rho[i + 1], f.u[i + 1]);
                }
            }
            for (int i = a; i < b; ++i) steps += out[i].count;
        }
        benchmark::DoNotOptimize(out.data());
    }
    st.counters["faces"] = f.faces;
    st.counters["newton_steps_per_face"] = static_cast<double>(steps) / f.faces;
    st.counters["ns_per_face"] = benchmark::Counter(
        static_cast<double>(f.faces) * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Riemann)->Arg(kOneByOne)->Name("Riemann/one_by_one")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Riemann)
    ->Arg(kLineByLine)
    ->Name("Riemann/line_by_line")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Riemann)->Arg(kDirect)->Name("Riemann/direct")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace aerostep

BENCHMARK_MAIN();
