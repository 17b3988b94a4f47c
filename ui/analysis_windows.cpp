/*
 * Opens the schlieren and run-history windows in the main frame's MDI area, reusing one that is
 * already open. Both commands go through one helper, which looks the window up by object name and
 * calls the given picture factory only when it finds none. The contrast dialog writes its value
 * into the frame's view, then redraws the windows that carry the schlieren name. A schlieren
 * window opened later is built from that stored value.
 */
#include "ui/analysis_windows.h"

#include <QInputDialog>
#include <QMdiArea>

#include "display/history_plots.h"
#include "display/schlieren.h"
#include "ui/main_frame.h"
#include "ui/plot_window.h"

namespace aerostep {

namespace {

PlotWindow* ShowWindow(CMainFrame* frame, const QString& name, const QString& title,
                       std::shared_ptr<PlotPicture> (*make)(CMainFrame*)) {
    PlotWindow* w = nullptr;
    // The search by name covers all descendants of the MDI area, so a match counts as open only
    // while it is in the sub-window list.
    for (PlotWindow* open : frame->MdiArea()->findChildren<PlotWindow*>(name))
        if (frame->MdiArea()->subWindowList().contains(open)) w = open;
    if (!w) {
        w = new PlotWindow(frame, make(frame));
        w->setObjectName(name);
        // A window that could not be created is deleted here, so the caller gets null and has
        // nothing to free.
        if (!w->Create(title, frame->m_childRect, frame->m_childShow == 3)) {
            delete w;
            return nullptr;
        }
    }
    frame->MdiArea()->setActiveSubWindow(w);
    w->raise();
    return w;
}

}  // namespace

QString SchlierenTitle() {
    return QString::fromUtf8("Шлирен-картина плотности R");
}

QString RunHistoryTitle() {
    return QString::fromUtf8("История расчёта");
}

PlotWindow* ShowSchlierenWindow(CMainFrame* frame) {
    return ShowWindow(frame, QStringLiteral("schlierenWindow"), SchlierenTitle(),
                      [](CMainFrame* f) -> std::shared_ptr<PlotPicture> {
                          return std::make_shared<SchlierenPicture>(f->View().m_schlierenK);
                      });
}

PlotWindow* ShowRunHistoryWindow(CMainFrame* frame) {
    return ShowWindow(frame, QStringLiteral("runHistoryWindow"), RunHistoryTitle(),
                      [](CMainFrame* f) -> std::shared_ptr<PlotPicture> {
                          return std::make_shared<RunHistoryPicture>(f->History());
                      });
}

void AskSchlierenK(CMainFrame* frame) {
    bool ok = false;
    const double k = QInputDialog::getDouble(
        frame, QString::fromUtf8("Контраст шлирен-картины"),
        QString::fromUtf8("Контраст k в exp(-k |grad R| / max |grad R|), от %1 до %2:")
            .arg(kMinSchlierenK)
            .arg(kMaxSchlierenK),
        frame->View().m_schlierenK, kMinSchlierenK, kMaxSchlierenK, 1, &ok);
    // Cancel leaves the stored contrast and the picture untouched.
    if (!ok) return;
    frame->View().m_schlierenK = ValidSchlierenK(k);
    for (PlotWindow* w :
         frame->MdiArea()->findChildren<PlotWindow*>(QStringLiteral("schlierenWindow")))
        w->Redraw();
}

}  // namespace aerostep
