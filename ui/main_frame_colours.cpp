// The main frame's colour maps: the View menu's choice of the colour map of
// the active window, or of every window and the new ones.
#include <QAction>
#include <QActionGroup>
#include <QMdiArea>
#include <QMenu>

#include "ui/main_frame.h"
#include "ui/picture_box.h"
#include "ui/quantity_window.h"

namespace aerostep {

namespace {

// Menu texts in the order of ColorMapId.
constexpr const char* kMapTexts[kColorMapCount] = {
    "&Палитра программы",       "&Viridis (равномерная)", "&Cividis (равномерная)",
    "C&oolwarm (расходящаяся)", "&Оттенки серого",
};

// The colour map of a window's first picture box; the design's when it has none.
ColorMapId MapOf(QWidget* w) {
    if (!w) return ColorMapId::Design;
    const PictureBox* box = w->findChild<PictureBox*>();
    return box ? box->ColorMap() : ColorMapId::Design;
}

}  // namespace

void CMainFrame::CreateColorMapMenu(QMenu* view) {
    view->addSeparator();
    const auto mapMenu = [this, view](const char* title, const char* name, bool all) {
        QMenu* menu = view->addMenu(QString::fromUtf8(title));
        menu->setObjectName(QString::fromUtf8(name));
        auto* group = new QActionGroup(menu);
        for (int k = 0; k < kColorMapCount; ++k) {
            QAction* a = menu->addAction(QString::fromUtf8(kMapTexts[k]));
            a->setObjectName(QString::fromUtf8(ColorMapName(static_cast<ColorMapId>(k))));
            a->setCheckable(true);
            group->addAction(a);
            connect(a, &QAction::triggered, this,
                    [this, k, all] { SetColorMap(static_cast<ColorMapId>(k), all); });
        }
        // The check marks the map of the active window, or that of new windows.
        connect(menu, &QMenu::aboutToShow, this, [this, menu, all] {
            QMdiSubWindow* active = m_mdi->activeSubWindow();
            const ColorMapId shown = all ? m_newColorMap : MapOf(active);
            const QList<QAction*> actions = menu->actions();
            for (int k = 0; k < actions.size(); ++k) {
                actions[k]->setChecked(k == static_cast<int>(shown));
                if (!all) actions[k]->setEnabled(qobject_cast<QuantityWindow*>(active) != nullptr);
            }
        });
        return menu;
    };
    mapMenu("&Цветовая шкала окна", "colorMapWindow", false)
        ->setStatusTip(QString::fromUtf8("Цветовая шкала активного окна"));
    mapMenu("Цветовая шкала &всех окон", "colorMapAll", true)
        ->setStatusTip(QString::fromUtf8("Цветовая шкала всех открытых и новых окон"));
}

void CMainFrame::SetColorMap(ColorMapId map, bool allWindows) {
    std::vector<QuantityWindow*> windows;
    if (allWindows) {
        m_newColorMap = map;
        for (QMdiSubWindow* w : m_mdi->subWindowList())
            if (auto* q = qobject_cast<QuantityWindow*>(w)) windows.push_back(q);
    } else if (auto* q = qobject_cast<QuantityWindow*>(m_mdi->activeSubWindow())) {
        windows.push_back(q);
    }
    for (QuantityWindow* w : windows) {
        for (PictureBox* box : w->findChildren<PictureBox*>()) box->SetColorMap(map);
        w->Redraw();
    }
}

}  // namespace aerostep
