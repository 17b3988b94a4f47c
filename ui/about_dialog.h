#pragma once

#include <QDialog>
#include <QUrl>

class QPushButton;

namespace aerostep {

// The About box: program name, version, the application icon, OK, and a
// button that asks the desktop to open the home page.
class CAboutDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // The home page, a setting of the build.
    static QUrl HomePageUrl();

    QPushButton* HomePageButton() const { return m_homePage; }
    QPushButton* OkButton() const { return m_ok; }

  private:
    void OnHomePage();

    QPushButton* m_homePage = nullptr;
    QPushButton* m_ok = nullptr;
};

}  // namespace aerostep
