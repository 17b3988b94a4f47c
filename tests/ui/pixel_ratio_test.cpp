// The quantity windows on a screen of two device pixels per window pixel:
// maps and surfaces are drawn at that density, painted one picture pixel a
// device pixel, and the pointer reads the cell it reads at one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

#include "display/format_g.h"
#include "frame_fixture.h"
#include "ui/app.h"
#include "ui/instruments.h"
#include "ui/picture_box.h"
#include "ui/plot_window.h"
#include "ui/proc_2d.h"
#include "ui/proc_3d.h"

namespace aerostep::testing {
namespace {

using namespace res;

// The size of the picture a box shows.
QSize Drawn(const PictureBox* box, CMainFrame& frame) {
    auto lock = frame.Disp().Hold();
    return {box->DrawnWidth(), box->DrawnHeight()};
}

class PixelRatioTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        PauseAndSettle();
        map = static_cast<Proc2D*>(frame->Window(Isolines, QP));
        ASSERT_NE(map, nullptr);
        ASSERT_EQ(map->Box()->devicePixelRatioF(), 2.0);
        // 484 x 300: four picture pixels a grid spacing.
        SetClientSize(map, {484, 300});
        ASSERT_EQ(map->Box()->size(), QSize(484, 300));
    }
    QString Pane() const { return frame->ReadyPane()->text(); }
    // The pane's text for cell (i, j) of the pressure map shown now.
    QString Expected(int i, int j) const {
        int W = 0, H = 0;
        const auto data = map->Box()->ShownData(W, H);
        const double x = (i - 1.5) * 3.0 / 240, y = (j - 1.5) / 80;
        return QString::fromStdString("P = " + FormatG(data->Value(QP, i, j)) +
                                      "   x = " + FormatG(x) + "   y = " + FormatG(y));
    }

    // The pointer moved to `at` of the map's client.
    void MoveTo(QPoint at) {
        QMouseEvent move(QEvent::MouseMove, at, map->Box()->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(map->Box(), &move);
    }

    Proc2D* map = nullptr;
};

TEST_F(PixelRatioTest, MapIsDrawnAtTwiceItsSizeAndPaintedPixelForPixel) {
    EXPECT_EQ(Drawn(map->Box(), *frame), QSize(968, 600));
    const QImage picture = map->Box()->Picture().copy(0, 0, 968, 600);
    const QImage painted = map->Box()->grab().toImage().convertToFormat(picture.format());
    ASSERT_EQ(painted.size(), QSize(968, 600));
    EXPECT_EQ(painted, picture);
}

// The cells of the pointer test at one device pixel a window pixel.
TEST_F(PixelRatioTest, PointerReadsTheCellItReadsAtOnePixelRatio) {
    MoveTo({100, 200});
    EXPECT_EQ(Pane(), Expected(50, 50));
    MoveTo({5, 296});
    EXPECT_EQ(Pane(), Expected(3, 2));
    MoveTo({200, 270});
    EXPECT_EQ(Pane(), "Ready") << "on the step";
    MoveTo({200, 290});
    EXPECT_EQ(Pane(), "Ready") << "on the legend";
    // A profile by dragging goes through the cell under the pointer: row 50.
    PlotWindow* dragged = map->OpenProfile({100, 200}, true);
    ASSERT_NE(dragged, nullptr);
    PlotWindow* row = frame->Analysis()->OpenProfileThrough(QP, LineAxis::Row, 50);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(dragged->windowTitle(), row->windowTitle());
    EXPECT_EQ(map->OpenProfile({200, 270}, true), nullptr) << "on the step";
}

TEST_F(PixelRatioTest, SurfaceIsDrawnAtTwiceItsSize) {
    auto* surface = static_cast<Proc3D*>(frame->Window(Surface, QR));
    ASSERT_NE(surface, nullptr);
    SetClientSize(surface, {400, 300});
    EXPECT_EQ(Drawn(surface->Box(), *frame), QSize(800, 600));
}

// A profile window: its picture has twice the pixels each way and is painted
// pixel for pixel, and it is drawn at that density, not scaled up. A scaled
// copy repeats every pixel in 2 x 2 blocks; text and lines drawn at the
// density break many of them.
TEST_F(PixelRatioTest, PlotIsDrawnAtTwiceItsSizeNotScaledUp) {
    PlotWindow* w = frame->Analysis()->OpenProfileThrough(QP, LineAxis::Row, 50);
    ASSERT_NE(w, nullptr);
    SetClientSize(w, {400, 300});
    w->Redraw();
    ASSERT_TRUE(WaitUntil([&] { return Drawn(w->Box(), *frame) == QSize(800, 600); }))
        << "drawn at " << Drawn(w->Box(), *frame).width() << " x "
        << Drawn(w->Box(), *frame).height();
    const QImage picture = w->Box()->Picture().copy(0, 0, 800, 600);
    const QImage painted = w->Box()->grab().toImage().convertToFormat(picture.format());
    ASSERT_EQ(painted.size(), QSize(800, 600));
    EXPECT_EQ(painted, picture);
    int broken = 0;
    for (int y = 0; y < 600; y += 2)
        for (int x = 0; x < 800; x += 2) {
            const QRgb c = picture.pixel(x, y);
            if (picture.pixel(x + 1, y) != c || picture.pixel(x, y + 1) != c ||
                picture.pixel(x + 1, y + 1) != c)
                ++broken;
        }
    EXPECT_GT(broken, 1000) << "2 x 2 blocks of more than one colour";
}

}  // namespace
}  // namespace aerostep::testing

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "2");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    aerostep::CAerostepApp::SetUpIdentity();
    return RUN_ALL_TESTS();
}
