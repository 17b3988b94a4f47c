// The main frame's Analysis menu: profiles, probes and the comparison of schemes.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "resources/resource_ids.h"
#include "resources/strings.h"
#include "ui/analysis_windows.h"
#include "ui/comparison_window.h"
#include "ui/instruments.h"
#include "ui/main_frame.h"

namespace aerostep {

using namespace res;

void CMainFrame::CreateAnalysisMenu() {
    QMenu* menu = menuBar()->addMenu(QStringLiteral("&Анализ"));
    const auto item = [this, menu](int id, const char* text, auto handler) {
        QAction* a = menu->addAction(QString::fromUtf8(text));
        a->setObjectName(QString::number(id));
        a->setStatusTip(CommandPrompt(id));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    item(ID_PROFILE_X, "Профиль по x…", [this] { m_instruments->AskProfile(LineAxis::Row); });
    item(ID_PROFILE_Y, "Профиль по y…", [this] { m_instruments->AskProfile(LineAxis::Column); });
    item(ID_PROBE, "Зонд…", [this] { m_instruments->AskProbe(); });
    // Pictures of the whole flow beside the nine quantities.
    menu->addSeparator();
    const auto window = [this, menu](const char* name, const char* text, const char* tip,
                                     auto handler) {
        QAction* a = menu->addAction(QString::fromUtf8(text));
        a->setObjectName(QString::fromUtf8(name));
        a->setStatusTip(QString::fromUtf8(tip));
        connect(a, &QAction::triggered, this, handler);
    };
    window("schlieren", "&Шлирен-картина", "Численная шлирен-картина плотности в оттенках серого",
           [this] { ShowSchlierenWindow(this); });
    window("schlierenK", "&Контраст шлирен-картины…", "Контраст k шлирен-картины и экспорта",
           [this] { AskSchlierenK(this); });
    window("runHistory", "&История расчёта", "Невязка, масса и энергия газа по шагам расчета",
           [this] { ShowRunHistoryWindow(this); });
    // The schemes side by side, from the current parameters, in a window of
    // their own (one at a time); the main solver is left alone.
    menu->addSeparator();
    QAction* compare = menu->addAction(QString::fromUtf8("&Сравнение схем…"));
    compare->setObjectName(QStringLiteral("compareSchemes"));
    compare->setStatusTip(QString::fromUtf8("Три схемы рядом, в одни и те же моменты вывода"));
    connect(compare, &QAction::triggered, this, [this] {
        if (auto* open = findChild<ComparisonWindow*>()) {
            open->raise();
            open->activateWindow();
            return;
        }
        (new ComparisonWindow(State().params, this))->show();
    });
}

}  // namespace aerostep
