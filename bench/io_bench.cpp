// Files of the developed default flow (240 x 80, Lax-Wendroff, 300 steps):
// taking a snapshot, saving and restoring the run file, writing VTK and CSV,
// beside one time step of the same flow for scale. The files go to a fresh
// directory under the temporary directory (TMPDIR), fsync included.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/developed_flow.h"
#include "io/csv_writer.h"
#include "io/run_file.h"
#include "io/vtk_writer.h"

namespace aerostep {
namespace {

namespace fs = std::filesystem;

struct Files {
    Files() {
        std::string pattern = (fs::temp_directory_path() / "io_bench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) dir = pattern;
        TakeSnapshot(*flow.state, flow.data, *snapshot);
    }
    ~Files() {
        if (!dir.empty()) fs::remove_all(dir);
    }
    std::string Path(const char* name) const { return dir + "/" + name; }

    bench::Developed flow;
    std::unique_ptr<RunSnapshot> snapshot = std::make_unique<RunSnapshot>();
    std::string dir;
};

Files& Shared() {
    static Files f;
    return f;
}

// For scale: one time step of the same flow (it moves on, as a run does).
void BM_TimeStep(benchmark::State& st) {
    Files& f = Shared();
    for (auto _ : st) benchmark::DoNotOptimize(f.flow.data.TimeStep());
}
BENCHMARK(BM_TimeStep)->Unit(benchmark::kMillisecond);

// The copy the desktop takes between two steps.
void BM_TakeSnapshot(benchmark::State& st) {
    Files& f = Shared();
    auto snapshot = std::make_unique<RunSnapshot>();
    for (auto _ : st) {
        TakeSnapshot(*f.flow.state, f.flow.data, *snapshot);
        benchmark::DoNotOptimize(snapshot->field.rho[snapshot->field.Idx(40, 10)]);
    }
}
BENCHMARK(BM_TakeSnapshot)->Unit(benchmark::kMillisecond);

void BM_SaveRunFile(benchmark::State& st) {
    Files& f = Shared();
    const std::string path = f.Path("run.aerostep");
    for (auto _ : st) {
        TakeSnapshot(*f.flow.state, f.flow.data, *f.snapshot);
        if (!io::WriteRunFile(path, *f.snapshot).empty()) st.SkipWithError("write failed");
    }
    st.counters["bytes"] = static_cast<double>(fs::file_size(path));
}
BENCHMARK(BM_SaveRunFile)->Unit(benchmark::kMillisecond);

void BM_RestoreRunFile(benchmark::State& st) {
    Files& f = Shared();
    const std::string path = f.Path("restore.aerostep");
    if (!io::WriteRunFile(path, *f.snapshot).empty()) st.SkipWithError("write failed");
    auto read = std::make_unique<RunSnapshot>();
    auto state = std::make_unique<FlowState>();
    SolverControl control;
    bench::NullLink link;
    Data data(*state, control, link);
    for (auto _ : st) {
        if (!io::ReadRunFile(path, *read).empty()) st.SkipWithError("read failed");
        RestoreSnapshot(*read, *state, data);
        benchmark::DoNotOptimize(state->field.rho[state->field.Idx(40, 10)]);
    }
}
BENCHMARK(BM_RestoreRunFile)->Unit(benchmark::kMillisecond);

void BM_VtkFile(benchmark::State& st) {
    Files& f = Shared();
    const std::string path = f.Path("flow.vti");
    for (auto _ : st)
        if (!io::WriteVtkFile(path, *f.snapshot).empty()) st.SkipWithError("write failed");
    st.counters["bytes"] = static_cast<double>(fs::file_size(path));
}
BENCHMARK(BM_VtkFile)->Unit(benchmark::kMillisecond);

void BM_CsvFile(benchmark::State& st) {
    Files& f = Shared();
    const std::string path = f.Path("flow.csv");
    for (auto _ : st)
        if (!io::WriteCsvFile(path, *f.snapshot).empty()) st.SkipWithError("write failed");
}
BENCHMARK(BM_CsvFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace aerostep

BENCHMARK_MAIN();
