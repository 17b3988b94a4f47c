// The Window menu's tilings and cascade with the quantity windows, and the
// start-up tiling that waits for the area's final size.
#include <QRegion>
#include <QStatusBar>

#include "frame_fixture.h"

namespace aerostep::testing {
namespace {

using namespace res;

class ArrangementTest : public FrameTest {
  protected:
    QList<QMdiSubWindow*> Windows() const {
        return frame->MdiArea()->subWindowList(QMdiArea::CreationOrder);
    }
    QRect Area() const { return frame->MdiArea()->viewport()->rect(); }
    // Four more isoline windows, nine in all.
    void OpenNine() {
        for (int id : {ID_QUANTITY_E, ID_QUANTITY_U, ID_QUANTITY_UX, ID_QUANTITY_UY}) Trigger(id);
        ASSERT_EQ(WindowCount(), 9);
    }
    // The windows cover the area exactly, without overlapping.
    void ExpectAreaCovered() {
        QRegion covered;
        for (QMdiSubWindow* w : Windows()) {
            EXPECT_FALSE(covered.intersects(w->geometry())) << w->windowTitle().toStdString();
            covered += w->geometry();
        }
        EXPECT_EQ(covered, QRegion(Area()));
    }
    // x of each window, in list order.
    std::vector<int> Lefts() const {
        std::vector<int> x;
        for (QMdiSubWindow* w : Windows()) x.push_back(w->x());
        return x;
    }
};

TEST_F(ArrangementTest, TilingsMakeColumnsFromTheSquareRootOfTheCount) {
    const int W = Area().width(), H = Area().height();
    struct Case {
        int command;
        bool nine;
        std::vector<int> lefts;  // in thirds or halves of W, see below
        int parts;               // W is divided into this many columns
        std::vector<int> rows;   // windows per column
    };
    const Case cases[] = {
        // Five: r = c = 2 either way; the second column takes three.
        {ID_WINDOW_TILE_VERT, false, {0, 0, 1, 1, 1}, 2, {2, 3}},
        {ID_WINDOW_TILE_HORZ, false, {0, 0, 1, 1, 1}, 2, {2, 3}},
        // Nine: 3 x 3 either way.
        {ID_WINDOW_TILE_VERT, true, {0, 0, 0, 1, 1, 1, 2, 2, 2}, 3, {3, 3, 3}},
        {ID_WINDOW_TILE_HORZ, true, {0, 0, 0, 1, 1, 1, 2, 2, 2}, 3, {3, 3, 3}},
    };
    for (const Case& c : cases) {
        if (c.nine && WindowCount() == 5) OpenNine();
        // Disarrange first, so the command has something to do.
        TriggerWindowMenu(ID_WINDOW_CASCADE);
        TriggerWindowMenu(c.command);
        std::vector<int> expected;
        for (int col : c.lefts) expected.push_back(W * col / c.parts);
        EXPECT_EQ(Lefts(), expected) << c.command << " with " << WindowCount();
        int k = 0;
        for (int col = 0; col < c.parts; ++col)
            for (int row = 0; row < c.rows[col]; ++row, ++k)
                EXPECT_EQ(Windows()[k]->y(), H * row / c.rows[col]) << "window " << k;
        ExpectAreaCovered();
    }
}

TEST_F(ArrangementTest, SixWindowsTileAsThreeColumnsOrThreeRows) {
    Trigger(ID_QUANTITY_E);
    const int W = Area().width();
    TriggerWindowMenu(ID_WINDOW_TILE_VERT);
    EXPECT_EQ(Lefts(), (std::vector<int>{0, 0, W / 3, W / 3, W * 2 / 3, W * 2 / 3}));
    ExpectAreaCovered();
    TriggerWindowMenu(ID_WINDOW_TILE_HORZ);
    EXPECT_EQ(Lefts(), (std::vector<int>{0, 0, 0, W / 2, W / 2, W / 2}));
    ExpectAreaCovered();
}

TEST_F(ArrangementTest, CascadeGivesEveryWindowTheSameLegibleSize) {
    frame->Window(Isolines, 1)->showMaximized();  // a maximised one is restored first
    OpenNine();
    QMdiSubWindow* active = frame->MdiArea()->activeSubWindow();
    TriggerWindowMenu(ID_WINDOW_CASCADE);
    const QRect area = Area();
    const QList<QMdiSubWindow*> list = Windows();
    const int step = list.front()->widget()->y();
    EXPECT_GT(step, 10) << "no title bar height";
    for (QMdiSubWindow* w : list) {
        SCOPED_TRACE(w->windowTitle().toStdString());
        EXPECT_FALSE(w->isMaximized());
        EXPECT_EQ(w->size(), QSize(area.width() * 2 / 3, area.height() * 2 / 3));
        EXPECT_TRUE(area.contains(w->geometry()));
        // A picture, not a bare title bar.
        EXPECT_GE(w->widget()->height(), 300);
        EXPECT_EQ(w->x(), w->y()) << "not on the diagonal";
        EXPECT_EQ(w->x() % step, 0);
    }
    // Each one title bar below and right of the one before; the active
    // window in front and still active.
    std::vector<int> offsets;
    for (QMdiSubWindow* w : frame->MdiArea()->subWindowList(QMdiArea::StackingOrder))
        offsets.push_back(w->y());
    for (size_t k = 1; k < offsets.size(); ++k) EXPECT_EQ(offsets[k], offsets[k - 1] + step) << k;
    EXPECT_EQ(frame->MdiArea()->subWindowList(QMdiArea::StackingOrder).back(), active);
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), active);
}

TEST_F(ArrangementTest, CascadeWrapsToTheCornerWhenTheNextWouldLeaveTheArea) {
    frame->resize(900, 600);  // a small area: only a few steps fit
    QApplication::processEvents();
    OpenNine();
    TriggerWindowMenu(ID_WINDOW_CASCADE);
    const QRect area = Area();
    int wraps = 0;
    for (QMdiSubWindow* w : Windows()) {
        EXPECT_TRUE(area.contains(w->geometry())) << w->windowTitle().toStdString();
        EXPECT_GE(w->width(), 400);
        EXPECT_GE(w->height(), 300);
        wraps += w->pos() == QPoint(0, 0);
    }
    EXPECT_GE(wraps, 2) << "the cascade never started again at the corner";
}

TEST_F(ArrangementTest, MinimisedWindowsKeepTheirRowAtTheBottom) {
    QMdiSubWindow* icon = Windows()[1];
    icon->showMinimized();
    TriggerWindowMenu(ID_WINDOW_ARRANGE);
    TriggerWindowMenu(ID_WINDOW_TILE_VERT);
    ASSERT_TRUE(icon->isMinimized());
    const QRect above = Area().adjusted(0, 0, 0, -icon->height());
    EXPECT_EQ(icon->geometry().bottom(), Area().bottom()) << "the icon left the bottom row";
    // The other four make 2 x 2 in the area above the icon row.
    QRegion covered;
    for (QMdiSubWindow* w : Windows()) {
        if (w == icon) continue;
        EXPECT_NEAR(w->width(), Area().width() / 2.0, 1) << w->windowTitle().toStdString();
        EXPECT_NEAR(w->height(), above.height() / 2.0, 1) << w->windowTitle().toStdString();
        covered += w->geometry();
    }
    EXPECT_EQ(covered, QRegion(above));
}

TEST_F(ArrangementTest, StartUpTilingFollowsTheFirstResizeOnly) {
    // A window manager shrinks the shown frame: the tiling follows once.
    frame->resize(1500, 900);
    QApplication::processEvents();
    ExpectAreaCovered();
    QMdiSubWindow* bottom = Windows().back();
    const QPoint bottomLeft = bottom->mapTo(frame.get(), QPoint(0, bottom->height()));
    EXPECT_LE(bottomLeft.y(), frame->statusBar()->y())
        << "the last window runs under the status bar";
    EXPECT_EQ(Windows()[2]->x(), Area().width() / 2);

    // A later resize by the user leaves the windows where they are.
    std::vector<QRect> before;
    for (QMdiSubWindow* w : Windows()) before.push_back(w->geometry());
    frame->resize(1200, 700);
    QApplication::processEvents();
    for (int k = 0; k < 5; ++k) EXPECT_EQ(Windows()[k]->geometry(), before[k]) << "window " << k;
}

TEST_F(ArrangementTest, StartUpTilingLeavesALayoutTheUserChanged) {
    QMdiSubWindow* h = Windows().front();
    h->move(100, 100);
    frame->resize(1500, 900);
    QApplication::processEvents();
    EXPECT_EQ(h->pos(), QPoint(100, 100));
}

}  // namespace
}  // namespace aerostep::testing
