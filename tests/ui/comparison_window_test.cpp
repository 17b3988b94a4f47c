// The comparison window's commands with the offscreen platform: opened from
// the "Анализ" menu with the main program's parameters, it runs, pauses and
// resets its three schemes in lockstep and leaves the main solver alone.
#include "ui/comparison_window.h"

#include <QComboBox>
#include <QScreen>

#include "tests/ui/frame_fixture.h"

namespace aerostep::testing {
namespace {

class ComparisonWindowTest : public FrameTest {
  protected:
    double EndTime() const override { return 0.2; }

    // Opens the window from the menu, as a click would.
    ComparisonWindow* Open() {
        QAction* item = nullptr;
        for (QAction* m : frame->menuBar()->actions())
            if (m->text() == QString::fromUtf8("&Анализ"))
                for (QAction* a : m->menu()->actions())
                    if (a->objectName() == "compareSchemes") item = a;
        if (!item) return nullptr;
        EXPECT_EQ(item->text(), QString::fromUtf8("&Сравнение схем…"));
        item->trigger();
        return frame->findChild<ComparisonWindow*>();
    }
    // Every scheme pane shows the same output instant (or every one its end).
    static bool OneInstant(const ComparisonWindow::Shown& s) {
        for (int k = 1; k < s.count; ++k)
            if (s.OutIndex[k] != s.OutIndex[0]) return false;
        return true;
    }
};

TEST_F(ComparisonWindowTest, StartPauseResetRunTheSchemesInLockstep) {
    PauseAndSettle();
    const int mainJt = Jt();
    const double mainTime = Time();
    frame->State().params.Lt = 0.3;  // the comparison takes what is set now
    ComparisonWindow* w = Open();
    ASSERT_NE(w, nullptr);
    const Comparison& c = w->Engine();
    ASSERT_EQ(c.Count(), 3);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(c.State(k).params.Lt.load(), 0.3);
    // The initial state, before any step, in all four panes.
    ASSERT_TRUE(WaitUntil([&] { return w->LastShown().count == 3; }));
    EXPECT_EQ(w->LastShown().Jt[0], 0);
    for (int pane = 0; pane < ComparisonWindow::kPanes; ++pane)
        EXPECT_FALSE(w->PaneImage(pane).isNull()) << pane;

    w->StartAction()->trigger();
    ASSERT_TRUE(WaitUntil([&] { return w->LastShown().OutIndex[0] > 5; }));
    w->PauseAction()->trigger();
    ASSERT_TRUE(WaitUntil([&] {
        for (int k = 0; k < 3; ++k)
            if (c.Control(k).Running != 0) return false;
        return true;
    }));
    // The panes catch up with the instant where all stopped.
    ASSERT_TRUE(WaitUntil([&] {
        const ComparisonWindow::Shown s = w->LastShown();
        for (int k = 0; k < 3; ++k)
            if (s.Jt[k] != c.State(k).Jt) return false;
        return true;
    }));
    const ComparisonWindow::Shown paused = w->LastShown();
    EXPECT_TRUE(OneInstant(paused));
    for (int k = 0; k < 3; ++k) EXPECT_EQ(c.State(k).Jt, paused.Jt[k]) << k;
    Spin(100);
    EXPECT_EQ(w->LastShown().Jt, paused.Jt) << "a scheme ran on after Pause";

    // The quantity and the presentation redraw from the instant shown.
    const QImage before = w->PaneImage(0);
    w->QuantityBox()->setCurrentIndex(QP);
    w->SurfaceAction()->trigger();
    EXPECT_NE(w->PaneImage(0), before);
    EXPECT_EQ(w->LastShown().Jt, paused.Jt);
    w->PairBox()->setCurrentIndex(2);

    // A profile: one plot with a line in each scheme's colour.
    QWidget* profile = w->OpenProfile(LineAxis::Row, 0.5, QR);
    profile->show();
    // A second one opens beside it, on the screen.
    QWidget* second = w->OpenProfile(LineAxis::Column, 1.0, QP);
    second->show();
    EXPECT_NE(second->pos(), profile->pos()) << "the new profile lies on the last one";
    EXPECT_TRUE(w->screen()->availableGeometry().contains(second->frameGeometry()));
    second->close();
    const QImage plot = w->ProfileImage(profile);
    ASSERT_FALSE(plot.isNull());
    for (int k = 0; k < 3; ++k) {
        const QRgb colour = SchemeLineColor(c.Method(k));
        bool found = false;
        for (int y = 0; y < plot.height() && !found; ++y)
            for (int x = 0; x < plot.width() && !found; ++x) found = plot.pixel(x, y) == colour;
        EXPECT_TRUE(found) << MethodName(c.Method(k)) << " has no line in the profile";
    }

    // To the end of every run, then Reset.
    w->StartAction()->trigger();
    ASSERT_TRUE(WaitUntil([&] {
        for (int k = 0; k < 3; ++k)
            if (!(c.State(k).Time > 0.3) || c.Running(k)) return false;
        return true;
    }));
    w->ResetAction()->trigger();
    ASSERT_TRUE(WaitUntil([&] {
        const ComparisonWindow::Shown s = w->LastShown();
        return s.Jt[0] == 0 && s.Jt[1] == 0 && s.Jt[2] == 0;
    }));
    EXPECT_TRUE(w->MessageText().isEmpty()) << w->MessageText().toStdString();

    // The main solver was left as it was.
    EXPECT_EQ(Jt(), mainJt);
    EXPECT_EQ(Time(), mainTime);
    // Opening again raises the one window.
    EXPECT_EQ(Open(), w);
    w->close();
    ASSERT_TRUE(WaitUntil([&] { return frame->findChild<ComparisonWindow*>() == nullptr; }));
}

// A scheme that fails shows its message; the others run on to the end.
TEST_F(ComparisonWindowTest, AFailingSchemeShowsItsMessageAndTheOthersGoOn) {
    PauseAndSettle();
    frame->State().params.ViscosityCoef = 17;  // Lax-Wendroff only
    ComparisonWindow* w = Open();
    ASSERT_NE(w, nullptr);
    const Comparison& c = w->Engine();
    w->StartAction()->trigger();
    ASSERT_TRUE(WaitUntil([&] { return c.State(0).Time > 0.2 && !c.Running(0); }));
    ASSERT_TRUE(WaitUntil([&] { return !w->MessageText().isEmpty(); }));
    EXPECT_TRUE(w->MessageText().contains(QString::fromUtf8(MethodName(LaxWendroff))))
        << w->MessageText().toStdString();
    EXPECT_TRUE(c.Failed(2));
    EXPECT_FALSE(c.Failed(0));
    EXPECT_FALSE(c.Failed(1));
    ASSERT_TRUE(WaitUntil([&] { return w->LastShown().failed[2]; }));
    w->close();
    frame->State().params.ViscosityCoef = 1.0;
}

}  // namespace
}  // namespace aerostep::testing
