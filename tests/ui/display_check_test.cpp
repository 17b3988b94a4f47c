// Starting without a display: one line and status 1 instead of the toolkit's abort.
#include "ui/display_check.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace aerostep {
namespace {

// Each row holds the command line, the values of QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY
// (nullptr for an unset one) and the expected answer. With no platform named, either server will
// do; xcb counts only DISPLAY and the wayland names only WAYLAND_DISPLAY. Text after a colon, as
// in xcb:nograb, does not change the platform. The last row has -platform without a value, so the
// variable's offscreen decides and the answer is false.
TEST(DisplayCheckTest, DisplayMissingOnlyWhenEveryPlatformNeedsAnAbsentServer) {
    struct Case {
        std::vector<std::string> args;
        const char* platform;
        const char* display;
        const char* wayland;
        bool missing;
    };
    const Case cases[] = {
        {{}, nullptr, nullptr, nullptr, true},
        {{}, nullptr, "", "", true},  // set but empty is not set
        {{}, nullptr, ":0", nullptr, false},
        {{}, nullptr, nullptr, "wayland-0", false},
        {{}, "", nullptr, nullptr, true},
        {{}, "xcb", nullptr, "wayland-0", true},
        {{}, "xcb", ":1", nullptr, false},
        {{}, "xcb:nograb", nullptr, nullptr, true},
        {{}, "wayland", ":0", nullptr, true},
        {{}, "wayland-egl", nullptr, "wayland-0", false},
        {{}, "wayland;xcb", ":0", nullptr, false},  // the fallback has its display
        {{}, "wayland;xcb", nullptr, nullptr, true},
        // Platforms without a display server.
        {{}, "offscreen", nullptr, nullptr, false},
        {{}, "vnc:size=800x600", nullptr, nullptr, false},
        {{}, "xcb;offscreen", nullptr, nullptr, false},
        // A -platform argument overrides the variable.
        {{"aerostep", "-platform", "offscreen"}, "xcb", nullptr, nullptr, false},
        {{"aerostep", "--platform", "xcb"}, "offscreen", nullptr, nullptr, true},
        {{"aerostep", "-platform"}, "offscreen", nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        std::string args;
        for (const std::string& a : c.args) args += a + " ";
        // Printing "unset" for nullptr keeps such a row apart from one whose variable is set but
        // empty.
        EXPECT_EQ(DisplayMissing(c.args, c.platform, c.display, c.wayland), c.missing)
            << "args '" << args << "' QT_QPA_PLATFORM " << (c.platform ? c.platform : "unset")
            << " DISPLAY " << (c.display ? c.display : "unset") << " WAYLAND_DISPLAY "
            << (c.wayland ? c.wayland : "unset");
    }
}

TEST(DisplayCheckTest, ProgramWithoutADisplaySaysSoAndEndsWithStatusOne) {
    // The empty string stands for leaving QT_QPA_PLATFORM unset, so the toolkit's own choice and a
    // named xcb both have to end alike.
    for (const char* platform : {"", "xcb"}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child would otherwise inherit the test's own display or offscreen setting and start
        // normally.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
        if (*platform) env.insert("QT_QPA_PLATFORM", platform);
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(AEROSTEP_PROGRAM), {});
        // A program that found a display would run on, so the wait is limited to 30 seconds; after
        // a timeout the QProcess destructor kills it.
        ASSERT_TRUE(program.waitForFinished(30000)) << "the program did not end";
        // The exit code means something only after a normal exit, so a crash is told apart first.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "it crashed";
        EXPECT_EQ(program.exitCode(), 1);
        const QString err = QString::fromUtf8(program.readAllStandardError());
        // The whole error output is compared, so one extra line from the toolkit fails the test
        // too.
        EXPECT_EQ(err, QString::fromUtf8(NoDisplayMessage()) + "\n") << err.toStdString();
        EXPECT_TRUE(err.contains("xvfb-run") && err.contains("aerostep-batch"));
        EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
    }
}

}  // namespace
}  // namespace aerostep
