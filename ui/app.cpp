#include "ui/app.h"

#include <QScreen>

#include "resources/icons.h"
#include "resources/strings.h"
#include "solver/data.h"
#include "ui/about_dialog.h"
#include "ui/grid_memory_check.h"
#include "ui/main_frame.h"
#include "ui/start_options.h"

namespace aerostep {

CAerostepApp::CAerostepApp(int& argc, char** argv) : QApplication(argc, argv) {
    SetUpIdentity();
}

CAerostepApp::~CAerostepApp() = default;

void CAerostepApp::SetUpIdentity() {
    // The application name is the title that captions every message box. The
    // display name stays unset: on X11 it would be appended to every caption.
    QCoreApplication::setApplicationName(res::AppTitle());
    QCoreApplication::setApplicationVersion(QStringLiteral(AEROSTEP_VERSION));
    QGuiApplication::setWindowIcon(res::AppIcon());
}

bool CAerostepApp::InitInstance() {
    const StartOptions options = ParseStartOptions(arguments());
    if (!options.error.empty()) {
        m_startError = options.error;
        return false;
    }
    // Before anything of the grid is allocated.
    m_startError = CheckStartGrid(options, ThreadsFromEnvironment(), MemoryAvailableNow());
    if (!m_startError.empty()) return false;
    m_frame = std::make_unique<CMainFrame>();
    // Start at the size of the maximised window, so the first tiling already
    // fills it while the window manager is still maximising.
    if (QScreen* screen = m_frame->screen()) m_frame->setGeometry(screen->availableGeometry());
    m_frame->showMaximized();
    m_frame->StartUp(options.refine);
    return true;
}

void CAerostepApp::OnAppAbout(QWidget* parent) {
    CAboutDlg dlg(parent);
    dlg.exec();
}

}  // namespace aerostep
