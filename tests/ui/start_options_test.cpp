// The desktop program's command line: --refine K, and a bad one refused with
// one line and status 2 before any window is made.
#include "ui/start_options.h"

#include <gtest/gtest.h>

#include <QProcess>

#include "solver/grid_memory.h"
#include "ui/grid_memory_check.h"

namespace aerostep {
namespace {

// The whole result is compared, so a refused option must report its text and also leave refine at
// 1. The text quotes the argument as typed ('2.5'), and an option with no value after it has a
// message of its own.
TEST(StartOptionsTest, RefineTakesAWholeFactorFrom1To16) {
    const struct Case {
        // The program's name comes first, as in argv.
        QStringList args;
        int refine;
        // An empty string means the command line is accepted.
        const char* error;
    } cases[] = {
        {{"aerostep"}, 1, ""},
        {{"aerostep", "--refine", "4"}, 4, ""},
        {{"aerostep", "--refine", "16"}, 16, ""},
        {{"aerostep", "--refine", "0"}, 1, "--refine '0': a whole number 1 ... 16"},
        {{"aerostep", "--refine", "17"}, 1, "--refine '17': a whole number 1 ... 16"},
        {{"aerostep", "--refine", "2.5"}, 1, "--refine '2.5': a whole number 1 ... 16"},
        {{"aerostep", "--refine"}, 1, "--refine needs a factor"},
        {{"aerostep", "other"}, 1, ""},  // left alone, as before
    };
    for (const Case& c : cases) {
        const StartOptions o = ParseStartOptions(c.args);
        EXPECT_EQ(o.refine, c.error[0] ? 1 : c.refine) << c.args.join(' ').toStdString();
        EXPECT_EQ(o.error, c.error) << c.args.join(' ').toStdString();
    }
}

// The grid of --refine K against the memory the machine has: refused with
// one line naming the option when its arrays do not fit.
TEST(StartOptionsTest, ARefinedGridBeyondTheMemoryAvailableIsRefused) {
    // 3840 x 1280 is the 240 x 80 grid with both sides times 16. The last argument is the size of
    // the thread team, which CheckStartGrid must be given as well for the two figures to agree.
    const std::uint64_t need16 = DesktopGridBytes(3840, 1280, 4);
    // Both sides grow 16 times, so the cells grow 16 * 16 = 256 times.
    EXPECT_GT(need16, 256 * FieldBytes(240, 80)) << "the arrays of 256 times the cells";
    const struct Case {
        int refine;
        std::uint64_t available;
        bool refused;
    } cases[] = {
        {16, need16, false},
        {16, need16 - 1, true},
        {16, 0, false},  // unknown: not refused
        {1, DesktopGridBytes(240, 80, 4) - 1, true},
        {4, need16 - 1, false},
    };
    // Memory equal to the need is enough, and one byte less is not. The last row passes with that
    // same amount because factor 4 asks only for 960 x 320 cells.
    for (const Case& c : cases) {
        StartOptions o;
        o.refine = c.refine;
        // Only the available bytes are given, so the kind of limit and the stack size keep their
        // defaults.
        const std::string e = CheckStartGrid(o, 4, {c.available});
        EXPECT_EQ(!e.empty(), c.refused) << c.refine << " " << c.available << ": " << e;
        if (c.refine == 16 && c.refused) {
            // rfind with position 0 matches at the start only. The figure after "about" is left
            // out, as it depends on the byte count.
            EXPECT_EQ(e.rfind("--refine 16: the grid 3840 x 1280 needs about ", 0), 0u) << e;
        }
        EXPECT_EQ(e.find('\n'), std::string::npos) << e;
    }
    EXPECT_NE(DesktopGridBytes(3840, 1280, 1), need16) << "a team's work arrays counted";
    // Fixed byte counts keep the wording apart from the size calculation. A GB is 10^9 bytes here,
    // so 2'100'000'000 reads 2,1.
    const std::string ru = GridMemoryRefusal(3840, 1280, 2'100'000'000, {1'500'000'000}, true);
    EXPECT_EQ(ru,
              "Для сетки 3840 × 1280 нужно около 2,1 ГБ свободной памяти, а доступно 1,5 ГБ.\n\n"
              "Следует выбрать сетку меньше");
    // Under an address-space limit the threads' stacks to come count too.
    StartOptions o;
    o.refine = 16;
    EXPECT_EQ(CheckStartGrid(o, 4, {need16, MemoryLimit::AddressSpace, 0}), "");
    // The available bytes are the same as above; the 8 MiB stack size alone turns an exact fit
    // into a refusal.
    EXPECT_NE(CheckStartGrid(o, 4, {need16, MemoryLimit::AddressSpace, 8 << 20}), "");
}

// A limit that leaves less than the machine's memory is named.
TEST(StartOptionsTest, TheRefusalNamesTheLimitThatLeavesTheLeast) {
    const struct Case {
        MemoryLimit limit;
        const char* english;
        const char* russian;
    } cases[] = {
        {MemoryLimit::Machine, "available", "а доступно 1,5 ГБ."},
        {MemoryLimit::Cgroup, "available under the memory limit of its cgroup",
         "а в пределах ограничения памяти контрольной группы (cgroup) доступно 1,5 ГБ."},
        {MemoryLimit::AddressSpace, "available under the address-space limit (ulimit -v)",
         "а в пределах ограничения адресного пространства (ulimit -v) доступно 1,5 ГБ."},
        {MemoryLimit::DataSize, "available under the data-size limit (ulimit -d)",
         "а в пределах ограничения сегмента данных (ulimit -d) доступно 1,5 ГБ."},
    };
    for (const Case& c : cases) {
        const MemoryBudget budget{1'500'000'000, c.limit, 0};
        // The same budget is worded in both languages: English on one line with a decimal point,
        // Russian with a decimal comma and a closing paragraph of advice.
        const std::string en = GridMemoryRefusal(3840, 1280, 2'100'000'000, budget, false);
        EXPECT_EQ(en, std::string("the grid 3840 x 1280 needs about 2.1 GB of memory, more than "
                                  "the 1.5 GB ") +
                          c.english);
        const std::string ru = GridMemoryRefusal(3840, 1280, 2'100'000'000, budget, true);
        EXPECT_EQ(ru, std::string("Для сетки 3840 × 1280 нужно около 2,1 ГБ свободной памяти, ") +
                          c.russian + "\n\nСледует выбрать сетку меньше");
    }
}

TEST(StartOptionsTest, TheProgramRefusesABadRefineWithOneLineAndStatus2) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    // Unlike the lists given to ParseStartOptions, these arguments leave out the program's name,
    // which QProcess takes separately.
    program.start(QStringLiteral(AEROSTEP_PROGRAM), {"--refine", "40"});
    // A program that accepted 40 would go on running and fail here by the timeout. The assertion
    // also keeps the checks below from reading the status of a process that has not ended.
    ASSERT_TRUE(program.waitForFinished(30000)) << "the program did not end";
    // The exit code means something only after a normal exit, so this is checked as well.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "it crashed";
    EXPECT_EQ(program.exitCode(), 2);
    // Qt's own notes (a runtime directory not set) may come before it.
    const QString err = QString::fromUtf8(program.readAllStandardError());
    // The message must be the last line and begin a line: either a newline stands before it or it
    // is the whole output.
    EXPECT_TRUE(err.endsWith("\naerostep: --refine '40': a whole number 1 ... 16\n") ||
                err == "aerostep: --refine '40': a whole number 1 ... 16\n")
        << err.toStdString();
}

}  // namespace
}  // namespace aerostep
