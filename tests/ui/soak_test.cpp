// Soak: random commands, window openings and closings, resizes, drags and
// scrolling while the solver runs at full speed. Nothing may crash or hang,
// and the solver still answers Pause at the end.
#include <QScrollBar>
#include <QTest>
#include <random>

#include "frame_fixture.h"
#include "ui/proc_3d.h"
#include "ui/proc_stereo.h"

namespace aerostep::testing {
namespace {

using namespace res;

// Gives the length of the random phase in seconds. A variable that is unset, not a number, zero or
// negative falls back to 20.
int SoakSeconds() {
    bool ok = false;
    const int s = qEnvironmentVariableIntValue("AEROSTEP_SOAK_SECONDS", &ok);
    return ok && s > 0 ? s : 20;
}

// Every toolbar command except the modal About box.
const int kCommands[] = {
    ID_START,      ID_PAUSE,      ID_RESET,       ID_REFRESH,      ID_PARAMETERS,   ID_ISOLINES,
    ID_SURFACE,    ID_STEREOGRAM, ID_COLOR,       ID_QUANTITY_R,   ID_QUANTITY_P,   ID_QUANTITY_E,
    ID_QUANTITY_M, ID_QUANTITY_H, ID_QUANTITY_S,  ID_QUANTITY_U,   ID_QUANTITY_UX,  ID_QUANTITY_UY,
    ID_ZOOM_IN,    ID_ZOOM_OUT,   ID_ROTATE_LEFT, ID_ROTATE_RIGHT, ID_TILT_FORWARD, ID_TILT_BACK};

// Adds the mouse helpers to the running fixture. Both are static and work only on the widgets
// passed to them.
class SoakTest : public RunningFrameTest {
  protected:
    // A mouse target of a surface or stereogram window, or null.
    static QWidget* MouseTarget(QMdiSubWindow* w, std::mt19937& rng) {
        // A dynamic_cast of a null pointer gives null, so a null window falls through both casts
        // and the function returns null. Callers only need to test the result.
        if (auto* s = dynamic_cast<Proc3D*>(w)) return s->Box();
        if (auto* s = dynamic_cast<ProcStereo*>(w))
            return rng() % 2 ? static_cast<QWidget*>(s->LeftPane()) : s->RightPane();
        return nullptr;
    }
    // The point is in the coordinates of the target and may lie outside it. The event names no
    // button of its own, since a move presses none; the held ones go into buttons. Delivery is
    // synchronous, so the event can live on the stack.
    static void SendMove(QWidget* target, QPoint p, Qt::MouseButtons buttons) {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), target->mapToGlobal(QPointF(p)),
                         Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
    }
};

TEST_F(SoakTest, RandomUseWhileTheSolverRuns) {
    // The trace adds the seed to every failed check. The same seed repeats the random numbers, but
    // not the timing of the solver.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    // Gives a value from 0 to n - 1. n must be above zero, as the remainder by zero is undefined.
    const auto pick = [&](int n) { return int(rng() % unsigned(n)); };

    QElapsedTimer clock;
    clock.start();
    int actions = 0;
    while (clock.elapsed() < SoakSeconds() * 1000) {
        ++actions;
        const QList<QMdiSubWindow*> windows = frame->MdiArea()->subWindowList();
        // The list is fetched anew in each round because a window from the last one may be gone.
        // The test for an empty list also keeps pick from being called with 0.
        QMdiSubWindow* w = windows.isEmpty() ? nullptr : windows[pick(int(windows.size()))];
        // Toolbar commands take three of the ten cases, so they come up about three times as often
        // as each other kind of action.
        switch (pick(10)) {
            case 0:
            case 1:
            case 2:
                Trigger(kCommands[pick(int(std::size(kCommands)))]);
                break;
            case 3:
                // Closing needs at least three open windows, so the later rounds still have some
                // to work on.
                if (w && windows.size() > 2) w->close();
                break;
            case 4:
                // Sizes run from 40 by 40 to 939 by 639, so a window can be tiny or larger than
                // the area.
                if (w) w->resize(40 + pick(900), 40 + pick(600));
                break;
            case 5:
                if (QWidget* t = MouseTarget(w, rng)) {  // a drag
                    // The range includes the width and height themselves, one pixel past the last
                    // one inside. The + 1 also keeps the argument of pick above zero for a widget
                    // of zero size.
                    const QPoint a(pick(t->width() + 1), pick(t->height() + 1));
                    QTest::mousePress(t, Qt::LeftButton, {}, a);
                    // The move goes up to 20 pixels either way on each axis, so a drag that starts
                    // near an edge can leave the widget.
                    SendMove(t, a + QPoint(pick(41) - 20, pick(41) - 20), Qt::LeftButton);
                    QTest::mouseRelease(t, Qt::LeftButton, {}, a);
                }
                break;
            case 6:
                if (QWidget* t = MouseTarget(w, rng)) {  // a short auto-repeat
                    const QPoint a(pick(t->width() + 1), pick(t->height() + 1));
                    QTest::mousePress(t, Qt::RightButton, {}, a);
                    // Time passes with the button held, so that repeats can happen before the
                    // pointer moves. It can also be zero, which makes a plain click.
                    Spin(pick(120));
                    SendMove(t, QPoint(pick(t->width() + 1), pick(t->height() + 1)),
                             Qt::RightButton);
                    QTest::mouseRelease(t, Qt::RightButton, {}, a);
                }
                break;
            case 7:
                if (auto* s = dynamic_cast<ProcStereo*>(w)) {
                    const QAbstractSlider::SliderAction scroll[] = {
                        QAbstractSlider::SliderSingleStepAdd, QAbstractSlider::SliderSingleStepSub,
                        QAbstractSlider::SliderPageStepAdd, QAbstractSlider::SliderPageStepSub,
                        QAbstractSlider::SliderToMinimum};
                    // The argument of pick must equal the number of entries in scroll.
                    s->ScrollBar()->triggerAction(scroll[pick(5)]);
                }
                break;
            case 8:
                if (w) {
                    switch (pick(4)) {
                        case 0:
                            w->showMaximized();
                            break;
                        case 1:
                            w->showMinimized();
                            break;
                        case 2:
                            w->showNormal();
                            break;
                        case 3:
                            frame->MdiArea()->setActiveSubWindow(w);
                            break;
                    }
                }
                break;
            case 9:
                switch (pick(3)) {
                    case 0:
                        frame->TileHorizontally();
                        break;
                    case 1:
                        frame->TileVertically();
                        break;
                    case 2:
                        frame->MdiArea()->cascadeSubWindows();
                        break;
                }
                break;
        }
        // The random gap can be zero, so actions come back to back as well as with time for events
        // in between.
        Spin(pick(15));
        // The tables name exactly windows that exist.
        const QList<QMdiSubWindow*> now = frame->MdiArea()->subWindowList();
        for (ViewKind kind : {Isolines, Surface, Stereogram})
            for (int Jg = 0; Jg < kQuantityCount; ++Jg) {
                // The pointer is only compared with the list and never dereferenced, so a stale
                // entry shows up as a failed check rather than a crash.
                if (QuantityWindow* q = frame->Window(kind, Jg)) {
                    ASSERT_TRUE(now.contains(q)) << "table entry of a closed window";
                }
            }
    }
    // Auto-repeat is switched off in case the random phase left it on, so it cannot disturb the
    // final checks.
    frame->AutoRepeat(false);
    std::cout << actions << " actions in " << clock.elapsed() << " ms, Jt = " << Jt() << "\n";

    // The solver still answers: Start, then Pause stops it.
    Trigger(ID_START);
    const int jt = Jt();
    ASSERT_TRUE(WaitUntil([&] { return Jt() > jt; }, 60000)) << "the solver no longer steps";
    Trigger(ID_PAUSE);
    ASSERT_TRUE(WaitSolverIdle()) << "the solver did not stop after Pause";
    const int paused = Jt();
    // The count must stay put for a while, not just at the moment the solver reports idle.
    Spin(300);
    EXPECT_EQ(Jt(), paused);
}

}  // namespace
}  // namespace aerostep::testing
