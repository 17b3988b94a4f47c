/*
 * Exercises the batch tool's functions in-process, without starting the program. Data takes one
 * path: ParseBatchOptions turns arguments into options or an error text, ApplySettings puts the
 * settings into FlowParams and returns an empty string on success, RunBatch advances a FlowState
 * whose params were filled that way, and WriteDump prints the resulting cells. The run tests keep
 * that order and check each stage with ASSERT before using its result. The two text helpers,
 * QuoteArgument and Format17g, are checked on their own.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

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

// A row passes only if its mention occurs in the error. No mention is empty, so an accepted
// argument, with its empty error, fails too. Some arguments stand twice: --steps -1 must name both
// the option and the reason, out of range.
TEST(BatchOptions, RejectsBadArgumentsNamingThem) {
    // Several values sit just past a limit: Nx=-2147483649 is one below the smallest 32-bit int,
    // and Ny=81 is one above the 80 that the next test expects to be accepted. The row with a
    // newline in the method name expects it escaped, so that the message stays on one line.
    struct Case {
        std::vector<std::string> args;
        const char* mention;  // the error names this
    } cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--method", "euler"}, "euler"},
        {{"--method"}, "--method"},
        {{"--set", "Foo=1"}, "Foo"},
        {{"--set", "CFL"}, "NAME=VALUE"},
        {{"--set", "CFL=0.5x"}, "0.5x"},
        {{"--set", "CFL= 0.5"}, " 0.5"},
        {{"--set", "CFL=inf"}, "inf"},
        {{"--set", "CFL=nan"}, "nan"},
        {{"--set", "CFL=1e999"}, "1e999"},
        {{"--set", "CFL=+-1"}, "+-1"},
        {{"--set", "CFL=0x10"}, "0x10"},
        {{"--set", "Nx=100.5"}, "integer"},
        {{"--set", "Nx=1e12"}, "integer"},
        {{"--set", "Nx=241"}, "Nx"},
        {{"--set", "Ny=81"}, "Ny"},
        {{"--set", "Nx=0"}, "Nx"},
        {{"--set", "Mx=100", "--set", "Nx=99"}, "Mx"},
        {{"--set", "My=-1"}, "My"},
        {{"--set", "Lx=0"}, "Lx"},
        {{"--set", "Ly=-1"}, "Ly"},
        {{"--set", "Lt=-0.1"}, "Lt"},
        {{"--set", "Nout=1"}, "Nout"},
        {{"--set", "CFL=-0.1"}, "CFL"},
        {{"--set", "G=1"}, "G"},
        {{"--set", "Po=0"}, "Po"},
        {{"--set", "Ro=-2"}, "Ro"},
        {{"--steps", "-1"}, "--steps"},
        {{"--steps", "2.5"}, "--steps"},
        {{"--dump"}, "--dump"},
        {{"--steps", "x"}, "not a number"},
        {{"--steps", "1e999"}, "out of range"},
        {{"--steps", "99999999999"}, "out of range"},
        {{"--steps", "-1"}, "out of range"},
        {{"--steps", "2.5"}, "whole number"},
        {{"--set", "CFL=1e999"}, "out of range"},
        {{"--set", "CFL=-1e999"}, "out of range"},
        {{"--set", "CFL=inf"}, "out of range"},
        {{"--set", "CFL=nan"}, "not a number"},
        {{"--set", "Nx=1e12"}, "out of range"},
        {{"--set", "Nx=-2147483649"}, "out of range"},
        {{"--threads"}, "--threads"},
        {{"--threads", "x"}, "not a number"},
        {{"--threads", "0"}, "out of range"},
        {{"--threads", "1025"}, "out of range"},
        {{"--threads", "1e999"}, "out of range"},
        {{"--threads", "2.5"}, "whole number"},
        {{"--method", "a\nb"}, "'a\\nb'"},
        {{"x\ty"}, "unknown argument 'x\\ty'"},
    };
    for (const Case& c : cases) {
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

TEST(QuoteArgument, KeepsAMessageOnOneLineAndShort) {
    // Sixty letters take 120 bytes, so a limit counted in bytes would cut this text after 30
    // letters; the last row adds one letter and expects exactly these 60 to be kept.
    std::string cyrillic60;
    for (int k = 0; k < 60; ++k) cyrillic60 += "\xd0\x96";  // Zhe, two bytes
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
        {std::string(60, 'a'), "'" + std::string(60, 'a') + "'"},
        {std::string(61, 'a'), "'" + std::string(60, 'a') + "'..."},
        {cyrillic60 + "\xd0\x96", "'" + cyrillic60 + "'..."},  // counted in characters
    };
    for (const Case& c : cases) EXPECT_EQ(QuoteArgument(c.text), c.quoted) << c.quoted;
}

TEST(BatchRun, StopsAfterTheRequestedStepsAndDumpsEveryCell) {
    // Both cell sizes come to 1/80, from 0.25 / 20 and 0.125 / 10, which gives the bound on the
    // step below: 0.0125 * 0.8 / 4 = 0.0025.
    const ParseResult r = ParseBatchOptions(
        {"--quiet", "--steps", "3", "--set", "Nx=20", "--set", "Ny=10", "--set", "Mx=4",
         "--set", "My=2", "--set", "Lx=0.25", "--set", "Ly=0.125"});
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
    // A C stream must be repositioned between writing and reading; this also takes the reads back
    // to the first line.
    std::rewind(f);
    char line[256];
    ASSERT_TRUE(std::fgets(line, sizeof line, f));
    EXPECT_STREQ(line, "# Jt Time dt\n");
    ASSERT_TRUE(std::fgets(line, sizeof line, f));
    EXPECT_STREQ(line, ("# 3 " + Format17g(state->Time) + " " + Format17g(outcome.lastDt) + "\n").c_str());
    ASSERT_TRUE(std::fgets(line, sizeof line, f));
    // Seventeen digits tell any two doubles apart, so this pins exact values: 4.1999999999999993
    // is 1.4 * 3 in double arithmetic, one step below the double nearest 4.2, which prints as
    // 4.2000000000000002.
    EXPECT_STREQ(line, "0 0 1.3999999999999999 4.1999999999999993 0 8.8000000000000007\n");
    // Starts at 1 for the cell line already read; with two extra cells on each side, the 20 x 10
    // grid gives 24 * 14 = 336 lines.
    int cells = 1;
    while (std::fgets(line, sizeof line, f)) ++cells;
    EXPECT_EQ(cells, 24 * 14);  // x = 0 ... XMax, y = 0 ... YMax
    std::fclose(f);
}

TEST(BatchRun, AFailureEndsTheRunWithStatus3AndTheSolversMessage) {
    // ApplySettings accepts Uo=-1, so the failure arises only in the run. No step limit is given,
    // yet Jt ends at 1.
    const ParseResult r = ParseBatchOptions({"--quiet", "--set", "Uo=-1"});
    ASSERT_TRUE(r.options);
    auto state = std::make_unique<FlowState>();
    ASSERT_EQ(ApplySettings(*r.options, state->params), "");
    const BatchOutcome outcome = RunBatch(*r.options, *state, stderr);
    EXPECT_EQ(outcome.status, 3);
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(outcome.message.rfind("Ошибка в Free_X:", 0), 0u) << outcome.message;
    EXPECT_EQ(state->Jt, 1);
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
