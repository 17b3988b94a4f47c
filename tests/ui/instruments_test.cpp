// The instruments of the desktop program: the value under the pointer.
#include <QLabel>
#include <QStatusBar>
#include <QTest>

#include "display/format_g.h"
#include "frame_fixture.h"
#include "ui/proc_2d.h"
#include "ui/proc_3d.h"

namespace aerostep::testing {
namespace {

using namespace res;

void SetClientSize(QMdiSubWindow* w, QSize client) {
    const QSize frameExtra = w->size() - w->widget()->size();
    w->resize(client + frameExtra);
    QApplication::processEvents();
}

class PointerTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        PauseAndSettle();
        map = static_cast<Proc2D*>(frame->Window(Isolines, QP));
        ASSERT_NE(map, nullptr);
        // 484 x 300: two pixels a grid spacing, node (i, j) on pixel (2 i, 300 - 2 j).
        SetClientSize(map, {484, 300});
        ASSERT_EQ(map->Box()->size(), QSize(484, 300));
    }
    QString Pane() const { return frame->ReadyPane()->text(); }
    // The pane's text for cell (i, j) of the pressure map shown now.
    QString Expected(int i, int j) const {
        int W = 0, H = 0;
        const auto data = map->Box()->ShownData(W, H);
        EXPECT_EQ(QSize(W, H), QSize(484, 300));
        const double x = (i - 1.5) * 3.0 / 240, y = (j - 1.5) / 80;
        return QString::fromStdString("P = " + FormatG(data->Value(QP, i, j)) +
                                      "   x = " + FormatG(x) + "   y = " + FormatG(y));
    }
    void Leave(QWidget* w) {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(w, &leave);
    }

    Proc2D* map = nullptr;
};

TEST_F(PointerTest, MessagePaneFollowsThePointerOnTheMapAndSaysReadyOffIt) {
    EXPECT_EQ(Pane(), "Ready");
    QTest::mouseMove(map->Box(), {100, 200});
    EXPECT_EQ(Pane(), Expected(50, 50));
    EXPECT_TRUE(Pane().startsWith("P = ")) << Pane().toStdString();
    QTest::mouseMove(map->Box(), {5, 296});
    EXPECT_EQ(Pane(), Expected(3, 2));
    QTest::mouseMove(map->Box(), {200, 270});
    EXPECT_EQ(Pane(), "Ready") << "on the step";
    QTest::mouseMove(map->Box(), {200, 290});
    EXPECT_EQ(Pane(), "Ready") << "on the legend";
    QTest::mouseMove(map->Box(), {100, 200});
    ASSERT_NE(Pane(), "Ready");
    Leave(map->Box());
    EXPECT_EQ(Pane(), "Ready") << "the pointer left the map";

    // A surface shows nothing new.
    auto* surface = static_cast<Proc3D*>(frame->Window(Surface, QR));
    ASSERT_NE(surface, nullptr);
    QTest::mouseMove(surface->Box(), {100, 100});
    EXPECT_EQ(Pane(), "Ready");
}

// The title's letter of every quantity, the Cyrillic Е of the internal energy included.
TEST_F(PointerTest, LetterOfTheWindowTitle) {
    const char* const letters[kQuantityCount] = {"R", "P",   "\u0415", "M", "H",
                                                 "S", "|U|", "Ux",     "Uy"};
    for (int Jg = 0; Jg < kQuantityCount; ++Jg) {
        frame->ShowQuantity(Jg, Isolines, true);
        auto* w = static_cast<Proc2D*>(frame->Window(Isolines, Jg));
        ASSERT_NE(w, nullptr);
        frame->MdiArea()->setActiveSubWindow(w);
        SetClientSize(w, {484, 300});
        // A new position each time: a move to where the pointer is already is no move.
        QTest::mouseMove(w->Box(), {100 + 2 * Jg, 200});
        EXPECT_TRUE(Pane().startsWith(QString::fromUtf8(letters[Jg]) + " = "))
            << Jg << ": " << Pane().toStdString();
        Leave(w->Box());
    }
}

// A new picture under a resting pointer brings the pane up to date: near
// the step's corner the first steps change the pressure.
TEST_F(PointerTest, MessagePaneFollowsEveryNewPicture) {
    QTest::mouseMove(map->Box(), {100, 262});  // cell (50, 19)
    const QString before = Pane();
    ASSERT_EQ(before, Expected(50, 19));
    for (int k = 0; k < 20 && Pane() == before; ++k) {
        const int draws = frame->DrawingCount();
        Trigger(ID_REFRESH);
        ASSERT_TRUE(WaitUntil([&] { return frame->DrawingCount() > draws; }));
        ASSERT_TRUE(WaitSolverIdle());
    }
    EXPECT_NE(Pane(), before) << "twenty steps left the pane as it was";
    EXPECT_EQ(Pane(), Expected(50, 19));
}

}  // namespace
}  // namespace aerostep::testing
