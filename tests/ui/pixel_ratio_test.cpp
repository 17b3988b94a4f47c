// The windows on a screen of two device pixels per window pixel: maps (bare
// and labelled), surfaces, plots and the comparison's panes are drawn at
// that density, painted one picture pixel a device pixel, and the pointer
// reads the cell under it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <cmath>

#include "display/format_g.h"
#include "frame_fixture.h"
#include "ui/app.h"
#include "ui/comparison_window.h"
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

// The 2 x 2 blocks of a picture that hold more than one colour. A picture
// scaled up from half its size repeats every pixel in such blocks, so it has
// none; text and lines drawn at the density break many of them.
int BrokenBlocks(const QImage& picture) {
    int broken = 0;
    for (int y = 0; y + 1 < picture.height(); y += 2)
        for (int x = 0; x + 1 < picture.width(); x += 2) {
            const QRgb c = picture.pixel(x, y);
            if (picture.pixel(x + 1, y) != c || picture.pixel(x, y + 1) != c ||
                picture.pixel(x + 1, y + 1) != c)
                ++broken;
        }
    return broken;
}

// The box filled with colour c: the smallest rectangle of the pixels of
// that colour whose eight neighbours have it too (which no text's edge has),
// widened by one.
QRect FilledBox(const QImage& picture, QRgb c) {
    QRect r;
    for (int y = 1; y + 1 < picture.height(); ++y)
        for (int x = 1; x + 1 < picture.width(); ++x) {
            bool inside = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) inside &= picture.pixel(x + dx, y + dy) == c;
            if (inside) r |= QRect(x, y, 1, 1);
        }
    return r.adjusted(-1, -1, 1, 1);
}

// The channel point of the pane's text "<q> = v   x = X   y = Y"; NaN when
// it shows none.
QPointF PanePoint(const QString& text) {
    const QRegularExpressionMatch m = QRegularExpression(R"(x = (\S+)   y = (\S+)$)").match(text);
    if (!m.hasMatch()) return {std::nan(""), std::nan("")};
    return {m.captured(1).toDouble(), m.captured(2).toDouble()};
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
    EXPECT_GT(BrokenBlocks(picture), 1000) << "2 x 2 blocks of more than one colour";
}

// A labelled map ("Подписи"): drawn at twice its size, not scaled up, and
// painted pixel for pixel; the pointer and a dragged profile find the cells
// beside the step where the picture shows the step (its grey box).
TEST_F(PixelRatioTest, LabelledMapIsDrawnAtTwiceItsSizeNotScaledUp) {
    frame->SetShowLabels(true);
    ASSERT_EQ(Drawn(map->Box(), *frame), QSize(968, 600));
    const QImage picture = map->Box()->Picture().copy(0, 0, 968, 600);
    const QImage painted = map->Box()->grab().toImage().convertToFormat(picture.format());
    ASSERT_EQ(painted.size(), QSize(968, 600));
    EXPECT_EQ(painted, picture);
    EXPECT_GT(BrokenBlocks(picture), 1000) << "2 x 2 blocks of more than one colour";

    // Client pixel p lies over picture pixels 2p and 2p + 1. The step's face
    // is at x = 0.6, its top at y = 0.2, both outlined in black over the
    // grey box's edge; a cell is 0.0125 each way.
    const QRect step = FilledBox(picture, 0xffc0c0c0u);
    ASSERT_GT(step.width(), 100) << "no step drawn";
    const int midY = step.center().y() / 2, midX = step.center().x() / 2;
    MoveTo({midX, midY});
    EXPECT_EQ(Pane(), "Ready") << "on the step";
    MoveTo({step.left() / 2 - 2, midY});
    const QPointF left = PanePoint(Pane());
    EXPECT_TRUE(left.x() > 0.6 - 2 * 0.0125 && left.x() < 0.6 && left.y() < 0.2)
        << "left of the step: " << Pane().toStdString();
    const QPoint above(midX, step.top() / 2 - 2);
    MoveTo(above);
    const QPointF top = PanePoint(Pane());
    EXPECT_TRUE(top.y() > 0.2 && top.y() < 0.2 + 2 * 0.0125 && top.x() > 0.6)
        << "above the step: " << Pane().toStdString();
    // A profile dragged from there runs along that row of cells.
    PlotWindow* dragged = map->OpenProfile(above, true);
    ASSERT_NE(dragged, nullptr);
    PlotWindow* row = frame->Analysis()->OpenProfileThrough(
        QP, LineAxis::Row, static_cast<int>(std::lround(top.y() * 80 + 1.5)));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(dragged->windowTitle(), row->windowTitle());
    MoveTo({479, midY});
    EXPECT_EQ(Pane(), "Ready") << "right of the channel";
}

// The comparison's panes (a scheme's isolines and surface, the difference)
// and its profile window: each drawn at twice its size, painted pixel for
// pixel, not scaled up.
TEST_F(PixelRatioTest, ComparisonPanesAreDrawnAtTwiceTheirSizeNotScaledUp) {
    frame->findChild<QAction*>("compareSchemes")->trigger();
    ComparisonWindow* c = frame->findChild<ComparisonWindow*>();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return c->LastShown().count == 3; }));
    const auto check = [&](const char* what, QWidget* w, const std::function<QImage()>& image) {
        ASSERT_TRUE(WaitUntil([&] { return image().size() == w->size() * 2; }))
            << what << ": drawn at " << image().width() << " x " << image().height() << " for "
            << w->width() << " x " << w->height();
        const QImage picture = image();
        EXPECT_EQ(picture.devicePixelRatio(), 2.0) << what;
        const QImage painted = w->grab().toImage().convertToFormat(picture.format());
        EXPECT_EQ(painted.size(), picture.size()) << what;
        EXPECT_TRUE(painted == picture) << what << ": not painted pixel for pixel";
        EXPECT_GT(BrokenBlocks(picture), 1000) << what << ": 2 x 2 blocks of more than one colour";
    };
    check("isolines", c->PaneWidget(0), [&] { return c->PaneImage(0); });
    check("difference", c->PaneWidget(3), [&] { return c->PaneImage(3); });
    c->SurfaceAction()->trigger();
    check("surface", c->PaneWidget(0), [&] { return c->PaneImage(0); });
    QWidget* profile = c->OpenProfile(LineAxis::Row, 0.5);
    profile->show();
    check("profile", profile, [&] { return c->ProfileImage(profile); });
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
