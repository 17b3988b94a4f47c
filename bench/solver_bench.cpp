// The three schemes on the default 240 x 80 problem: one time step of the
// developed flow, the whole run to Lt, and the exact Riemann solver on the
// faces of a developed flow.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/developed_flow.h"

namespace aerostep {
namespace {

using bench::Developed;

void BM_TimeStep(benchmark::State& st) {
    Developed d(static_cast<int>(st.range(0)));
    for (auto _ : st) {
        d.data.TimeStep();
        benchmark::DoNotOptimize(d.state->field.rho[Idx(100, 40)]);
    }
}
BENCHMARK(BM_TimeStep)
    ->Arg(LaxWendroff)
    ->Name("TimeStep/LaxWendroff")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TimeStep)->Arg(Godunov)->Name("TimeStep/Godunov")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TimeStep)->Arg(Harten)->Name("TimeStep/Harten")->Unit(benchmark::kMicrosecond);

// A Lax-Wendroff step of the developed flow with the sweeps shared by a team
// of 1, 2, 4, 8 or 16 threads.
void BM_LaxWendroffThreads(benchmark::State& st) {
    Developed d(LaxWendroff);
    d.data.SetThreads(static_cast<int>(st.range(0)));
    for (auto _ : st) {
        d.data.TimeStep();
        benchmark::DoNotOptimize(d.state->field.rho[Idx(100, 40)]);
    }
}
BENCHMARK(BM_LaxWendroffThreads)
    ->RangeMultiplier(2)
    ->Range(1, 16)
    ->Name("TimeStep/LaxWendroff/threads")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// A whole default run to Lt without pictures.
void BM_DefaultRun(benchmark::State& st) {
    for (auto _ : st) {
        Developed d(static_cast<int>(st.range(0)), 0);
        while (d.state->Time <= d.state->params.Lt && d.data.TimeStep()) {
        }
        st.counters["steps"] = d.state->Jt.load();
    }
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
                    out[i] = st.range(0) == kDirect
                                 ? d.data.RiemannDirect(gas, f.p[i], f.rho[i], f.u[i], f.p[i + 1],
                                                        f.rho[i + 1], f.u[i + 1])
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
