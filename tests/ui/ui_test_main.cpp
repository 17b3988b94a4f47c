// Test main of the GUI tests: a QApplication on the offscreen platform
// (unless another one is asked for), set up as the program sets itself up.
#include <gtest/gtest.h>

#include <QApplication>

#include "ui/app.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    aerostep::CAerostepApp::SetUpIdentity();
    return RUN_ALL_TESTS();
}
