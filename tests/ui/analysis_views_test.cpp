// The View menu's colour maps and the Analysis menu's schlieren and history
// windows, used as a user would.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "display/color_maps.h"
#include "display/isoline_map.h"
#include "tests/ui/frame_fixture.h"
#include "ui/picture_box.h"
#include "ui/plot_window.h"
#include "ui/proc_2d.h"

namespace aerostep::testing {
namespace {

class AnalysisViews : public FrameTest {
  protected:
    // Chooses an item of a submenu (by the submenu's and the item's object names).
    void Choose(const char* menuName, const char* item) {
        QMenu* menu = frame->menuBar()->findChild<QMenu*>(menuName);
        ASSERT_NE(menu, nullptr) << menuName;
        emit menu->aboutToShow();
        for (QAction* a : menu->actions())
            if (a->objectName() == item) return a->trigger();
        FAIL() << "no item " << item << " in " << menuName;
    }
    QAction* AnalysisItem(const char* name) {
        for (QAction* m : frame->menuBar()->actions())
            if (m->text() == QString::fromUtf8("&Анализ"))
                for (QAction* a : m->menu()->actions())
                    if (a->objectName() == name) return a;
        return nullptr;
    }
    // The colour of the lowest legend box of an isoline map window's picture.
    QRgb LowLegendColour(Proc2D* w) {
        int W = 0, H = 0;
        const std::shared_ptr<const DisplayData> data = w->Box()->ShownData(W, H);
        if (!data) return 0;
        const IsolineLayout l = IsolineMapLayout(W, H, data->grid);
        return w->Box()->Picture().pixel(l.legendX + l.box / 2, H - 1 - l.box / 2);
    }
};

// A map for every window goes to the open windows and the new ones; a map for
// the active window changes that one alone; the design's palette is the default.
TEST_F(AnalysisViews, ColourMapsOfAllWindowsAndOfTheActiveOne) {
    auto* H = static_cast<Proc2D*>(frame->Window(Isolines, QH));
    auto* P = static_cast<Proc2D*>(frame->Window(Isolines, QP));
    ASSERT_TRUE(H && P);
    const QRgb design = ColorMapColor(ColorMapId::Design, 0.0);
    const QRgb viridis = ColorMapColor(ColorMapId::Viridis, 0.0);
    const QRgb grey = ColorMapColor(ColorMapId::Grey, 0.0);
    ASSERT_TRUE(WaitUntil([&] { return LowLegendColour(H) == design; }));

    Choose("colorMapAll", "viridis");
    EXPECT_TRUE(WaitUntil([&] { return LowLegendColour(H) == viridis; }));
    EXPECT_TRUE(WaitUntil([&] { return LowLegendColour(P) == viridis; }));
    for (QMdiSubWindow* w : frame->MdiArea()->subWindowList())
        for (PictureBox* box : w->findChildren<PictureBox*>())
            EXPECT_EQ(box->ColorMap(), ColorMapId::Viridis) << w->windowTitle().toStdString();

    frame->MdiArea()->setActiveSubWindow(P);
    Choose("colorMapWindow", "grey");
    EXPECT_TRUE(WaitUntil([&] { return LowLegendColour(P) == grey; }));
    EXPECT_EQ(H->Box()->ColorMap(), ColorMapId::Viridis);

    frame->ShowQuantity(QR, Isolines, true);
    auto* R = static_cast<Proc2D*>(frame->Window(Isolines, QR));
    ASSERT_NE(R, nullptr);
    EXPECT_EQ(R->Box()->ColorMap(), ColorMapId::Viridis) << "a new window";
    EXPECT_TRUE(WaitUntil([&] { return LowLegendColour(R) == viridis; }));
}

// Each window opens once: a second choice brings the open one up. The
// history window's copy holds one row per step since the start.
TEST_F(AnalysisViews, SchlierenAndHistoryWindowsOpenOnce) {
    for (const char* name : {"schlieren", "runHistory"}) {
        QAction* item = AnalysisItem(name);
        ASSERT_NE(item, nullptr) << name;
        const int before = WindowCount();
        item->trigger();
        EXPECT_EQ(WindowCount(), before + 1) << name;
        item->trigger();
        EXPECT_EQ(WindowCount(), before + 1) << name << " opened twice";
        ASSERT_NE(qobject_cast<PlotWindow*>(frame->MdiArea()->activeSubWindow()), nullptr);
    }
    EXPECT_EQ(frame->MdiArea()->activeSubWindow()->windowTitle(),
              QString::fromUtf8("История расчёта"));
    ASSERT_TRUE(WaitUntil([&] { return Jt() > 30; }));
    HistoryCopy copy;
    frame->History().Read(copy);
    ASSERT_GE(copy.rows.size(), 30u);
    for (std::size_t k = 0; k < copy.rows.size(); ++k)
        ASSERT_EQ(copy.rows[k].Jt, static_cast<int>(k) + 1);
}

}  // namespace
}  // namespace aerostep::testing
