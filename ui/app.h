#pragma once

#include <QApplication>
#include <memory>
#include <string>

class QWidget;

namespace aerostep {

class CMainFrame;

// The application object: names the program, builds the main frame, shows it
// maximised and starts the computation; it also runs the About command.
class CAerostepApp : public QApplication {
    Q_OBJECT
  public:
    CAerostepApp(int& argc, char** argv);
    ~CAerostepApp() override;

    // Builds and shows the main frame and runs its start-up, with the options
    // of the command line (--refine K). False ends the program: with
    // StartError() set, after a bad option.
    bool InitInstance();
    const std::string& StartError() const { return m_startError; }

    // Shows the About box modally over `parent` and returns when it is closed.
    static void OnAppAbout(QWidget* parent);

    // Names and version that the whole program uses (also set up by tests).
    static void SetUpIdentity();

  private:
    std::unique_ptr<CMainFrame> m_frame;
    std::string m_startError;
};

}  // namespace aerostep
