// The run file: a saved and restored run goes on with the same bits as one
// that never stopped; the reader refuses every damaged or foreign file with
// a message naming it and leaves its target as it was; writes are atomic.
#include "io/run_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <vector>

#include "tests/io/run_case.h"

namespace aerostep::io {
namespace {

namespace fs = std::filesystem;
using testing::SameRun;
using testing::SolverRun;

std::string Read(const fs::path& path) {
    std::ostringstream s;
    s << std::ifstream(path, std::ios::binary).rdbuf();
    return s.str();
}

void Put(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class RunFile : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "run_file_test-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string Path(const char* name) const { return (m_dir / name).string(); }
    std::string Listing() const {
        std::string names;
        for (const auto& e : fs::directory_iterator(m_dir))
            names += e.path().filename().string() + " ";
        return names;
    }

    fs::path m_dir;
};

// A parameter change made before the save, the same in both runs: live ones
// act on the next steps, reset-only ones must not (the grid and the gas
// constants stay those of the last reset).
struct Edit {
    const char* what;
    std::function<void(FlowParams&)> apply;
};

TEST_F(RunFile, ARestoredRunContinuesBitForBitForEachScheme) {
    const Edit edits[] = {
        {"no edit", [](FlowParams&) {}},
        {"CFL 0: the steps keep the last time step", [](FlowParams& p) { p.CFL = 0.0; }},
        {"live parameters edited, and the grid and inflow without a reset",
         [](FlowParams& p) {
             p.CFL = 0.6;
             p.ViscosityCoef = 0.5;
             p.G = 1.41;
             p.Nx = 100;
             p.Lx = 7.0;
             p.My = 3;
             p.Uo = 2.0;
         }},
        {"Lt and Nout edited: the output instants move alike",
         [](FlowParams& p) {
             p.Lt = 2.5;
             p.Nout = 300;
         }},
    };
    for (int method : {Godunov, LaxWendroff, Harten})
        for (const Edit& edit : edits) {
            SCOPED_TRACE(std::string(MethodName(method)) + ", " + edit.what);
            // Straight through: 100 steps, the edit, 100 more.
            SolverRun straight(method);
            ASSERT_TRUE(straight.StepTo(100));
            edit.apply(straight.state->params);
            ASSERT_TRUE(straight.StepTo(200));

            // Saved after the edit, read back, and continued by a solver that
            // was busy with another problem, on another team.
            SolverRun first(method);
            ASSERT_TRUE(first.StepTo(100));
            edit.apply(first.state->params);
            auto saved = std::make_unique<RunSnapshot>();
            TakeSnapshot(*first.state, first.data, *saved);
            const std::string path = Path("run.aerostep");
            ASSERT_EQ(WriteRunFile(path, *saved), "");
            auto read = std::make_unique<RunSnapshot>();
            ASSERT_EQ(ReadRunFile(path, *read), "");

            SolverRun other(method == Harten ? Godunov : Harten, 3);
            other.state->params.Nx = 50;
            other.state->params.Ny = 20;
            other.state->Reinitialise();
            ASSERT_TRUE(other.StepTo(37));
            RestoreSnapshot(*read, *other.state, other.data);
            ASSERT_TRUE(other.StepTo(200));
            EXPECT_TRUE(
                SameRun(*straight.state, straight.data.m_dt, *other.state, other.data.m_dt));
            // The default grid fills the arrays: they are the same throughout.
            EXPECT_TRUE(testing::SameField(straight.state->field, other.state->field));
        }
}

// A run on a grid beyond the dialog's limits (the default problem refined
// twice) saves its grid in the file's grid line, and a solver of the default
// grid restores it and goes on with the bits of the run that never stopped.
TEST_F(RunFile, ARefinedRunSavedAndRestoredContinuesBitForBit) {
    const auto refine = [](FlowState& s) {
        s.params.Nx = 480, s.params.Ny = 160, s.params.Mx = 96, s.params.My = 32;
        s.Reinitialise();
    };
    for (int method : {Godunov, LaxWendroff, Harten}) {
        SCOPED_TRACE(MethodName(method));
        SolverRun straight(method, 3);
        refine(*straight.state);
        ASSERT_TRUE(straight.StepTo(12));

        SolverRun first(method);
        refine(*first.state);
        ASSERT_TRUE(first.StepTo(6));
        auto saved = std::make_unique<RunSnapshot>();
        TakeSnapshot(*first.state, first.data, *saved);
        const std::string bytes = RunFileBytes(*saved);
        EXPECT_EQ(bytes.substr(0, bytes.find("payload")),
                  "AEROSTEP RUN FILE\nformat 2\ngrid 480 160\n");
        const std::string path = Path("refined.aerostep");
        ASSERT_EQ(WriteRunFile(path, *saved), "");
        auto read = std::make_unique<RunSnapshot>();
        ASSERT_EQ(ReadRunFile(path, *read), "");

        SolverRun other(method, 2);
        ASSERT_TRUE(other.StepTo(3));
        RestoreSnapshot(*read, *other.state, other.data);
        EXPECT_EQ(other.state->field.extent, GridExtent::For(480, 160));
        ASSERT_TRUE(other.StepTo(12));
        EXPECT_TRUE(SameRun(*straight.state, straight.data.m_dt, *other.state, other.data.m_dt));
    }
}

// A run saved with other Lt or Nout than its output instants were counted
// for (changed while it waited), or restored with others, goes on from the
// first of its instants after its Time; a run saved as it went keeps its own.
TEST_F(RunFile, ARestoredRunGoesOnWithTheInstantsOfItsLtAndNout) {
    const struct {
        double Lt;
        int Nout;
    } cases[] = {{4.0, 80}, {12.5, 80}, {4.0, 160}, {0.5, 3}};
    SolverRun first(LaxWendroff);
    ASSERT_TRUE(first.StepTo(100));
    const int saved = first.state->OutIndex;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "Lt " << c.Lt << " Nout " << c.Nout);
        auto snapshot = std::make_unique<RunSnapshot>();
        TakeSnapshot(*first.state, first.data, *snapshot);
        snapshot->params.Lt = c.Lt;
        snapshot->params.Nout = c.Nout;
        SolverRun other(Godunov);
        RestoreSnapshot(*snapshot, *other.state, other.data);
        const int k = other.state->OutIndex;
        const double time = other.state->Time;
        EXPECT_LE(c.Lt * (k - 1) / c.Nout, time) << "OutIndex " << k;
        EXPECT_GT(c.Lt * k / c.Nout, time) << "OutIndex " << k;
        if (c.Lt == 4.0 && c.Nout == 80) {
            EXPECT_EQ(k, saved);
        }
    }
}

// A small real file whose payload a test may forge.
class Forged : public RunFile {
  protected:
    void SetUp() override {
        RunFile::SetUp();
        SolverRun run(Harten);
        run.state->params.Nx = 6;
        run.state->params.Ny = 4;
        run.state->params.Mx = 2;
        run.state->params.My = 1;
        run.state->Reinitialise();
        ASSERT_TRUE(run.StepTo(5));
        original = std::make_unique<RunSnapshot>();
        TakeSnapshot(*run.state, run.data, *original);
        ASSERT_EQ(WriteRunFile(Path("good.run"), *original), "");
        good = Read(Path("good.run"));
        headerSize = 0;
        for (int lines = 0; lines < 4; ++lines) headerSize = good.find('\n', headerSize) + 1;
    }
    // The same file in format 1: no grid line.
    std::string Format1(const std::string& file) const {
        const std::size_t grid = file.find("grid "), end = file.find('\n', grid) + 1;
        return "AEROSTEP RUN FILE\nformat 1\n" + file.substr(end);
    }
    // The file with payload value `index` (8 bytes each) replaced, checksum
    // made right again: only the value checks can catch it.
    std::string WithValue(std::size_t index, std::uint64_t bits) const {
        return WithValues({{index, bits}});
    }
    std::string WithValues(
        std::initializer_list<std::pair<std::size_t, std::uint64_t>> values) const {
        std::string f = good;
        for (const auto& [index, bits] : values)
            for (int k = 0; k < 8; ++k)
                f[headerSize + 8 * index + k] = char((bits >> (8 * k)) & 0xff);
        const std::uint64_t sum = Fnv1a64(f.data() + headerSize, f.size() - headerSize);
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(sum));
        f.replace(headerSize - 17, 16, hex);
        return f;
    }
    static std::uint64_t Real(double v) { return std::bit_cast<std::uint64_t>(v); }

    std::unique_ptr<RunSnapshot> original;
    std::string good;
    std::size_t headerSize = 0;
};

TEST_F(Forged, AFileReadsBackToTheSameSnapshot) {
    auto back = std::make_unique<RunSnapshot>();
    ASSERT_EQ(ReadRunFile(Path("good.run"), *back), "");
    FlowState a, b;
    SolverControl control;
    testing::TestHost host(control);
    Data da(a, control, host), db(b, control, host);
    RestoreSnapshot(*original, a, da);
    RestoreSnapshot(*back, b, db);
    EXPECT_TRUE(SameRun(a, da.m_dt, b, db.m_dt));
}

TEST_F(Forged, EveryFaultIsRefusedWithItsReasonAndTheTargetUnchanged) {
    // Payload indices: 0 CFL, 5 Nx, 7 Mx, 13 method, 15 grid Nx, 17 grid Mx,
    // 21 Hmin, 22 grid Lx, 35 InvGm1, 39 Jt, 41 OutIndex, 43 the first cell's rho.
    const std::string payloadSize = std::to_string(good.size() - headerSize);
    const struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"an empty file", "", "truncated"},
        {"a text file", "hello, world\n", "not a run file"},
        {"a cut magic line", good.substr(0, 8), "truncated"},
        {"a cut header", good.substr(0, headerSize - 5), "truncated"},
        {"a future format", "AEROSTEP RUN FILE\nformat 3\n" + good.substr(good.find("grid")),
         "format 3 is newer"},
        {"format 0", "AEROSTEP RUN FILE\nformat 0\n" + good.substr(good.find("payload")),
         "unknown format 0"},
        {"no payload line", "AEROSTEP RUN FILE\nformat 1\nsize 12\n", "no payload line"},
        {"a cut payload", good.substr(0, good.size() - 3), "truncated"},
        {"a byte too many", good + "x", "1 unexpected bytes"},
        {"a changed byte", good.substr(0, good.size() - 1) + char(good.back() ^ 1), "checksum"},
        {"CFL infinite", WithValue(0, Real(INFINITY)), "CFL: not a finite number"},
        {"CFL negative", WithValue(0, Real(-1.0)), "CFL: negative"},
        {"Nx beyond the longest side", WithValue(5, kMaxGridSide + 1), "Nx: out of range"},
        {"Nx x Ny beyond the cells of a grid", WithValues({{5, kMaxGridSide}, {6, kMaxGridSide}}),
         "Nx x Ny: more cells than a grid may have"},
        {"no grid line", "AEROSTEP RUN FILE\nformat 2\n" + good.substr(good.find("payload")),
         "no grid line"},
        {"a grid line beyond the bound",
         "AEROSTEP RUN FILE\nformat 2\ngrid 65536 65536\n" + good.substr(good.find("payload")),
         "grid 65536 x 65536 is larger than this program reads"},
        {"a grid line the payload does not fit",
         "AEROSTEP RUN FILE\nformat 2\ngrid 7 4\n" + good.substr(good.find("payload")),
         "impossible payload size"},
        {"format 1 with a grid beyond the dialog's", Format1(WithValue(15, 250)),
         "grid Nx: out of range (250 not in 1 ... 240)"},
        {"Mx above Nx", WithValue(7, 241), "Mx: out of range"},
        {"method 7", WithValue(13, 7), "method: out of range"},
        {"grid Nx 0", WithValue(15, 0), "grid Nx: out of range"},
        {"grid Nx huge", WithValue(15, std::uint64_t{1} << 40), "grid Nx: out of range"},
        {"grid Mx beyond the grid", WithValue(17, 7), "grid Mx: out of range"},
        {"Hmin wrong", WithValue(21, Real(1.0)), "Hmin"},
        {"grid Lx zero", WithValue(22, Real(0.0)), "grid Lx: not greater than 0"},
        {"gas constant NaN", WithValue(35, Real(NAN)), "gas constants: not a finite number"},
        {"Jt negative", WithValue(39, std::uint64_t(-1)), "Jt: out of range"},
        {"Jt past the step limit", WithValue(39, kMaxJt + std::uint64_t{1}), "Jt: out of range"},
        {"Jt the largest int", WithValue(39, INT32_MAX), "Jt: out of range"},
        {"OutIndex 0", WithValue(41, 0), "OutIndex: out of range"},
        {"a NaN cell", WithValue(43, Real(NAN)), "rho(0, 0): not a finite number"},
        {"a payload whose grid is not the header's", WithValue(15, 5),
         "the data's grid is not the one of its header"},
        {"a format 1 grid the data does not fit", Format1(WithValue(15, 5)),
         "does not match its grid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Path("bad.run");
        Put(path, c.bytes);
        auto out = std::make_unique<RunSnapshot>();
        out->Jt = 4321;
        out->field.rho[out->field.Idx(3, 3)] = 0.25;
        const std::string error = ReadRunFile(path, *out);
        EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(out->Jt, 4321);
        EXPECT_EQ(out->field.rho[out->field.Idx(3, 3)], 0.25);
        EXPECT_EQ(out->params.Nx, 0);
    }
    // Files that are not there, not regular files or larger than any run
    // file (refused by their size, before a byte is read); a pipe without a
    // writer is refused at once, not waited on.
    ASSERT_EQ(::mkfifo(Path("fifo.run").c_str(), 0600), 0);
    Put(Path("huge.run"), "");
    fs::resize_file(Path("huge.run"), std::uintmax_t{3} << 30);
    const struct {
        std::string path;
        const char* reason;
    } others[] = {
        {Path("missing.run"), "cannot open it: No such file or directory"},
        {m_dir.string(), "is a directory"},
        {Path("fifo.run"), "not a regular file (a pipe, a device or a socket)"},
        {"/dev/null", "not a regular file (a pipe, a device or a socket)"},
        {Path("huge.run"), "too large for a run file"},
    };
    for (const auto& o : others) {
        auto out = std::make_unique<RunSnapshot>();
        out->Jt = 4321;
        EXPECT_EQ(ReadRunFile(o.path, *out), o.path + ": " + o.reason) << o.path;
        EXPECT_EQ(out->Jt, 4321);
    }
    auto out = std::make_unique<RunSnapshot>();
    EXPECT_EQ(ReadRunFile(Path("fifo.run"), *out, Lang::Russian, "fifo.run"),
              "Ошибка чтения файла \"fifo.run\": это не обычный файл (канал, устройство или "
              "сокет)");
}

// A run at the step limit is read, and halts with a message instead of
// stepping its counter past it.
// A file of format 1 (no grid line, the dialog's grid) reads as it did.
TEST_F(Forged, AFileOfFormat1StillOpens) {
    EXPECT_EQ(good.substr(0, good.find("payload")), "AEROSTEP RUN FILE\nformat 2\ngrid 6 4\n");
    auto back = std::make_unique<RunSnapshot>();
    ASSERT_EQ(ParseRunFile(Format1(good), "old.run", *back), "");
    EXPECT_EQ(RunFileBytes(*back), good);
}

TEST_F(Forged, ARunFileAtTheStepLimitIsReadAndItsRunHaltsThere) {
    Put(Path("limit.run"), WithValue(39, kMaxJt));
    auto read = std::make_unique<RunSnapshot>();
    ASSERT_EQ(ReadRunFile(Path("limit.run"), *read), "");
    EXPECT_EQ(read->Jt, kMaxJt);
    SolverRun run(Harten);
    RestoreSnapshot(*read, *run.state, run.data);
    EXPECT_FALSE(run.StepTo(kMaxJt + 1));
    EXPECT_EQ(run.state->Jt, kMaxJt);
    ASSERT_EQ(run.host.messages.size(), 1u);
    EXPECT_NE(run.host.messages[0].find("наибольшее число шагов расчета Jt=2000000000"),
              std::string::npos)
        << run.host.messages[0];
}

TEST_F(Forged, TheDesktopGetsTheMessagesInRussianUnderItsOwnName) {
    Put(Path("bad.run"), good.substr(0, good.size() - 1) + char(good.back() ^ 1));
    auto out = std::make_unique<RunSnapshot>();
    const std::string error = ReadRunFile(Path("bad.run"), *out, Lang::Russian, "bad.run");
    EXPECT_EQ(error,
              "Ошибка чтения файла \"bad.run\": контрольная сумма не совпадает: файл "
              "поврежден");
}

TEST_F(Forged, AStateTheReaderWouldRefuseIsNotWritten) {
    original->field.energy[original->field.Idx(4, 2)] = std::numeric_limits<double>::quiet_NaN();
    const std::string error = WriteRunFile(Path("nan.run"), *original);
    EXPECT_NE(error.find("cannot be saved: energy(4, 2): not a finite number"), std::string::npos)
        << error;
    original->field.energy[original->field.Idx(4, 2)] = 1.0;
    original->params.Ny = kMaxGridSide + 1;
    EXPECT_NE(WriteRunFile(Path("nan.run"), *original).find("Ny: out of range"), std::string::npos);
    EXPECT_EQ(Listing(), "good.run ");
}

TEST_F(Forged, AWriteThatCannotCreateItsFileChangesNothing) {
    // Root writes into read-only directories, so the places that fail for
    // everyone are a directory that is a file, a missing one, and a device
    // that is full; a read-only directory is tried when it binds.
    struct Case {
        std::string path;
        const char* reason;
    };
    std::vector<Case> cases = {
        {Path("good.run") + "/x.run", "cannot create a file in its directory"},
        {Path("missing") + "/x.run", "cannot create a file in its directory"},
        {m_dir.string(), "is a directory"},
        {"/dev/full", "write failed"},
    };
    fs::create_directory(m_dir / "readonly");
    fs::permissions(m_dir / "readonly", fs::perms::owner_read | fs::perms::owner_exec);
    if (::geteuid() != 0)
        cases.push_back({Path("readonly") + "/x.run", "cannot create a file in its directory"});
    for (const Case& c : cases) {
        const std::string error = WriteRunFile(c.path, *original);
        EXPECT_EQ(error.rfind(c.path + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    EXPECT_TRUE(fs::is_empty(m_dir / "readonly"));
    fs::remove(m_dir / "readonly");
    EXPECT_EQ(Read(Path("good.run")), good);
    EXPECT_EQ(Listing(), "good.run ");
    // The desktop's words for the same faults.
    EXPECT_EQ(WriteRunFile(cases[0].path, *original, Lang::Russian, "x.run"),
              "Ошибка записи файла \"x.run\": нельзя создать файл в его папке (Not a directory)");
    EXPECT_EQ(WriteRunFile("/dev/full", *original, Lang::Russian, "full"),
              "Ошибка записи файла \"full\": запись не удалась, прежний файл не изменен (No space "
              "left on device)");
}

TEST_F(Forged, ADiskThatFillsUpLeavesTheOldFileAndNoTemporary) {
    // A file size limit stands in for a full disk: writes past it fail with
    // EFBIG, for root too. The write runs in a child, which the limit binds.
    auto big = std::make_unique<RunSnapshot>();
    SolverRun run(LaxWendroff);
    TakeSnapshot(*run.state, run.data, *big);
    const std::string path = Path("good.run");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const std::string error = WriteRunFile(path, *big);
        const bool named =
            error.rfind(path + ": ", 0) == 0 && error.find("write failed") != std::string::npos;
        ::_exit(named ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the write did not fail with a message naming the file";
    EXPECT_EQ(Read(path), good);
    EXPECT_EQ(Listing(), "good.run ");
}

}  // namespace
}  // namespace aerostep::io
