// aerostep-batch as a user meets it: a process with its exit status, its
// messages and the files it leaves.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/bad_arguments.h"
#include "tests/tools/run_process.h"

namespace aerostep::test {
namespace {

namespace fs = std::filesystem;

// A small grid, so that runs take milliseconds.
const std::vector<std::string> kSmall = {"--set", "Nx=20", "--set", "Ny=10",
                                         "--set", "Mx=4",  "--set", "My=2"};

// The left list is taken by value, so the caller's list stays unchanged while the copy grows. The
// operator is found because its callers stand in this same namespace; lookup by argument type
// alone would search std and miss it.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// The small grid first, so that the arguments under test have the last word
// and a missing value stays missing.
std::vector<std::string> Small(const std::vector<std::string>& a) {
    // For the case Nx=300 the tool receives Nx=20 first and Nx=300 later, and it is the later
    // value that the expected message complains about.
    return kSmall + a;
}

// A file that cannot be opened reads as an empty string, so a comparison with non-empty text also
// fails when the file is missing.
std::string Read(const fs::path& path) {
    std::ostringstream s;
    // Binary mode keeps every byte as written, and the temporary stream lives until the end of
    // this statement, long enough for its buffer to be copied.
    s << std::ifstream(path, std::ios::binary).rdbuf();
    return s.str();
}

// Lists what a run may leave behind by mistake: temporary files anywhere below.
std::string Temporaries(const fs::path& dir) {
    std::string found;
    // Directories are matched as well as files. The paths are returned rather than a count, so a
    // failed comparison with "" prints what was left behind.
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.path().filename().string().find(".tmp-") != std::string::npos)
            found += e.path().string() + " ";
    return found;
}

// What an argument error must look like: status 2, nothing on stdout, and one
// line on stderr that names the problem.
::testing::AssertionResult IsOneLineError(const ProcessResult& r, const std::string& mention) {
    // Status comes first because a run that crashed or succeeded by mistake is best explained by
    // its signal and its stderr, which this message prints.
    if (r.status != 2)
        return ::testing::AssertionFailure()
               << "status " << r.status << " signal " << r.signal << ", stderr: " << r.err;
    if (!r.out.empty()) return ::testing::AssertionFailure() << "stdout: " << r.out;
    // The first newline must also be the last character, which rules out a second line and a
    // missing line end. The prefix test stands first: it fails on empty text, so size() - 1 is not
    // computed from zero.
    if (r.err.rfind("aerostep-batch: ", 0) != 0 || r.err.find('\n') != r.err.size() - 1)
        return ::testing::AssertionFailure() << "not one line: '" << r.err << "'";
    // Bytes are read as unsigned because a signed char from 0x80 up would be negative and count as
    // a control character. The closing newline is cut off before the loop.
    for (unsigned char c : r.err.substr(0, r.err.size() - 1))
        if (c < 0x20 || c == 0x7f)
            return ::testing::AssertionFailure() << "control character in '" << r.err << "'";
    if (r.err.find(mention) == std::string::npos)
        return ::testing::AssertionFailure()
               << "'" << r.err << "' does not name '" << mention << "'";
    return ::testing::AssertionSuccess();
}

// Gives each test a fresh directory and runs the tool with it as the third argument of RunProcess.
// Relative names in the arguments, such as old.txt, are then looked up by the tests under m_dir.
class BatchCli : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place with a unique ending, so it needs a
        // writable string, and m_dir may be set from it only after the call has succeeded.
        std::string pattern = (fs::temp_directory_path() / "batch_cli_test-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        m_dir = pattern;
        // Both streams are temporaries that close at the end of their statement, so the contents
        // are written out before a test starts the tool. The file afile serves as an obstacle
        // where a directory is needed.
        std::ofstream(m_dir / "old.txt") << "previous results\n";
        std::ofstream(m_dir / "afile") << "a file\n";
    }
    void TearDown() override { fs::remove_all(m_dir); }

    ProcessResult Run(const std::vector<std::string>& args, double timeout = 60) {
        return RunProcess(BatchProgram(), args, m_dir.string(), timeout);
    }

    fs::path m_dir;
};

TEST_F(BatchCli, BadArgumentsExitWithStatus2AndOneLineNamingTheProblem) {
    for (const testing::BadArguments& c : testing::BadArgumentTable()) {
        const ProcessResult r = Run(Small(c.args));
        EXPECT_TRUE(IsOneLineError(r, c.mention)) << "args starting " << c.args[0];
    }
    // An error costs no file: nothing was created or replaced.
    EXPECT_FALSE(fs::exists(m_dir / "p"));
    fs::remove_all(m_dir / "same");
    EXPECT_EQ(Read(m_dir / "afile"), "a file\n");
    EXPECT_EQ(Temporaries(m_dir), "");
}

// The same word is judged by its place: -platform standing alone is an unknown argument in the
// table above, but after an option that takes a value it is that value, here a file, a directory
// or a method name.
TEST_F(BatchCli, ValuesThatLookLikeQtOptionsAreTheToolsOwn) {
    ProcessResult r = Run(Small({"--steps", "1", "--dump", "-plugin", "--quiet"}));
    EXPECT_EQ(r.status, 0) << r.err;
    // The second header line starts with the step number, so "# 1 " shows that the one requested
    // step was taken and that the dump went to a file really named -plugin.
    EXPECT_EQ(Read(m_dir / "-plugin").rfind("# Jt Time dt\n# 1 ", 0), 0u);
    EXPECT_TRUE(IsOneLineError(Run({"--method", "-platform"}), "'-platform'"));
#ifdef AEROSTEP_BATCH_PICTURES
    r = Run(Small({"--steps", "1", "--png", "-platform", "--size", "10x10", "--quiet"}));
    EXPECT_EQ(r.status, 0) << "signal " << r.signal << ": " << r.err;
    // Without --views the picture expected is the isolines of R; the step number in its name is
    // padded to six digits.
    EXPECT_TRUE(fs::is_regular_file(m_dir / "-platform" / "R-isolines-Jt000001.png"));
    r = Run(Small({"--dump", "-qwindowgeometry", "--png", "-reverse", "--views", "stereo:M",
                   "--size", "16x8", "--steps", "1", "--quiet"}));
    EXPECT_EQ(r.status, 0) << "signal " << r.signal << ": " << r.err;
    EXPECT_TRUE(fs::is_regular_file(m_dir / "-reverse" / "M-stereo-Jt000001.png"));
    EXPECT_TRUE(fs::is_regular_file(m_dir / "-qwindowgeometry"));
#endif
}

TEST_F(BatchCli, TheDumpOfAnEarlierRunSurvivesARunThatFails) {
    const std::vector<std::vector<std::string>> failing = {
        {"--dump", "old.txt", "--steps", "1", "--steps", "x"},
        {"--dump", "old.txt", "--set", "Nx=0"},
        {"--dump", "old.txt", "--set", "Uo=-1"},  // the solver fails: status 3
#ifdef AEROSTEP_BATCH_PICTURES
        {"--dump", "old.txt", "--steps", "1", "--png", "p", "--size", "0x0"},
        {"--dump", "old.txt", "--steps", "1", "--png", "p", "--views", "bogus"},
        {"--dump", "old.txt", "--steps", "1", "--png", "/proc/aerostep-batch-test"},
        {"--dump", "old.txt", "--steps", "1", "--png", "afile/sub"},
#endif
    };
    for (const auto& args : failing) {
        const ProcessResult r = Run(Small(args));
        EXPECT_NE(r.status, 0) << args[2];
        EXPECT_EQ(r.signal, 0) << args[2];
        EXPECT_EQ(Read(m_dir / "old.txt"), "previous results\n") << args[2] << " " << args[3];
    }
    EXPECT_EQ(Temporaries(m_dir), "");
    // A run that succeeds replaces it whole.
    const ProcessResult r = Run(Small({"--dump", "old.txt", "--steps", "2", "--quiet"}));
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string dump = Read(m_dir / "old.txt");
    EXPECT_EQ(dump.rfind("# Jt Time dt\n# 2 ", 0), 0u);
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 2 + 24 * 14);
}

#ifdef AEROSTEP_BATCH_PICTURES
TEST_F(BatchCli, AMissingPictureDirectoryIsCreated) {
    const ProcessResult r =
        Run(Small({"--png", "new/pictures", "--size", "8x8", "--steps", "0", "--quiet"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_regular_file(m_dir / "new" / "pictures" / "R-isolines-Jt000000.png"));
}

// Without --quiet stderr shows the progress, and nothing about a runtime
// directory a picture run does not need.
TEST_F(BatchCli, APictureRunWithoutARuntimeDirectorySaysNothingOfIt) {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old ? old : "";
    ::unsetenv("XDG_RUNTIME_DIR");
    const ProcessResult r = Run(Small({"--png", "p", "--size", "8x8", "--steps", "1"}));
    if (old) ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.rfind('\r', 0), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_EQ(r.err.find("QStandardPaths"), std::string::npos) << r.err;
}
#endif

TEST_F(BatchCli, AnInterruptedRunLeavesTheEarlierFilesWholeAndNoTemporary) {
    // Far longer than the test waits: a large Lt, pictures at every output
    // instant, so that the signal may land while one is being written.
    std::vector<std::string> args = {"--dump", "old.txt", "--set", "Lt=1e6", "--set", "Nout=2"};
#ifdef AEROSTEP_BATCH_PICTURES
    args = args + std::vector<std::string>{"--png", "p", "--png-every", "--size", "64x32"};
#endif
    int progressLines = 0;
    const ProcessResult r =
        RunProcess(BatchProgram(), Small(args), m_dir.string(), 60, [&](const ProcessResult& now) {
            // Interrupt once the run has shown progress a few times.
            progressLines = static_cast<int>(std::count(now.err.begin(), now.err.end(), '\r'));
            return progressLines >= 3;
        });
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.signal, SIGINT) << "status " << r.status << ", stderr: " << r.err;
    EXPECT_GE(progressLines, 3);
    EXPECT_EQ(Read(m_dir / "old.txt"), "previous results\n");
    EXPECT_EQ(Temporaries(m_dir), "");
}

// Under an address-space limit (ulimit -v, as a shell or a batch system sets
// it) a grid that fits the machine's memory but not the limit is refused
// with one line that names the limit, like any other refusal; within the
// limit a run goes on to its end. The sanitizers reserve more address
// space than any such limit allows.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST_F(BatchCli, AGridBeyondTheAddressSpaceLimitIsRefusedWithOneLine) {
    const auto limited = [&](const char* kilobytes, const std::vector<std::string>& run) {
        const std::string command = std::string("ulimit -v ") + kilobytes + "; exec \"$0\" \"$@\"";
        return RunProcess("/bin/bash",
                          std::vector<std::string>{"-c", command, BatchProgram()} + run,
                          m_dir.string(), 60);
    };
    // 3840 x 1280 on one thread takes about 334 MB, the program itself about 210.
    const std::vector<std::string> large = {"--refine", "16",     "--steps", "1",      "--threads",
                                            "1",        "--dump", "d.txt",   "--quiet"};
    ProcessResult r = limited("400000", large);
    EXPECT_TRUE(IsOneLineError(r, "the grid 3840 x 1280 needs about ")) << r.err;
    EXPECT_NE(r.err.find(" available under the address-space limit (ulimit -v)\n"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(m_dir / "d.txt"));
    r = limited("400000", Small({"--steps", "1", "--threads", "1", "--quiet"}));
    EXPECT_EQ(r.status, 0) << "signal " << r.signal << ": " << r.err;
    r = limited("1200000", large);
    EXPECT_EQ(r.status, 0) << "signal " << r.signal << ": " << r.err;
    EXPECT_TRUE(fs::exists(m_dir / "d.txt"));
}
#endif

TEST_F(BatchCli, WithStepsTheProgressCountsSteps) {
    // Lt is far away: the share of Lt would stay near 0 %.
    const ProcessResult r = Run(Small({"--steps", "40", "--set", "Lt=1e6"}));
    EXPECT_EQ(r.status, 0) << r.err;
    // The two spaces after the number matter: without them Jt=400 would match too.
    EXPECT_NE(r.err.find("100.0%  Jt=40  "), std::string::npos) << r.err;
    // Without --steps the run ends at Lt and shows that share.
    const ProcessResult byTime = Run(Small({"--set", "Lt=0.05"}));
    EXPECT_EQ(byTime.status, 0) << byTime.err;
    // The step number is left open here, since how many steps reach Lt depends on the size of the
    // time steps.
    EXPECT_NE(byTime.err.find("100.0%  Jt="), std::string::npos) << byTime.err;
}

TEST_F(BatchCli, QuietLeavesStderrEmptyQtIncluded) {
    ::unsetenv("XDG_RUNTIME_DIR");  // Qt warns when it is missing
    std::vector<std::string> args = {"--quiet", "--steps", "2"};
#ifdef AEROSTEP_BATCH_PICTURES
    args = args + std::vector<std::string>{"--png", "p", "--size", "16x16"};
#endif
    const ProcessResult r = Run(Small(args));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("method ", 0), 0u) << "the summary is the result, it stays";
}

// docs/batch.md's table is checked against --help by docs_test.py.
TEST_F(BatchCli, HelpShowsEveryOption) {
    const ProcessResult r = Run({"--help"});
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> options = {"--method", "--set",   "--steps", "--threads",
                                        "--dump",   "--quiet", "--help"};
    options = options + std::vector<std::string>{"--save",      "--restore", "--vtk ",
                                                 "--vtk-every", "--csv",     "--json"};
    options = options + std::vector<std::string>{"--probe ", "--profile", "--probe-out"};
#ifdef AEROSTEP_BATCH_PICTURES
    options = options + std::vector<std::string>{"--png ", "--views", "--size", "--png-every"};
#endif
    for (const std::string& o : options) {
        EXPECT_NE(r.out.find(o), std::string::npos) << o << " missing from --help";
    }
    for (const char* name : {"CFL", "Lt", "Nout", "Lx", "Ly", "Nx", "Ny", "Mx", "My", "Uo", "Po",
                             "Ro", "G", "ViscosityCoef"})
        EXPECT_NE(r.out.find(name), std::string::npos) << name << " missing from --help";
}

#ifdef AEROSTEP_MOVIES
// A movie as ffprobe reads it back: codec, size, frame rate and the frames
// it counts by decoding.
struct MovieProbe {
    std::string codec, rate;
    int width = 0, height = 0, frames = -1;
};
bool ProbeMovie(const fs::path& file, MovieProbe& out) {
    const ProcessResult r =
        RunProcess("/usr/bin/ffprobe",
                   {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                    "stream=codec_name,width,height,r_frame_rate,nb_read_frames", "-of",
                    "default=noprint_wrappers=1", file.string()},
                   file.parent_path().string(), 60);
    if (r.status != 0) return false;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "codec_name") out.codec = value;
        if (key == "r_frame_rate") out.rate = value;
        if (key == "width") out.width = std::stoi(value);
        if (key == "height") out.height = std::stoi(value);
        if (key == "nb_read_frames") out.frames = std::stoi(value);
    }
    return true;
}

// One frame at every output instant (as many as --png-every writes
// pictures), at the size and rate asked for; H.264 and VP8 take even sizes.
TEST_F(BatchCli, AMovieHoldsAFrameForEveryOutputInstant) {
    if (!fs::exists("/usr/bin/ffprobe")) GTEST_SKIP() << "no ffprobe (Debian's ffmpeg)";
    struct Case {
        const char* file;
        const char* codec;
        int width, height;
    } cases[] = {
        {"run.mp4", "h264", 320, 160},
        {"run.webm", "vp8", 320, 160},
        {"run.gif", "gif", 321, 161},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string pictures = std::string("p-") + c.file;
        const ProcessResult r =
            Run(Small({"--quiet", "--set", "Lt=0.2", "--views", "isolines:R,surface:P", "--png",
                       pictures, "--png-every", "--size", "64x32", "--movie", c.file,
                       "--movie-size", "321x161", "--movie-fps", "7"}));
        ASSERT_EQ(r.status, 0) << r.err;
        int instants = 0;
        for (const auto& e : fs::directory_iterator(m_dir / pictures))
            instants += e.path().filename().string().rfind("R-isolines-", 0) == 0;
        ASSERT_GT(instants, 3);
        MovieProbe probe;
        ASSERT_TRUE(ProbeMovie(m_dir / c.file, probe)) << "ffprobe cannot read it";
        EXPECT_EQ(probe.codec, c.codec);
        EXPECT_EQ(probe.width, c.width);
        EXPECT_EQ(probe.height, c.height);
        EXPECT_EQ(probe.frames, instants);
        if (std::string(c.codec) != "gif") {
            EXPECT_EQ(probe.rate, "7/1");
        }
    }
    EXPECT_EQ(Temporaries(m_dir), "");
}

// A recording that does not end well leaves the earlier file of its name
// whole, no temporary file, and says so: the solver fails, the run is
// interrupted, the disk is full (a limit on the file size stands in for it).
TEST_F(BatchCli, AFailedRecordingLeavesTheEarlierMovieAndSaysSo) {
    const std::string earlier = "an earlier movie\n";
    const auto reset = [&] { std::ofstream(m_dir / "old.mp4") << earlier; };
    const std::vector<std::string> record = {"--movie", "old.mp4", "--views", "isolines:R"};

    reset();
    ProcessResult r = Run(Small(record + std::vector<std::string>{"--set", "CFL=5"}));
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("--movie 'old.mp4': not written, the run failed; the file of that "
                         "name is left as it was"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(Read(m_dir / "old.mp4"), earlier);
    EXPECT_EQ(Temporaries(m_dir), "");

    reset();
    r = RunProcess(BatchProgram(),
                   Small(record + std::vector<std::string>{"--set", "Lt=1e6", "--set", "Nout=2"}),
                   m_dir.string(), 60, [&](const ProcessResult& now) {
                       return std::count(now.err.begin(), now.err.end(), '\r') >= 3;
                   });
    EXPECT_EQ(r.signal, SIGINT) << "status " << r.status << ", stderr: " << r.err;
    EXPECT_NE(r.err.find("interrupted: the movie 'old.mp4' is not written; the file of that "
                         "name is left as it was"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(Read(m_dir / "old.mp4"), earlier);
    EXPECT_EQ(Temporaries(m_dir), "");

    reset();
    std::string command = "trap '' XFSZ; ulimit -f 40; exec \"$0\" \"$@\"";
    std::vector<std::string> args = {"-c", command, BatchProgram()};
    args = args + Small(record + std::vector<std::string>{"--quiet", "--set", "Lt=0.5",
                                                          "--movie-size", "640x320"});
    r = RunProcess("/bin/bash", args, m_dir.string(), 60);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("--movie 'old.mp4': "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("; the file of that name is left as it was"), std::string::npos) << r.err;
    EXPECT_EQ(Read(m_dir / "old.mp4"), earlier);
    EXPECT_EQ(Temporaries(m_dir), "");
}

TEST_F(BatchCli, MovieOptionsAreCheckedBeforeTheRun) {
    struct Case {
        std::vector<std::string> args;
        const char* mention;
    } cases[] = {
        {{"--movie", "run.avi"}, "--movie 'run.avi': the name must end in .mp4, .mkv, .webm"},
        {{"--movie-fps", "7"}, "--movie-fps needs --movie FILE"},
        {{"--movie", "a.mp4", "--movie-fps", "0"}, "--movie-fps '0'"},
        {{"--movie", "a.mp4", "--movie-size", "2x"}, "--movie-size '2x'"},
        {{"--movie", "a.mp4", "--views", "profile:R@y=0.5"}, "not profiles"},
        {{"--movie", "afile/a.mp4"}, "--movie 'afile/a.mp4'"},
    };
    for (const Case& c : cases) EXPECT_TRUE(IsOneLineError(Run(Small(c.args)), c.mention));
    EXPECT_FALSE(fs::exists(m_dir / "a.mp4"));
}
#endif

}  // namespace
}  // namespace aerostep::test
