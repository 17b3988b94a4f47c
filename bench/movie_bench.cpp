// aerostep-batch's default run (Lax-Wendroff to t = 4, 240 x 80) as a
// process, plain and recording the density map as a movie at every output
// instant (800 x 400, MP4, WebM, GIF). The ratio of a recorded run to the
// plain one is what the recording costs; compare the medians.
//   bench/movie_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

const char* const kMovies[] = {"", "run.mp4", "run.webm", "run.gif"};

void BM_BatchRun(benchmark::State& st) {
    std::string pattern = (fs::temp_directory_path() / "movie_bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return st.SkipWithError("no temporary directory");
    const std::string movie = kMovies[st.range(0)];
    std::string command = std::string("'") + AEROSTEP_BATCH_PROGRAM + "' --quiet";
    if (!movie.empty()) command += " --movie '" + pattern + "/" + movie + "'";
    command += " >/dev/null";
    for (auto _ : st)
        if (std::system(command.c_str()) != 0) st.SkipWithError("the run failed");
    st.SetLabel(movie.empty() ? "plain" : movie);
    fs::remove_all(pattern);
}
BENCHMARK(BM_BatchRun)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
