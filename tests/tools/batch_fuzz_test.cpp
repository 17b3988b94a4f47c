// Hostile command lines for aerostep-batch: the real option names with wrong,
// missing, huge, negative, NaN, Qt-looking, control-character and very long
// values, in random order, from a fixed seed. Every run must end with status 0
// and its normal output, status 2 and one line on stderr, or status 3 (the
// solver failed on the values given) and its message; never a signal, a hang
// or an emptied file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/memory_info.h"
#include "solver/flow_params.h"
#include "tests/tools/run_process.h"
#include "tools/batch/batch_options.h"

namespace aerostep::test {
namespace {

namespace fs = std::filesystem;

// The thresholds at the end of the test are fractions of this count: with 3000 cases, more than
// 300 must end as runs and more than 1000 as refusals. A much smaller count makes both checks
// depend on the luck of the draw.
constexpr int kCases = 3000;
constexpr int kWorkers = 4;  // processes at a time
constexpr double kTimeout = 30;
// Each worker writes this to its own kept.txt before its first case, and Judge compares the file
// with it byte for byte after every run, so a file that was merely opened and truncated is
// noticed.
const char kKept[] = "results of an earlier run\n";

// The generator: a fixed sequence on every platform (no std distributions).
class Rng {
  public:
    explicit Rng(std::uint64_t seed) : m_state(seed) {}
    // Each call consumes one step of the sequence, and the additions and multiplications wrap
    // modulo 2^64 by the rules of unsigned arithmetic. Adding or removing a draw anywhere in the
    // generators below shifts all later cases, so a case number is comparable only between runs of
    // the same generator code.
    std::uint64_t Next() {  // splitmix64
        std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // The result lies in 0 to n - 1, and n must not be zero. The remainder favours small results
    // very slightly, which does not matter for the bounds used here, at most 20000.
    size_t Below(size_t n) { return static_cast<size_t>(Next() % n); }
    // Below(100) gives 0 to 99, so Chance(85) is true for the 85 values 0 to 84; 0 is never true
    // and 100 always is.
    bool Chance(int percent) { return Below(100) < static_cast<size_t>(percent); }
    template <class T>
    const T& Pick(const std::vector<T>& v) {
        // Returns a reference into the caller's vector, which must not be empty and must outlive
        // the use; the pools below are static or at namespace scope.
        return v[Below(v.size())];
    }

  private:
    std::uint64_t m_state;
};

// Drawn in two ways: by Hostile as the value of some option, and by CommandLine as arguments
// standing on their own.
const std::vector<std::string> kQtLooking = {
    "-platform",  "-plugin",      "-qwindowgeometry",    "-style",      "-reverse",
    "-session",   "-display",     "-geometry",           "-nograb",     "-qmljsdebugger=port:1234",
    "--platform", "-widgetcount", "-platformpluginpath", "-stylesheet", "-title"};

std::string Hostile(Rng& rng) {
    // Strings with line breaks and control bytes matter because a refusal may quote the argument
    // back, and Judge demands that the message still be one line without control characters.
    static const std::vector<std::string> pool = {
        "",
        "-",
        "--",
        "\n",
        "\t",
        "\x1b[2J\x1b[31m",
        "a\nb",
        "\x7f",
        "\r\r",
        "\xc2\x85",
        "\xe2\x80\xa8",
        "\xe2\x80\xae",
        "\xff\xfe\xfd",
        "\xc0\xaf",
        "'",
        "\\",
        "\"",
        "--set=CFL=1",
        "=",
        "%s%n%x",
        "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82"};
    // One draw in four is a single lower-case letter repeated 1 to 20000 times, one in four a
    // Qt-looking name, and the remaining two fall through to the pool.
    switch (rng.Below(4)) {
        case 0:
            return std::string(1 + rng.Below(20000), static_cast<char>('a' + rng.Below(26)));
        case 1:
            return rng.Pick(kQtLooking);
        default:
            return rng.Pick(pool);
    }
}

std::string Number(Rng& rng) {
    // Many entries sit on a limit: 2147483647 is the largest 32-bit int, 2147483648 and
    // -2147483649 are just outside the range, 18446744073709551616 is 2^64, and 1e999 and 1e-400
    // overflow and underflow a double. Others test the spelling: a doubled sign, a space before or
    // after, a hexadecimal or exponent form of an integer.
    static const std::vector<std::string> pool = {"0",
                                                  "1",
                                                  "2",
                                                  "-1",
                                                  "2.5",
                                                  "1e999",
                                                  "-1e999",
                                                  "1e-400",
                                                  "nan",
                                                  "-nan",
                                                  "inf",
                                                  "-inf",
                                                  "99999999999",
                                                  "2147483647",
                                                  "2147483648",
                                                  "-2147483649",
                                                  "1e308",
                                                  "-0",
                                                  "+3",
                                                  "++3",
                                                  "+-1",
                                                  " 1",
                                                  "1 ",
                                                  "0x10",
                                                  "3e0",
                                                  "1e1",
                                                  "0.0001",
                                                  "1e-300",
                                                  "5",
                                                  "100",
                                                  "1.5e2",
                                                  "18446744073709551616",
                                                  ""};
    return rng.Chance(85) ? rng.Pick(pool) : Hostile(rng);
}

std::string Path(Rng& rng) {
    // Names are relative to the worker's directory, where kept.txt, afile and adir exist. kept.txt
    // is listed twice, 2 entries of 17, to hit the guarded file more often. afile/sub asks for an
    // entry below a regular file, and the two long names exceed the usual Linux limits of 255
    // bytes for a name and 4096 for a path.
    static const std::vector<std::string> pool = {"kept.txt",
                                                  "kept.txt",
                                                  "afile",
                                                  "adir",
                                                  "adir/",
                                                  ".",
                                                  "missing/x.txt",
                                                  "out.txt",
                                                  "/proc/aerostep-batch-fuzz/x",
                                                  "afile/sub",
                                                  "-plugin",
                                                  "-platform",
                                                  "p",
                                                  "p/q",
                                                  "dump\nname",
                                                  std::string(300, 'n'),
                                                  std::string(5000, 'x')};
    return rng.Chance(85) ? rng.Pick(pool) : Hostile(rng);
}

// One command line: a few options, each with a value drawn from its pool or
// from the hostile strings, sometimes with the last value missing.
std::vector<std::string> CommandLine(Rng& rng) {
    static const std::vector<std::string> fields = {
        "CFL", "Lt", "Nout",          "Lx",  "Ly", "Nx",  "Ny", "Mx", "My", "Uo", "Po",
        "Ro",  "G",  "ViscosityCoef", "Foo", "",   "cfl", "Nx "};
    static const std::vector<std::string> methods = {"godunov", "lax-wendroff", "harten", "euler",
                                                     "",        "Godunov"};
    static const std::vector<std::string> views = {"isolines:R",
                                                   "surface:P,stereo:M",
                                                   "stereo:Ux,isolines:|U|",
                                                   "surface:U",
                                                   "bogus",
                                                   "",
                                                   "isolines:",
                                                   ":R",
                                                   "isolines:R,",
                                                   "stereo:Q",
                                                   "isolines:R,,surface:P"};
    static const std::vector<std::string> sizes = {
        "16x16", "8x32", "32x8",          "1x1",    "0x0",      "10001x1", "-1x5",  "1e3x2",
        "x",     "16x",  "99999999999x1", "16 x16", "16x16x16", "x16",     "+16x16"};
    // Grids beyond the dialog's: sides up to and past the bound, cells past
    // 2^26 with their product, factors of --refine in and out of 1 ... 16.
    static const std::vector<std::string> sides = {
        "241", "480", "997", "4096", "8192", "16384", "65536", "65537", "1", "2", "100000"};
    static const std::vector<std::string> refines = {"1", "2",  "4",   "8",   "16",  "17",
                                                     "0", "-3", "3.5", "1e9", "100", "2 "};
    static const std::vector<std::string> compares = {"godunov,harten,lax-wendroff",
                                                      "godunov,harten", "harten,harten", "lw"};
    std::vector<std::string> a;
    const size_t items = rng.Below(7);
    for (size_t k = 0; k < items; ++k) {
        switch (rng.Below(17)) {
            case 0:
                a.insert(a.end(), {"--method", rng.Chance(70) ? rng.Pick(methods) : Hostile(rng)});
                break;
            case 1:
            case 2: {
                std::string v =
                    rng.Chance(90) ? rng.Pick(fields) + "=" + Number(rng) : Hostile(rng);
                a.insert(a.end(), {"--set", v});
                break;
            }
            case 3:
                a.insert(a.end(), {"--steps", Number(rng)});
                break;
            case 4:
                a.insert(a.end(), {"--threads", Number(rng)});
                break;
            case 5:
                a.insert(a.end(), {"--dump", Path(rng)});
                break;
            case 6:
                a.push_back(rng.Chance(10) ? (rng.Chance(50) ? "--help" : "-h") : "--quiet");
                break;
            case 7:
                a.insert(a.end(), {"--png", Path(rng)});
                break;
            case 8:
                a.insert(a.end(), {"--views", rng.Chance(85) ? rng.Pick(views) : Hostile(rng)});
                break;
            case 9:
                a.insert(a.end(), {"--size", rng.Chance(85) ? rng.Pick(sizes) : Hostile(rng)});
                break;
            case 10:
                a.push_back("--png-every");
                break;
            case 11:
                a.push_back(rng.Pick(kQtLooking));
                if (rng.Chance(50)) a.push_back(rng.Pick(kQtLooking));
                break;
            case 12:
                a.push_back(Hostile(rng));
                break;
            case 14:
                a.insert(a.end(), {"--refine", rng.Chance(85) ? rng.Pick(refines) : Number(rng)});
                break;
            case 15:
            case 16:  // a large grid, the step inside or not, one scheme or several
                if (rng.Chance(25)) {  // 2^26 cells, three runs of them: beyond most machines
                    a.insert(a.end(), {"--set", "Nx=8192", "--set", "Ny=8192", "--compare",
                                       "godunov,harten,lax-wendroff"});
                    break;
                }
                a.insert(a.end(),
                         {"--set", "Nx=" + rng.Pick(sides), "--set", "Ny=" + rng.Pick(sides)});
                if (rng.Chance(50))
                    a.insert(a.end(),
                             {"--set", "Mx=" + rng.Pick(sides), "--set", "My=" + rng.Pick(sides)});
                if (rng.Chance(40)) a.insert(a.end(), {"--compare", rng.Pick(compares)});
                break;
            default:  // a small grid, often: the runs stay short
                a.insert(a.end(),
                         {"--set", "Nx=20", "--set", "Ny=10", "--set", "Mx=4", "--set", "My=2"});
                break;
        }
    }
    if (!a.empty() && rng.Chance(10)) a.pop_back();  // a missing value
    return a;
}

// The command line as the test runs it: those the parser accepts get a cap of
// two steps at the end, where no value can swallow it, so that no case
// computes a long run; what the parser refuses runs as it is. A grid of more
// than kRunCells cells runs only when the tool must refuse it before it
// allocates: beyond the bounds, or needing more than twice the memory the
// machine has now (counted without pictures, with the runs of a --compare
// list); any other is not run here, as its arrays would take too long.
constexpr long kRunCells = 1L << 18;

struct Case {
    std::vector<std::string> args;
    std::string parseError;  // what the parser says, or "" if it accepts
    bool run = true;
};

Case Prepare(std::vector<std::string> args, std::uint64_t available) {
    Case c;
    const batch::ParseResult r = batch::ParseBatchOptions(
        args, {"--png", "--views", "--size", "--compare"}, {"--png-every"});
    if (!r.options && !r.help) c.parseError = r.error;
    if (r.options && (!r.options->steps || *r.options->steps > 2))
        args.insert(args.end(), {"--steps", "2"});
    if (r.options && !r.help) {
        FlowParams params;
        if (batch::ApplySettings(*r.options, params).empty() &&
            static_cast<long>(params.Nx) * params.Ny > kRunCells) {
            int runs = 1;
            for (const auto& [name, value] : r.options->extra)
                if (name == "--compare")
                    runs = value.find(',') == std::string::npos  ? 1
                           : value.find(',') == value.rfind(',') ? 2
                                                                 : 3;
            c.run = available > 0 && !batch::CheckGridMemory(params, r.options->threads, runs,
                                                             false, {2 * available})
                                          .empty();
        }
    }
    c.args = std::move(args);
    return c;
}

std::string Read(const fs::path& path) {
    // Binary mode keeps the bytes as they are. A file that is absent or cannot be opened reads as
    // "", so a deleted kept.txt differs from kKept and is noticed like an overwritten one.
    std::ostringstream s;
    s << std::ifstream(path, std::ios::binary).rdbuf();
    return s.str();
}

std::string Describe(const std::vector<std::string>& args) {
    std::string d;
    for (const std::string& a : args) d += batch::QuoteArgument(a) + " ";
    return d;
}

// Checks one run; returns what was wrong, or "".
std::string Judge(const Case& c, const ProcessResult& r, const fs::path& dir) {
    if (r.timedOut) return "hung";
    if (r.signal) return "ended by signal " + std::to_string(r.signal) + ": " + r.err;
    const std::string kept = Read(dir / "kept.txt");
    if (kept != kKept) {
        // Restored for the next case, whether a good run overwrote it whole or not.
        std::ofstream(dir / "kept.txt") << kKept;
        if (kept.rfind("# Jt Time dt\n", 0) != 0 || kept.back() != '\n' || r.status != 0)
            return "kept.txt is now '" + kept.substr(0, 80) + "'";
    }
#ifdef AEROSTEP_BATCH_PICTURES
    const bool pictures = true;
#else
    const bool pictures = false;
#endif
    const bool help = c.parseError.empty() && r.out.rfind("usage: aerostep-batch", 0) == 0;
    // One run's summary, or the table of the runs of --compare.
    const bool summary = r.out.rfind("method ", 0) == 0 || r.out.rfind("scheme ", 0) == 0;
    switch (r.status) {
        case 0:
            if (!c.parseError.empty()) return "accepted what the parser refuses: " + c.parseError;
            if (!help && !summary) return "no summary: " + r.out;
            return {};
        case 2: {
            if (!r.out.empty()) return "status 2 with stdout " + r.out;
            if (r.err.rfind("aerostep-batch: ", 0) != 0 || r.err.find('\n') != r.err.size() - 1)
                return "status 2 without one line: " + r.err;
            for (unsigned char ch : r.err.substr(0, r.err.size() - 1))
                if (ch < 0x20 || ch == 0x7f) return "control character in " + r.err;
            if (r.err.size() > 400)
                return "a message of " + std::to_string(r.err.size()) + " bytes";
            // Without the picture options the tool refuses them as unknown.
            if (pictures && !c.parseError.empty() &&
                r.err != "aerostep-batch: " + c.parseError + "\n")
                return "message '" + r.err + "', the parser says '" + c.parseError + "'";
            return {};
        }
        case 3:
            if (!c.parseError.empty()) return "ran what the parser refuses";
            if (r.err.empty() || !summary) return "status 3 without message";
            return {};
        default:
            return "status " + std::to_string(r.status) + ": " + r.err;
    }
}

TEST(BatchFuzz, HostileCommandLinesGiveARunOrOneLineNeverACrashOrALostFile) {
    std::string pattern = (fs::temp_directory_path() / "batch_fuzz_test-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    const fs::path root = pattern;

    Rng rng(20261218);
    std::vector<Case> cases;
    const std::uint64_t available = AvailableMemory().bytes;
    int notRun = 0, large = 0, memory = 0;
    for (int k = 0; k < kCases; ++k) {
        cases.push_back(Prepare(CommandLine(rng), available));
        notRun += cases.back().run ? 0 : 1;
    }

    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::vector<std::string> failures;
    int statuses[4] = {0, 0, 0, 0};
    auto worker = [&](int id) {
        // Each worker has its own directory with the files a run may hit.
        const fs::path dir = root / std::to_string(id);
        fs::create_directories(dir / "adir");
        std::ofstream(dir / "kept.txt") << kKept;
        std::ofstream(dir / "afile") << "a file\n";
        for (size_t k; (k = next.fetch_add(1)) < cases.size();) {
            if (!cases[k].run) continue;
            const ProcessResult r =
                RunProcess(BatchProgram(), cases[k].args, dir.string(), kTimeout);
            const std::string wrong = Judge(cases[k], r, dir);
            if (!fs::is_directory(dir / "adir")) fs::create_directories(dir / "adir");
            std::lock_guard lock(mutex);
            if (r.status >= 0 && r.status <= 3) ++statuses[r.status];
            if (r.status == 2 && r.err.find("of memory, more than") != std::string::npos) ++memory;
            for (const char* text : {"65536", "67108864", "of memory, more than", "--refine"})
                if (r.status == 2 && r.err.find(text) != std::string::npos) {
                    ++large;
                    break;
                }
            if (!wrong.empty())
                failures.push_back("case " + std::to_string(k) + " [" + Describe(cases[k].args) +
                                   "]: " + wrong.substr(0, 600));
        }
    };
    std::vector<std::thread> team;
    for (int id = 0; id < kWorkers; ++id) team.emplace_back(worker, id);
    for (std::thread& t : team) t.join();

    for (size_t k = 0; k < failures.size() && k < 20; ++k) ADD_FAILURE() << failures[k];
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << kCases << " cases failed";
    // The mix is worth its time: both outcomes are well represented.
    EXPECT_GT(statuses[0], kCases / 10) << "runs";
    EXPECT_GT(statuses[2], kCases / 3) << "refusals";
    std::string temporaries;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.path().filename().string().find(".tmp-") != std::string::npos)
            temporaries += e.path().string() + " ";
    EXPECT_EQ(temporaries, "");
    // The large grids are drawn and refused with their own messages.
    EXPECT_GT(large, kCases / 100) << "refusals of large grids";
    std::printf(
        "runs %d, refusals %d (%d of large grids, %d for memory), solver failures %d, not run %d\n",
        statuses[0], statuses[2], large, memory, statuses[3], notRun);
    fs::remove_all(root);
}

}  // namespace
}  // namespace aerostep::test
