#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

#include "solver/grid_memory.h"
#include "tests/tools/bad_arguments.h"
#include "tools/batch/batch_options.h"
#include "tools/batch/batch_run.h"

namespace aerostep::batch {
namespace {

// Parses and applies; returns the error text, empty when accepted.
std::string Check(const std::vector<std::string>& args) {
    // Both stages share one error string, so a table row need not know whether parsing or applying
    // refuses it. Each call starts from default FlowParams, so a setting in one row cannot leak
    // into the next.
    const ParseResult r = ParseBatchOptions(args);
    if (!r.options) return r.error;
    FlowParams params;
    return ApplySettings(*r.options, params);
}

// The option parser's part of the one table of bad arguments.
TEST(BatchOptions, RejectsBadArgumentsNamingThem) {
    for (const testing::BadArguments& c : testing::BadArgumentTable()) {
        if (!c.core) continue;
        const std::string error = Check(c.args);
        EXPECT_NE(error.find(c.mention), std::string::npos)
            << "args starting " << c.args[0] << (c.args.size() > 1 ? " " + c.args[1] : "")
            << ": error '" << error << "' does not name '" << c.mention << "'";
    }
}

TEST(BatchOptions, AcceptsEveryFieldAndStoresIt) {
    // Some values lie on the edge of what is accepted: Mx=120 equals Nx, where the table above
    // refuses Mx=100 with Nx=99, and My and Lt may be 0. Numbers may have a leading plus, a minus
    // and an exponent: +0.5 is read as 0.5, and -2e-1 as exactly the double -0.2.
    const ParseResult r = ParseBatchOptions(
        {"--method", "harten", "--set",   "Nx=120", "--set",   "Ny=80",
         "--set",    "Mx=120", "--set",   "My=0",   "--set",   "CFL=+0.5",
         "--set",    "Lt=0",   "--set",   "G=1.67", "--set",   "ViscosityCoef=-2e-1",
         "--set",    "Uo=-1",  "--steps", "7",      "--quiet", "--threads",
         "3"});
    ASSERT_TRUE(r.options) << r.error;
    FlowParams p;
    ASSERT_EQ(ApplySettings(*r.options, p), "");
    EXPECT_EQ(p.method, Harten);
    EXPECT_EQ(p.Nx, 120);
    EXPECT_EQ(p.Mx, 120);
    EXPECT_EQ(p.My, 0);
    EXPECT_EQ(p.CFL, 0.5);
    EXPECT_EQ(p.Lt, 0.0);
    EXPECT_EQ(p.G, 1.67);
    EXPECT_EQ(p.ViscosityCoef, -0.2);
    EXPECT_EQ(p.Uo, -1.0);
    EXPECT_EQ(r.options->steps, 7);
    EXPECT_TRUE(r.options->quiet);
    EXPECT_EQ(r.options->threads, 3);
    EXPECT_EQ(ParseBatchOptions({}).options->threads, 0) << "default: the hardware threads";
}

// --refine multiplies the grid of the problem in force, --set included, and
// keeps the other parameters; grids beyond the dialog's limits are taken.
TEST(BatchOptions, RefineMultipliesTheGridOfTheProblemInForce) {
    const struct Case {
        std::vector<std::string> args;
        int Nx, Ny, Mx, My;
    } cases[] = {
        {{}, 240, 80, 48, 16},
        {{"--refine", "4"}, 960, 320, 192, 64},
        {{"--refine", "2", "--set", "Nx=997", "--set", "Ny=331", "--set", "Mx=199"},
         1994,
         662,
         398,
         32},
        {{"--set", "Nx=65536", "--set", "Ny=1024", "--set", "Mx=0"}, 65536, 1024, 0, 16},
        {{"--refine", "16", "--set", "Nx=4096", "--set", "Ny=64"}, 65536, 1024, 768, 256},
    };
    for (const Case& c : cases) {
        const ParseResult r = ParseBatchOptions(c.args);
        ASSERT_TRUE(r.options) << r.error;
        FlowParams p;
        ASSERT_EQ(ApplySettings(*r.options, p), "");
        EXPECT_EQ(p.Nx, c.Nx);
        EXPECT_EQ(p.Ny, c.Ny);
        EXPECT_EQ(p.Mx, c.Mx);
        EXPECT_EQ(p.My, c.My);
        EXPECT_EQ(p.Lx, 3.0);
        EXPECT_EQ(p.CFL, 0.8);
    }
}

// The memory check: what one run of a grid takes against what the machine
// has, each run of a comparison counted; the line says both in GB.
TEST(BatchOptions, AGridLargerThanTheMemoryIsRefusedWithOneLine) {
    FlowParams p;
    p.Nx = 960, p.Ny = 320;
    // The four arrays: 964 columns of 328 cells.
    const std::uint64_t field = 4 * 8 * std::uint64_t{964} * 328;
    EXPECT_EQ(FieldBytes(960, 320), field);
    EXPECT_EQ(SolverBytes(960, 320, 1), field);
    EXPECT_GE(SolverBytes(960, 320, 4), 2 * field) << "a team's copy for undoing counted";
    // A team's Lax-Wendroff work is a few lines in flight per member, not
    // arrays of the whole field.
    EXPECT_LE(SolverBytes(3840, 1280, 15), 2 * FieldBytes(3840, 1280));
    const std::uint64_t one = SolverBytes(960, 320, 1) + field;
    EXPECT_EQ(CheckGridMemory(p, 1, 1, false, {one}), "");
    EXPECT_EQ(CheckGridMemory(p, 1, 1, false, {0}), "") << "unknown memory: not refused";
    const std::string refused = CheckGridMemory(p, 1, 3, false, {one});
    EXPECT_EQ(refused,
              "the grid 960 x 320 needs about 61 MB of memory, more than the 20 MB "
              "available");
    EXPECT_NE(CheckGridMemory(p, 1, 1, true, {one}), "") << "the pictures' data counted";
    EXPECT_NE(CheckGridMemory(p, 4, 1, false, {one}), "") << "a team's work counted";
    // Under an address-space limit the stacks of the run's threads count too,
    // and the line names the limit.
    EXPECT_EQ(CheckGridMemory(p, 1, 1, false, {one, MemoryLimit::AddressSpace, 0}), "");
    EXPECT_EQ(CheckGridMemory(p, 1, 1, false, {one, MemoryLimit::AddressSpace, 1}),
              "the grid 960 x 320 needs about 20 MB of memory, more than the 20 MB available "
              "under the address-space limit (ulimit -v)");
}

TEST(QuoteArgument, KeepsAMessageOnOneLineAndShort) {
    std::string cyrillic60;
    for (int k = 0; k < 60; ++k) cyrillic60 += "\xd0\x96";  // Zhe, two bytes
    // Appended, not concatenated: GCC 12 warns falsely (-Wrestrict) on
    // "'" + std::string(n, c) once inlined.
    const auto quoted = [](const std::string& text, const char* tail) {
        std::string q = "'";
        q.append(text).append(tail);
        return q;
    };
    struct Case {
        std::string text, quoted;
    } cases[] = {
        {"plain", "'plain'"},
        {"", "''"},
        {"a\nb\r\t", "'a\\nb\\r\\t'"},
        {"\x1b[2J\x7f", "'\\x1b[2J\\x7f'"},
        {"it's a\\b", "'it\\'s a\\\\b'"},
        {"\xc2\x85", "'\\u0085'"},                                   // NEL, a C1 control
        {"\xe2\x80\xa8|\xe2\x80\xae", "'\\u2028|\\u202e'"},          // line separator, bidi
        {"\xff\xfe", "'\\xff\\xfe'"},                                // not UTF-8
        {"\xc0\xaf", "'\\xc0\\xaf'"},                                // an overlong '/'
        {"\xed\xa0\x80", "'\\xed\\xa0\\x80'"},                       // a surrogate
        {"\xd0", "'\\xd0'"},                                         // a cut sequence
        {"\xd0\x9f\xd1\x80\xd0\xb8", "'\xd0\x9f\xd1\x80\xd0\xb8'"},  // Cyrillic, kept
        {std::string(60, 'a'), quoted(std::string(60, 'a'), "'")},
        {std::string(61, 'a'), quoted(std::string(60, 'a'), "'...")},
        {cyrillic60 + "\xd0\x96", quoted(cyrillic60, "'...")},  // counted in characters
    };
    for (const Case& c : cases) EXPECT_EQ(QuoteArgument(c.text), c.quoted) << c.quoted;
}

TEST(BatchRun, StopsAfterTheRequestedStepsAndDumpsEveryCell) {
    const ParseResult r =
        ParseBatchOptions({"--quiet", "--steps", "3", "--set", "Nx=20", "--set", "Ny=10", "--set",
                           "Mx=4", "--set", "My=2", "--set", "Lx=0.25", "--set", "Ly=0.125"});
    ASSERT_TRUE(r.options) << r.error;
    auto state = std::make_unique<FlowState>();
    ASSERT_EQ(ApplySettings(*r.options, state->params), "");
    const BatchOutcome outcome = RunBatch(*r.options, *state, stderr);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(state->Jt, 3);
    // The first step is (1/80) * 0.8 / 4; the compression at the step then
    // raises the signal speed and shortens it.
    EXPECT_GT(outcome.lastDt, 0.0);
    EXPECT_LE(outcome.lastDt, 0.0025);

    std::FILE* f = std::tmpfile();
    ASSERT_TRUE(f);
    ASSERT_TRUE(WriteDump(*state, outcome.lastDt, f));
    std::rewind(f);
    char line[256];
    ASSERT_TRUE(std::fgets(line, sizeof line, f));
    EXPECT_STREQ(line, "# Jt Time dt\n");
    ASSERT_TRUE(std::fgets(line, sizeof line, f));
    EXPECT_STREQ(
        line, ("# 3 " + Format17g(state->Time) + " " + Format17g(outcome.lastDt) + "\n").c_str());
    ASSERT_TRUE(std::fgets(line, sizeof line, f));
    EXPECT_STREQ(line, "0 0 1.3999999999999999 4.1999999999999993 0 8.8000000000000007\n");
    int cells = 1;
    while (std::fgets(line, sizeof line, f)) ++cells;
    EXPECT_EQ(cells, 24 * 14);  // x = 0 ... XMax, y = 0 ... YMax
    std::fclose(f);
}

TEST(BatchRun, AFailureEndsTheRunWithStatus3AndTheSolversMessage) {
    const ParseResult r = ParseBatchOptions({"--quiet", "--set", "Uo=-1"});
    ASSERT_TRUE(r.options);
    auto state = std::make_unique<FlowState>();
    ASSERT_EQ(ApplySettings(*r.options, state->params), "");
    const BatchOutcome outcome = RunBatch(*r.options, *state, stderr);
    EXPECT_EQ(outcome.status, 3);
    EXPECT_EQ(
        outcome.message.rfind("solver failure at Jt=1: the flow runs back into the channel at "
                              "the outlet\nОшибка в Free_X:",
                              0),
        0u)
        << outcome.message;
    EXPECT_EQ(state->Jt, 1);
}

// Blow-ups and stalled steps end the run with status 3, an English line and
// the solver's message; so does a run whose last step left a broken state.
TEST(BatchRun, BlowUpsAndStalledStepsEndWithStatus3AndTheMessage) {
    struct Case {
        std::vector<std::string> args;
        const char* head;  // the message starts with it
    } cases[] = {
        {{"--set", "CFL=5"}, "Ошибка в ComputeTimeStep (Метод Лакса-Вендрова): плотность"},
        {{"--set", "CFL=100", "--steps", "20"}, "Ошибка в ComputeTimeStep (Метод Лакса-Вендрова)"},
        {{"--method", "godunov", "--set", "CFL=1.5"}, "Ошибка в ComputeTimeStep (Метод Годунова)"},
        {{"--set", "CFL=0"}, "Ошибка в ComputeTimeStep (Метод Лакса-Вендрова): шаг по времени"},
        {{"--method", "harten", "--set", "CFL=1e-300"},
         "Ошибка в ComputeTimeStep (Метод Хартена): шаг по времени"},
        // The first step turns every cell into NaN; the run ends after it.
        {{"--set", "Ro=1e300", "--steps", "1"}, "Ошибка в ComputeTimeStep (Метод Лакса-Вендрова)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--quiet");
        const ParseResult r = ParseBatchOptions(args);
        ASSERT_TRUE(r.options) << r.error;
        auto state = std::make_unique<FlowState>();
        ASSERT_EQ(ApplySettings(*r.options, state->params), "");
        const BatchOutcome outcome = RunBatch(*r.options, *state, stderr);
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        EXPECT_EQ(outcome.status, 3);
        const std::string line = "solver failure at Jt=" + std::to_string(state->Jt) + ": ";
        EXPECT_EQ(outcome.message.rfind(line, 0), 0u) << outcome.message;
        EXPECT_EQ(outcome.message.find(std::string("\n") + c.head), outcome.message.find('\n'))
            << outcome.message;
        EXPECT_NE(outcome.message.find("Jt=" + std::to_string(state->Jt) + " "), std::string::npos)
            << outcome.message;
    }
}

TEST(BatchRun, TheSummaryCountsNonFiniteFluidCellsAndNeverRangesThem) {
    auto state = std::make_unique<FlowState>();
    state->params.Nx = 20;
    state->params.Ny = 10;
    state->params.Mx = 4;
    state->params.My = 2;
    state->Reinitialise();  // 20 x 10 interior cells, 16 x 2 of them the step's
    const auto summary = [&] {
        std::FILE* f = std::tmpfile();
        WriteSummary(*state, BatchOutcome{}, f);
        std::rewind(f);
        std::string text(4096, '\0');
        text.resize(std::fread(text.data(), 1, text.size(), f));
        std::fclose(f);
        return text;
    };
    const double nan = std::nan("");
    state->field.Set(3, 3, {nan, 0, 0, 1});
    state->field.Set(10, 8, {1.4, 4.2, 0, std::numeric_limits<double>::infinity()});
    state->field.Set(12, 2, {nan, nan, nan, nan});  // inside the step: not a fluid cell
    std::string text = summary();
    EXPECT_NE(text.find("\ndensity  min 1.3999999999999999  max 1.3999999999999999\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\nnon-finite cells  2 of 168\n"), std::string::npos) << text;

    state->FillState(0, state->XMax, 0, state->YMax, {nan, nan, nan, nan});
    text = summary();
    EXPECT_NE(text.find("\ndensity  none\npressure none\nnon-finite cells  168 of 168\n"),
              std::string::npos)
        << text;
}

// The tool itself: a halt exits with status 3, one English line and the
// solver's message on stderr and the summary on stdout; a time step of 0
// without --steps ends at once.
TEST(BatchTool, AHaltExitsWithStatus3AndItsMessageOnStderr) {
    struct Case {
        const char* args;
        const char* line;
        const char* message;
    } cases[] = {
        {"--set CFL=5",
         "solver failure at Jt=2: a fluid cell's density or pressure is not finite, or not "
         "positive",
         "Ошибка в ComputeTimeStep (Метод Лакса-Вендрова): плотность"},
        {"--set CFL=0", "solver failure at Jt=1: the time step is too small to advance Time",
         "Ошибка в ComputeTimeStep (Метод Лакса-Вендрова): шаг по времени"},
        {"--set Uo=-1", "solver failure at Jt=1: the flow runs back into the channel at the outlet",
         "Ошибка в Free_X: неверное направление потока на границе."},
    };
    const std::string dir = ::testing::TempDir();
    const auto read = [](const std::string& path) {
        std::string text;
        if (std::FILE* f = std::fopen(path.c_str(), "r")) {
            char buf[4096];
            for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
            std::fclose(f);
        }
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string stem = dir + "/batch_halt_" + std::to_string(getpid());
        const std::string out = stem + ".out", err = stem + ".err";
        const std::string command = std::string("timeout 60 '") + AEROSTEP_BATCH_EXE +
                                    "' --quiet " + c.args + " >'" + out + "' 2>'" + err + "'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 3) << "124: it did not end within a minute";
        EXPECT_EQ(read(err).rfind(std::string(c.line) + "\n" + c.message, 0), 0u) << read(err);
        EXPECT_NE(read(out).find("\nnon-finite cells  0 of 16128\n"), std::string::npos)
            << read(out);
        std::remove(out.c_str());
        std::remove(err.c_str());
    }
}

TEST(Format17g, MatchesCsPercent17gWhateverTheLocale) {
    // The results are compared as text, so the sign of -0.0 counts. 123456789012345678.0 has 18
    // integer digits, more than the precision of 17, so it prints in exponent form,
    // 1.2345678901234568e+17.
    for (double v : {0.0, -0.0, 1.4, 4.2, 8.8, 1e-300, 1.0 / 3, 123456789012345678.0, 2.5e20}) {
        char c[64];
        std::snprintf(c, sizeof c, "%.17g", v);  // the test runs in the "C" locale
        EXPECT_EQ(Format17g(v), c);
    }
}

}  // namespace
}  // namespace aerostep::batch
