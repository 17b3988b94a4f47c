// The About box: texts, modality over a running computation, the home page.
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "frame_fixture.h"
#include "ui/about_dialog.h"

namespace aerostep::testing {
namespace {

// Stands in for the desktop: counts the URLs it is asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> urls;
  public slots:
    // Invoked by name through setUrlHandler, which needs it to be a slot.
    void Open(const QUrl& url) { urls << url; }
};

TEST_F(RunningFrameTest, AboutBoxOpensWhileTheSolverRunsAndAsksForTheHomePageEachTime) {
    UrlRecorder desktop;
    const QString scheme = CAboutDlg::HomePageUrl().scheme();
    ASSERT_FALSE(scheme.isEmpty());
    // From here on, openUrl calls with this scheme go to the recorder and no browser starts.
    QDesktopServices::setUrlHandler(scheme, &desktop, "Open");

    bool seen = false;
    // Queued before Trigger, because Trigger does not return while the box is open; the box's own
    // event loop runs this lambda. A failed ASSERT leaves only the lambda, so seen tells the test
    // body whether the box was found.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr) << "no modal About box";
        seen = true;
        EXPECT_EQ(dlg->windowTitle(), "О программе Aerostep");
        QStringList texts;
        for (QLabel* l : dlg->findChildren<QLabel*>())
            if (!l->text().isEmpty()) texts << l->text();
        EXPECT_TRUE(texts.contains("Aerostep"));
        EXPECT_TRUE(texts.contains("Версия 1.20   2008"));
        EXPECT_EQ(dlg->HomePageButton()->text(), "Домашняя страница Aerostep");
        EXPECT_EQ(dlg->HomePageButton()->objectName(), "1013");
        EXPECT_TRUE(dlg->OkButton()->isDefault());
        // The computation goes on behind the modal box.
        const int jt = Jt();
        EXPECT_TRUE(WaitUntil([&] { return Jt() > jt + 3; })) << "the solver stopped";
        for (int k = 1; k <= 3; ++k) {
            dlg->HomePageButton()->click();
            EXPECT_EQ(desktop.urls.size(), k) << "press " << k;
            EXPECT_TRUE(dlg->isVisible()) << "the box closed";
        }
        // Closing the box is what lets Trigger return.
        dlg->OkButton()->click();
    });
    Trigger(res::ID_APP_ABOUT);  // returns when the box is closed
    EXPECT_TRUE(seen);
    EXPECT_EQ(desktop.urls.size(), 3);
    // value(0) yields an empty QUrl when nothing was recorded, so a missing request fails the
    // comparison instead of reading past the end of the list.
    EXPECT_EQ(desktop.urls.value(0), CAboutDlg::HomePageUrl());
    // The handler refers to desktop, a local of this test, so it is removed before desktop is
    // destroyed.
    QDesktopServices::unsetUrlHandler(scheme);
}

TEST(ApplicationIdentity, VersionAndTitle) {
    EXPECT_EQ(QCoreApplication::applicationVersion(), "1.20");
    EXPECT_EQ(QCoreApplication::applicationName(),
              "Расчет задачи сверхзвукового обтекания препятствия в виде \"ступеньки\"");
}

}  // namespace
}  // namespace aerostep::testing

#include "about_test.moc"
