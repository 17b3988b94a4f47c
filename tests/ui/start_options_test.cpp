// The desktop program's command line: --refine K, and a bad one refused with
// one line and status 2 before any window is made.
#include "ui/start_options.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace aerostep {
namespace {

TEST(StartOptionsTest, RefineTakesAWholeFactorFrom1To16) {
    const struct Case {
        QStringList args;
        int refine;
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

TEST(StartOptionsTest, TheProgramRefusesABadRefineWithOneLineAndStatus2) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(AEROSTEP_PROGRAM), {"--refine", "40"});
    ASSERT_TRUE(program.waitForFinished(30000)) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "it crashed";
    EXPECT_EQ(program.exitCode(), 2);
    // Qt's own notes (a runtime directory not set) may come before it.
    const QString err = QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(err.endsWith("\naerostep: --refine '40': a whole number 1 ... 16\n") ||
                err == "aerostep: --refine '40': a whole number 1 ... 16\n")
        << err.toStdString();
}

}  // namespace
}  // namespace aerostep
