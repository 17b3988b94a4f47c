// The quantity windows and the view commands: mouse regions, dragging,
// auto-repeat, the stereo pair, zoom, rotation and tilt.
#include <QScrollBar>
#include <QTest>

#include "display/surface.h"
#include "frame_fixture.h"
#include "resources/icons.h"
#include "ui/proc_2d.h"
#include "ui/proc_3d.h"
#include "ui/proc_stereo.h"
#include "ui/view_math.h"

namespace aerostep::testing {
namespace {

using namespace res;

// Resizes a window so that its client area gets exactly `client`.
void SetClientSize(QuantityWindow* w, QSize client) {
    const QSize frameExtra = w->size() - w->widget()->size();
    w->resize(client + frameExtra);
    QApplication::processEvents();
}

Proc3D* SurfaceWindow(CMainFrame& f, int Jg) {
    return static_cast<Proc3D*>(f.Window(Surface, Jg));
}

class WindowsTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        PauseAndSettle();  // the pictures stand still
    }
};

// The picture boxes of every open window, stereogram panes included.
std::vector<PictureBox*> AllBoxes(CMainFrame& f) {
    std::vector<PictureBox*> boxes;
    for (QMdiSubWindow* w : f.MdiArea()->subWindowList()) {
        if (auto* p = dynamic_cast<Proc2D*>(w)) boxes.push_back(p->Box());
        if (auto* p = dynamic_cast<Proc3D*>(w)) boxes.push_back(p->Box());
        if (auto* p = dynamic_cast<ProcStereo*>(w)) {
            boxes.push_back(p->RightPane());
            boxes.push_back(p->LeftPane());
        }
    }
    return boxes;
}

// What a box shows: the area its last drawing covered.
QImage Shown(CMainFrame& f, PictureBox* box) {
    int W = 0, H = 0;
    {
        auto lock = f.Disp().Hold();
        W = box->DrawnWidth(), H = box->DrawnHeight();
    }
    return box->Picture().copy(0, 0, W, H);
}

// The solver thread's team draws the windows in parallel (Refresh while
// paused); each picture equals the one the interface thread then draws on
// its own, for windows of all three presentations.
TEST_F(WindowsTest, TeamDrawingsEqualTheInterfaceThreadsOwn) {
    Trigger(ID_STEREOGRAM);
    Trigger(ID_QUANTITY_M);
    Trigger(ID_QUANTITY_H);
    ASSERT_TRUE(WaitSolverIdle());
    const int draws = frame->DrawingCount();
    Trigger(ID_REFRESH);
    ASSERT_TRUE(WaitSolverIdle());
    ASSERT_GT(frame->DrawingCount(), draws) << "Refresh drew nothing";
    const std::vector<PictureBox*> boxes = AllBoxes(*frame);
    ASSERT_EQ(boxes.size(), 9u) << "three isoline maps, two surfaces, two stereo pairs";
    std::vector<QImage> team;
    for (PictureBox* b : boxes) team.push_back(Shown(*frame, b));
    for (QMdiSubWindow* w : frame->MdiArea()->subWindowList())
        static_cast<QuantityWindow*>(w)->Redraw();
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        EXPECT_GT(team[k].width(), 0) << "box " << k;
        EXPECT_TRUE(Shown(*frame, boxes[k]) == team[k]) << "box " << k;
    }
}

TEST_F(WindowsTest, MouseRegionsOfA400x300SurfaceWindow) {
    Proc3D* r = SurfaceWindow(*frame, 0);
    ASSERT_NE(r, nullptr);
    SetClientSize(r, {400, 300});
    ASSERT_EQ(r->widget()->size(), QSize(400, 300));
    EXPECT_EQ(r->RegionCentre(), QPoint(200, 150));
    struct Case {
        QPoint p;
        int region;
    };
    const Case cases[] = {{{200, 100}, TiltForward}, {{100, 150}, RotateLeft},
                          {{300, 150}, RotateRight}, {{200, 250}, TiltBack},
                          {{200, 150}, TiltForward},  // the centre: top wins
                          {{150, 100}, TiltForward},  // on the rising diagonal: top over left
                          {{250, 200}, RotateRight},  // on the falling diagonal: right over bottom
                          {{150, 200}, RotateLeft}};  // on the rising diagonal: left over bottom
    for (const Case& c : cases) {
        EXPECT_EQ(r->Box()->MouseRegion(c.p.x(), c.p.y()), c.region)
            << "(" << c.p.x() << ", " << c.p.y() << ")";
        EXPECT_EQ(frame->m_repeatDir, c.region);
    }
    // Moving the mouse shows the region's arrow cursor.
    QTest::mouseMove(r->Box(), {300, 150});
    EXPECT_EQ(r->Box()->cursor().hotSpot(), CursorHotSpot(IDC_ARROW_RIGHT));
}

TEST_F(WindowsTest, RegionCursorsAreArrowsWithTheirHotSpots) {
    struct Case {
        int id;
        QPoint hot;
    };
    const Case cases[] = {{IDC_ARROW_DOWN, {15, 25}},
                          {IDC_ARROW_LEFT, {9, 15}},
                          {IDC_ARROW_RIGHT, {23, 15}},
                          {IDC_ARROW_UP, {15, 7}}};
    for (const Case& c : cases) {
        const QImage img = CursorImage(c.id);
        EXPECT_EQ(img.size(), QSize(32, 32));
        EXPECT_EQ(CursorHotSpot(c.id), c.hot);
        // The tip of the arrow is drawn exactly at the hot spot.
        EXPECT_EQ(qAlpha(img.pixel(c.hot)), 255) << c.id;
        EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0) << c.id << ": the ground is not transparent";
        const QCursor cursor = RegionCursor(c.id);
        EXPECT_EQ(cursor.hotSpot(), c.hot);
    }
}

TEST_F(WindowsTest, FirstClickSelectsThenDragMovesAndResizeRescales) {
    Proc3D* r = SurfaceWindow(*frame, 0);
    SetClientSize(r, {400, 300});
    QWidget* box = r->Box();
    EXPECT_TRUE(r->ClickActivation());
    // First click: selects the window as the view target, no move cursor; the
    // press position is recorded, so dragging works at once.
    frame->m_activeKind = Isolines;
    frame->m_activeJg = 4;
    QTest::mousePress(box, Qt::LeftButton, {}, {100, 100});
    EXPECT_FALSE(r->ClickActivation());
    EXPECT_EQ(frame->m_activeJg, 0);
    EXPECT_EQ(frame->m_activeKind, Surface);
    EXPECT_NE(box->cursor().shape(), Qt::SizeAllCursor);
    QMouseEvent move(QEvent::MouseMove, QPointF(150, 120), box->mapToGlobal(QPointF(150, 120)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &move);
    EXPECT_EQ(r->Drag(), QPoint(50, 20));
    EXPECT_EQ(box->cursor().shape(), Qt::SizeAllCursor);
    QTest::mouseRelease(box, Qt::LeftButton, {}, {150, 120});
    // 400 x 300 to 800 x 300 scales the offset with the width.
    SetClientSize(r, {800, 300});
    EXPECT_EQ(r->Drag(), QPoint(100, 20));
    SetClientSize(r, {800, 150});
    EXPECT_EQ(r->Drag(), QPoint(100, 10));
}

TEST_F(WindowsTest, RightButtonRepeatsTheStepOfTheRegionUntilReleased) {
    Proc3D* r = SurfaceWindow(*frame, 0);
    SetClientSize(r, {400, 300});
    const int start = frame->View().m_rotation;                    // 200
    QTest::mousePress(r->Box(), Qt::RightButton, {}, {300, 150});  // rotate right
    EXPECT_EQ(frame->View().m_rotation, start + 5) << "no step at once";
    ASSERT_TRUE(WaitUntil([&] { return frame->View().m_rotation >= start + 20; }, 10000));
    // Moving with the button held switches the action.
    const int tilt = frame->View().m_tilt;
    QTest::mouseMove(r->Box(), {200, 250});  // tilt back
    ASSERT_TRUE(WaitUntil([&] { return frame->View().m_tilt >= tilt + 10; }, 10000));
    QTest::mouseRelease(r->Box(), Qt::RightButton, {}, {200, 250});
    const int rotation = frame->View().m_rotation, tilted = frame->View().m_tilt;
    Spin(200);
    EXPECT_EQ(frame->View().m_rotation, rotation) << "the repeat goes on after the release";
    EXPECT_EQ(frame->View().m_tilt, tilted);
    EXPECT_EQ(frame->m_repeatBusy, 0);
}

TEST_F(WindowsTest, ZoomStopsAtItsLimitsAndOnlyForSurfacePresentations) {
    struct Case {
        ViewKind kind;
        int Jg;
    };
    for (const Case c : {Case{Surface, 0}, Case{Stereogram, 0}}) {
        if (c.kind == Stereogram) {
            Trigger(ID_STEREOGRAM);
            Trigger(ID_QUANTITY_R);
        }
        Activate(frame->Window(c.kind, c.Jg));
        ASSERT_EQ(frame->m_activeKind, c.kind);
        std::atomic<double>& zoom =
            c.kind == Surface ? frame->View().m_zoom3D : frame->View().m_zoomStereo;
        for (int k = 0; k < 60; ++k) Trigger(ID_ZOOM_IN);
        EXPECT_EQ(zoom.load(), 5.0);
        for (int k = 0; k < 60; ++k) Trigger(ID_ZOOM_OUT);
        EXPECT_EQ(zoom.load(), 0.1);
    }
    // With an isoline map as the target neither factor moves, the angles do.
    frame->m_activeKind = Isolines;
    const double z3 = frame->View().m_zoom3D, zs = frame->View().m_zoomStereo;
    Trigger(ID_ZOOM_IN);
    EXPECT_EQ(frame->View().m_zoom3D.load(), z3);
    EXPECT_EQ(frame->View().m_zoomStereo.load(), zs);
    const int rotation = frame->View().m_rotation;
    Trigger(ID_ROTATE_RIGHT);
    EXPECT_EQ(frame->View().m_rotation, AngleUp(rotation));
}

TEST_F(WindowsTest, RotationAndTiltWrapWithoutZeroOr360) {
    struct Case {
        int command;
        int from;
        std::vector<int> sequence;
    };
    const Case cases[] = {{ID_ROTATE_RIGHT, 355, {360, 5, 10}},
                          {ID_ROTATE_LEFT, 5, {0, 355, 350}},
                          {ID_TILT_BACK, 355, {360, 5}},
                          {ID_TILT_FORWARD, 5, {0, 355}}};
    for (const Case& c : cases) {
        const bool rotate = c.command == ID_ROTATE_RIGHT || c.command == ID_ROTATE_LEFT;
        std::atomic<int>& angle = rotate ? frame->View().m_rotation : frame->View().m_tilt;
        angle = c.from;
        for (int expected : c.sequence) {
            Trigger(c.command);
            EXPECT_EQ(angle.load(), expected) << "command " << c.command << " from " << c.from;
        }
    }
    // 33 presses from the default 200 pass 355 and 360 and give 5.
    frame->View().m_rotation = 200;
    for (int k = 0; k < 33; ++k) Trigger(ID_ROTATE_RIGHT);
    EXPECT_EQ(frame->View().m_rotation, 5);
}

TEST_F(WindowsTest, ViewCommandOpensTheMissingTargetWindow) {
    // A surface window made the target, then the focus moves to the isoline
    // map of H, which has no surface window: m_activeKind still names Surface.
    Activate(frame->Window(Surface, 0));
    Activate(frame->Window(Isolines, 4));
    EXPECT_EQ(frame->m_activeJg, 4);
    EXPECT_EQ(frame->m_activeKind, Surface);
    ASSERT_EQ(frame->Window(Surface, 4), nullptr);
    Trigger(ID_TILT_BACK);
    ASSERT_NE(frame->Window(Surface, 4), nullptr);
    EXPECT_EQ(WindowCount(), 6);
    EXPECT_GT(frame->Window(Surface, 4)->widget()->width(), 0);
}

TEST_F(WindowsTest, ColourToggleReachesTheRenderer) {
    Activate(frame->Window(Surface, 0));
    Trigger(ID_COLOR);
    EXPECT_FALSE(frame->Command(ID_COLOR)->isChecked());
    EXPECT_FALSE(frame->View().m_colorOn);
    Trigger(ID_COLOR);
    EXPECT_TRUE(frame->View().m_colorOn);
}

class StereoTest : public WindowsTest {
  protected:
    void SetUp() override {
        WindowsTest::SetUp();
        Trigger(ID_STEREOGRAM);
        Trigger(ID_QUANTITY_M);
        stereo = static_cast<ProcStereo*>(frame->Window(Stereogram, 3));
        ASSERT_NE(stereo, nullptr);
        // The pair's area (the client without the scroll bar) 600 x 300.
        const QSize extra = stereo->size() - stereo->widget()->size();
        stereo->resize(QSize(600, 300 + stereo->ScrollBar()->sizeHint().height()) + extra);
        QApplication::processEvents();
    }
    ProcStereo* stereo = nullptr;
};

TEST_F(StereoTest, LayoutOfA600x300Pair) {
    EXPECT_EQ(stereo->windowTitle(), "Число Маха M — стереограмма");
    EXPECT_EQ(stereo->LeftPane()->height(), 300);
    EXPECT_EQ(stereo->RegionCentre(), QPoint(147, 150));
    EXPECT_EQ(stereo->LeftPane()->Centre(), QPoint(220, 150));
    EXPECT_EQ(stereo->RightPane()->Centre(), QPoint(80, 150));
    EXPECT_EQ(stereo->LeftPane()->width(), 300);
    EXPECT_EQ(stereo->RightPane()->x() - stereo->LeftPane()->width(), 11) << "bar width";
    EXPECT_EQ(stereo->LeftPane()->AngleSign(), +1);
    EXPECT_EQ(stereo->RightPane()->AngleSign(), -1);
    EXPECT_EQ(frame->m_activeKind, Stereogram);
    EXPECT_EQ(frame->m_activeJg, 3);
    // Both panes were drawn.
    auto lock = frame->Disp().Hold();
    EXPECT_EQ(stereo->LeftPane()->DrawnWidth(), 300);
    EXPECT_GT(stereo->RightPane()->DrawnWidth(), 0);
}

TEST_F(StereoTest, SeparationFollowsTheRequestedPositionBeyondTheEnds) {
    QScrollBar* bar = stereo->ScrollBar();
    EXPECT_EQ(bar->minimum(), 20);
    EXPECT_EQ(bar->maximum(), 200);
    EXPECT_EQ(bar->value(), 80);
    const auto shift = [&] { return frame->View().m_stereoShift.load(); };
    const QPoint left0 = stereo->LeftPane()->Centre(), right0 = stereo->RightPane()->Centre();

    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(bar->value(), 90);
    EXPECT_EQ(shift(), 90);
    EXPECT_EQ(stereo->LeftPane()->Centre().x(), left0.x() - 10);
    EXPECT_EQ(stereo->RightPane()->Centre().x(), right0.x() + 10);

    // Thumb to 200, then one line beyond the end: the box stays, the separation grows.
    bar->setSliderPosition(200);
    EXPECT_EQ(bar->value(), 200);
    EXPECT_EQ(shift(), 200);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(bar->value(), 200);
    EXPECT_EQ(shift(), 201);
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(bar->value(), 199);
    EXPECT_EQ(shift(), 200);

    // The edge commands carry no position: the box goes to 20 and the
    // separation drops by the box's previous position.
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(bar->value(), 20);
    EXPECT_EQ(shift(), 1);

    // A new stereogram window starts its scroll bar at the separation.
    frame->View().m_stereoShift = 120;
    Trigger(ID_QUANTITY_P);
    auto* p = static_cast<ProcStereo*>(frame->Window(Stereogram, 1));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ScrollBar()->value(), 120);
}

TEST_F(StereoTest, DraggingAPaneMovesBothPictures) {
    QWidget* pane = stereo->RightPane();
    QTest::mousePress(pane, Qt::LeftButton, {}, {50, 50});
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 45), pane->mapToGlobal(QPointF(60, 45)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane, &move);
    QTest::mouseRelease(pane, Qt::LeftButton, {}, {60, 45});
    EXPECT_EQ(stereo->Drag(), QPoint(10, -5));
    // The left pane was drawn last, with its own centre.
    auto lock = frame->Disp().Hold();
    EXPECT_EQ(stereo->CurrentPaneCentre(), stereo->LeftPane()->Centre());
}

}  // namespace
}  // namespace aerostep::testing
