// The instruments of the desktop program: the value under the pointer, the
// Analysis menu, and the profile and probe windows.
#include "ui/instruments.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include "dialogs/analysis_dialog.h"
#include "display/format_g.h"
#include "frame_fixture.h"
#include "tests/case_name.h"
#include "ui/picture_box.h"
#include "ui/plot_window.h"
#include "ui/proc_2d.h"
#include "ui/proc_3d.h"

namespace aerostep::testing {
namespace {

using namespace res;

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

// ---------------------------------------------------- profiles and probes

std::vector<PlotWindow*> PlotWindows(CMainFrame& f) {
    std::vector<PlotWindow*> list;
    for (QMdiSubWindow* w : f.MdiArea()->subWindowList(QMdiArea::CreationOrder))
        if (auto* p = dynamic_cast<PlotWindow*>(w)) list.push_back(p);
    return list;
}

QMenu* MenuNamed(CMainFrame& f, const QString& title) {
    for (QAction* m : f.menuBar()->actions())
        if (m->text() == title) return m->menu();
    return nullptr;
}

TEST_F(FrameTest, AnalysisMenuHasItsItemsBeforeTheWindowMenu) {
    QStringList titles;
    for (QAction* m : frame->menuBar()->actions()) titles << m->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&View", "&Анализ", "&Window", "&Help"}));
    QMenu* menu = MenuNamed(*frame, "&Анализ");
    ASSERT_NE(menu, nullptr);
    struct Item {
        int id;
        const char* text;
        const char* prompt;
    };
    const Item expected[] = {
        {ID_PROFILE_X, "Профиль по x…", "Профиль величины вдоль оси x на линии y = const"},
        {ID_PROFILE_Y, "Профиль по y…", "Профиль величины вдоль оси y на линии x = const"},
        {ID_PROBE, "Зонд…", "История величины в точке потока по шагам расчета"},
    };
    const QList<QAction*> actions = menu->actions();
    ASSERT_GE(actions.size(), 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(actions[k]->objectName(), QString::number(expected[k].id));
        EXPECT_EQ(actions[k]->text(), QString::fromUtf8(expected[k].text));
        EXPECT_EQ(actions[k]->statusTip(), QString::fromUtf8(expected[k].prompt));
        EXPECT_TRUE(actions[k]->isEnabled());
    }
}

// Shift and a left drag on the pressure map of 484 x 300 (node (i, j) on
// pixel (2 i, 300 - 2 j)) from (100, 200), over cell (50, 50) at x = y =
// 0.60625: mostly horizontal opens the profile along that row, mostly
// vertical along that column; a short drag, one without Shift, or one that
// starts off the flow opens nothing.
struct DragCase {
    const char* what;
    QPoint from, to;
    Qt::KeyboardModifiers keys;
    const char* title;  // empty: no window
};

constexpr const char* kAlongRow = "Давление P: профиль по x при y = 0.60625";
constexpr const char* kAlongColumn = "Давление P: профиль по y при x = 0.60625";

class ProfileDrag : public PointerTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(ProfileDrag, OpensTheProfileThroughTheStartPoint) {
    const DragCase& c = GetParam();
    const int before = frame->Disp().OpenWindows();
    QTest::mousePress(map->Box(), Qt::LeftButton, c.keys, c.from);
    QTest::mouseMove(map->Box(), (c.from + c.to) / 2);
    QTest::mouseRelease(map->Box(), Qt::LeftButton, c.keys, c.to);
    const std::vector<PlotWindow*> plots = PlotWindows(*frame);
    if (!*c.title) {
        EXPECT_TRUE(plots.empty()) << plots.front()->windowTitle().toStdString();
        EXPECT_EQ(frame->Disp().OpenWindows(), before);
        return;
    }
    ASSERT_EQ(plots.size(), 1u);
    EXPECT_EQ(plots[0]->windowTitle().toStdString(), c.title);
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), plots[0]);
    EXPECT_EQ(frame->Disp().OpenWindows(), before + 1) << "not in the display's list";
}

INSTANTIATE_TEST_SUITE_P(
    Drags, ProfileDrag,
    ::testing::Values(DragCase{"right", {100, 200}, {300, 230}, Qt::ShiftModifier, kAlongRow},
                      DragCase{"left", {100, 200}, {20, 190}, Qt::ShiftModifier, kAlongRow},
                      DragCase{"up", {100, 200}, {130, 20}, Qt::ShiftModifier, kAlongColumn},
                      DragCase{"down", {100, 200}, {98, 297}, Qt::ShiftModifier, kAlongColumn},
                      DragCase{"a click", {100, 200}, {102, 202}, Qt::ShiftModifier, ""},
                      DragCase{"without Shift", {100, 200}, {300, 200}, Qt::NoModifier, ""},
                      DragCase{"from the step", {200, 270}, {400, 270}, Qt::ShiftModifier, ""}),
    NameFromWhat());

// While the button is held, a dashed line through the start point shows the
// row (or column) the profile will take; it goes with the release.
TEST_F(PointerTest, ShiftDragShowsItsLine) {
    const auto blackIn = [this](bool row) {
        const QImage shot = map->Box()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int k = 0; k < (row ? shot.width() : shot.height()); ++k)
            n += (row ? shot.pixel(k, 200) : shot.pixel(100, k)) == 0xff000000u;
        return n;
    };
    const int rowBefore = blackIn(true), columnBefore = blackIn(false);
    QTest::mousePress(map->Box(), Qt::LeftButton, Qt::ShiftModifier, {100, 200});
    QTest::mouseMove(map->Box(), {300, 210});
    EXPECT_GT(blackIn(true), rowBefore + 150) << "no dashed row";
    QTest::mouseMove(map->Box(), {110, 20});
    EXPECT_GT(blackIn(false), columnBefore + 100) << "no dashed column";
    EXPECT_LE(blackIn(true), rowBefore + 2) << "the row stayed";
    QTest::mouseRelease(map->Box(), Qt::LeftButton, Qt::ShiftModifier, {110, 20});
    ASSERT_EQ(PlotWindows(*frame).size(), 1u);
    PlotWindows(*frame).front()->close();
    QApplication::processEvents();
    EXPECT_EQ(blackIn(false), columnBefore) << "the line outlived the drag";
}

// A profile and a probe window live with the run: redrawn from the data of
// every picture update, listed in the Window menu and tiled with the other
// windows; the probe's history grows by a sample a step; closing the windows
// takes them out of the display's list and removes the probe.
class InstrumentWindowsTest : public RunningFrameTest {};

TEST_F(InstrumentWindowsTest, DrawnAtEveryUpdateTiledAndGoneWhenClosed) {
    // An update every few steps (the run goes on to t = 1000), not every
    // few thousand: a slow build on a busy machine still sees several.
    frame->State().params.Nout = 50000;
    Instruments& tools = *frame->Analysis();
    PlotWindow* profile = tools.OpenProfile(QP, LineAxis::Row, 0.5);
    ASSERT_NE(profile, nullptr);
    PlotWindow* probe = tools.OpenProbe(QM, 0.5, 0.5);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(profile->windowTitle(), "Давление P: профиль по x при y = 0.50625");
    EXPECT_EQ(probe->windowTitle(), "Число Маха M в точке x = 0.5, y = 0.5");
    ASSERT_EQ(tools.Probes().List().size(), 1u);
    const int probeId = tools.Probes().List().front().id;

    // Both follow the updates: the data of their pictures become the current ones.
    for (PlotWindow* w : {profile, probe}) {
        std::shared_ptr<const DisplayData> first;
        int W = 0, H = 0;
        first = w->Box()->ShownData(W, H);
        ASSERT_NE(first, nullptr) << "not drawn when opened";
        EXPECT_EQ(QSize(W, H), w->Box()->size());
        const auto blue = [&] {  // the plotted line's pixels in the picture shown
            const QImage shown = w->Box()->Picture().copy(0, 0, W, H);
            int n = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x) n += shown.pixel(x, y) == 0xff0000c0u;
            return n;
        };
        // The data and the picture drawn from them are handed over one after
        // the other: wait for both.
        EXPECT_TRUE(WaitUntil([&] {
            return w->Box()->ShownData(W, H) != first &&
                   w->Box()->ShownData(W, H) == frame->Disp().Snapshot() && blue() > 20;
        })) << w->windowTitle().toStdString()
            << " was not redrawn by an update with its line";
    }
    ProbeHistory h;
    ASSERT_TRUE(tools.Probes().Read(probeId, h));
    const int jt = Jt();
    ASSERT_TRUE(WaitUntil([&] { return Jt() > jt + 5; }));
    ProbeHistory later;
    ASSERT_TRUE(tools.Probes().Read(probeId, later));
    EXPECT_GE(later.samples.size(), h.samples.size() + 5);

    QMenu* windowMenu = MenuNamed(*frame, "&Window");
    ASSERT_NE(windowMenu, nullptr);
    emit windowMenu->aboutToShow();
    QStringList titles;
    for (QAction* a : windowMenu->actions())
        if (a->isCheckable()) titles << a->text();
    EXPECT_TRUE(titles.contains("&6 Давление P: профиль по x при y = 0.50625"))
        << titles.join('|').toStdString();
    EXPECT_TRUE(titles.contains("&7 Число Маха M в точке x = 0.5, y = 0.5"))
        << titles.join('|').toStdString();

    frame->TileVertically();
    const QRect area = frame->MdiArea()->viewport()->rect();
    QRegion covered;
    for (QMdiSubWindow* w : frame->MdiArea()->subWindowList()) covered += w->geometry();
    EXPECT_EQ(covered, QRegion(area)) << "seven windows tile the whole area";
    EXPECT_TRUE(profile->geometry().width() < area.width() / 2);

    const int open = frame->Disp().OpenWindows();
    probe->close();
    profile->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame->Disp().OpenWindows(), open - 2);
    EXPECT_TRUE(tools.Probes().List().empty()) << "the probe outlived its window";
    EXPECT_TRUE(PlotWindows(*frame).empty());
}

// Chooses an item of the Analysis menu, as a click on it would.
void TriggerAnalysis(CMainFrame& f, int id) {
    QMenu* menu = MenuNamed(f, "&Анализ");
    ASSERT_NE(menu, nullptr);
    for (QAction* a : menu->actions())
        if (a->objectName() == QString::number(id)) return a->trigger();
    FAIL() << "no Analysis menu item " << id;
}

// The menu's commands through their dialogs: bad input keeps the dialog open
// with its message; good input opens the window.
TEST_F(PointerTest, MenuCommandsAskAndOpen) {
    QString error;
    bool stillOpen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<AnalysisDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Зонд");
        dialog->XEdit()->setText("1");
        dialog->YEdit()->setText("0.1");
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        error = dialog->Error();
        stillOpen = dialog->isVisible();
        dialog->YEdit()->setText("0.7");
        dialog->QuantityBox()->setCurrentIndex(QR);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    TriggerAnalysis(*frame, ID_PROBE);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(error.toStdString(),
              "Точка (1, 0.1) лежит внутри ступеньки: она занимает x от 0.6 до 3 и y от 0 до 0.2.");
    std::vector<PlotWindow*> plots = PlotWindows(*frame);
    ASSERT_EQ(plots.size(), 1u);
    EXPECT_EQ(plots[0]->windowTitle(), "Плотность R в точке x = 1, y = 0.7");

    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<AnalysisDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Профиль по y");
        EXPECT_EQ(dialog->QuantityBox()->currentIndex(), QR) << "the last quantity first";
        EXPECT_EQ(dialog->XEdit()->text(), "1") << "the last x first";
        dialog->XEdit()->setText("2.5");
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    TriggerAnalysis(*frame, ID_PROFILE_Y);
    plots = PlotWindows(*frame);
    ASSERT_EQ(plots.size(), 2u);
    EXPECT_EQ(plots[1]->windowTitle(), "Плотность R: профиль по y при x = 2.50625");
    // The second does not hide the first, and both stay inside the area.
    const QRect area = frame->MdiArea()->viewport()->rect();
    EXPECT_FALSE(plots[1]->geometry().intersects(plots[0]->geometry()))
        << "the new window lies over the one opened before it";
    for (PlotWindow* w : plots) EXPECT_TRUE(area.contains(w->geometry()));
}

}  // namespace
}  // namespace aerostep::testing
