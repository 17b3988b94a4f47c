// The main frame: start-up state, caption, toolbar, menu and the solver commands.
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QStatusBar>
#include <QToolBar>
#include <condition_variable>
#include <mutex>

#include "dialogs/sheet_dialog.h"
#include "frame_fixture.h"
#include "resources/strings.h"
#include "ui/proc_2d.h"
#include "ui/proc_3d.h"

namespace aerostep::testing {
namespace {

using namespace res;

// Drives a real main frame through its commands and compares what it shows, the caption, menus,
// tool buttons, child windows and pictures, with the state of the solver behind it. The solver
// goes on stepping while a test's statements run, so a test that needs settled numbers pauses it
// and waits until it is idle before reading Jt or a picture. Trigger sends a command, WaitUntil
// waits for an effect, and a child window is looked up by its presentation and quantity number Jg.
// The end time is 4 under FrameTest and 1000 under RunningFrameTest, and the captions expected
// here depend on that.
const QRegularExpression kCaption(QStringLiteral(
    R"(^\[Метод Лакса-Вендрова\] Jt=(\d+)  Time=(\d+\.\d{4})  \(max Time=4\.0000\)$)"));

TEST_F(FrameTest, StartsWithFiveTiledWindowsAndTheSolverRunning) {
    struct Expected {
        ViewKind kind;
        int Jg;
        const char* title;
    };
    // Opened in this order and tiled horizontally: two columns of half the
    // width, H and P in the left one, M, R and S in the right one.
    const Expected windows[] = {{Isolines, 4, "Энтальпия H — изолинии"},
                                {Isolines, 1, "Давление P — изолинии"},
                                {Isolines, 3, "Число Маха M — изолинии"},
                                {Surface, 0, "Плотность R — поверхность"},
                                {Surface, 5, "Энтропия S — поверхность"}};
    // Creation order makes index k of the list match row k of the table above; the activation or
    // stacking order would change with whichever window was raised last.
    const QList<QMdiSubWindow*> list = frame->MdiArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(list.size(), 5);
    const QRect area = frame->MdiArea()->viewport()->rect();
    for (int k = 0; k < 5; ++k) {
        auto* w = dynamic_cast<QuantityWindow*>(list[k]);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->Kind(), windows[k].kind) << "window " << k;
        EXPECT_EQ(w->Jg(), windows[k].Jg) << "window " << k;
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(windows[k].title));
        EXPECT_EQ(frame->Window(windows[k].kind, windows[k].Jg), w);
        // Turns the index into a tile: k = 1 is the second of two rows on the left, k = 4 gives
        // column 1, row 2 of three rows on the right.
        const int column = k < 2 ? 0 : 1, row = k < 2 ? k : k - 2, rows = k < 2 ? 2 : 3;
        EXPECT_EQ(w->x(), area.width() * column / 2) << "window " << k;
        // The width is the difference of two rounded edges, not half the area, so an odd pixel
        // goes to the right column and no gap is left. With an area 801 wide, the left column is 0
        // to 400 (400 wide) and the right one starts at 400 and is 401 wide.
        EXPECT_EQ(w->width(), area.width() * (column + 1) / 2 - w->x()) << "window " << k;
        EXPECT_EQ(w->y(), area.height() * row / rows) << "window " << k;
        // QRect::bottom() is the last row inside the rectangle, hence the + 1 to get the edge
        // shared with the tile below. For a height of 500 and three rows the edges are 0, 166, 333
        // and 500.
        EXPECT_EQ(w->geometry().bottom() + 1, area.height() * (row + 1) / rows) << "window " << k;
    }
    EXPECT_TRUE(frame->Command(ID_START)->isChecked());
    EXPECT_FALSE(frame->Command(ID_PAUSE)->isChecked());
    EXPECT_TRUE(frame->Command(ID_ISOLINES)->isChecked());
    EXPECT_TRUE(frame->Command(ID_COLOR)->isChecked());
    EXPECT_EQ(frame->m_newKind, Isolines);
    EXPECT_EQ(frame->ReadyPane()->text(), "Ready");

    // The caption counts Jt up, always in the same form.
    const int jt0 = Jt();
    // Capture 1 of the pattern is Jt. A match alone would also accept a caption that stands still,
    // so the number must have moved more than five steps past the count read just before.
    ASSERT_TRUE(WaitUntil([&] {
        const auto m = kCaption.match(frame->windowTitle());
        return m.hasMatch() && m.captured(1).toInt() > jt0 + 5;
    })) << "caption: "
        << frame->windowTitle().toStdString();
}

TEST_F(FrameTest, CaptionOfTheInitialStateAndAtTheEndOfTheRun) {
    PauseAndSettle();
    Trigger(ID_RESET);
    // The reset takes effect after one more step, which it discards.
    ASSERT_TRUE(WaitUntil([&] { return Jt() > 0 || frame->Control().ResetRequest == 0; }));
    // The wait above also ends while the Jt of the step to be discarded is still above zero, so Jt
    // is read only once the solver is idle.
    ASSERT_TRUE(WaitSolverIdle());
    ASSERT_EQ(Jt(), 0);
    EXPECT_EQ(frame->windowTitle(),
              QStringLiteral("[Метод Лакса-Вендрова] Jt=0  Time=0.0000  (max Time=4.0000)"));
    // The run pauses itself after the step that passes Lt, and shows it.
    Trigger(ID_START);
    // The whole default run: the sanitizer builds take minutes for it.
    ASSERT_TRUE(WaitUntil([&] { return frame->Command(ID_PAUSE)->isChecked(); }, 600000));
    ASSERT_TRUE(WaitSolverIdle());
    // Strictly greater: the run stops after the step that passes the end time, not on it, so the
    // final time lies a little beyond 4.
    EXPECT_GT(Time(), 4.0);
    const auto m = kCaption.match(frame->windowTitle());
    ASSERT_TRUE(m.hasMatch()) << frame->windowTitle().toStdString();
    // The caption must show the very last step. One update lost at the automatic pause would leave
    // it behind Jt for good, as no later step would correct it.
    EXPECT_EQ(m.captured(1).toInt(), Jt());
}

TEST_F(FrameTest, ToolbarHasTheButtonsInOrderWithTheirTexts) {
    struct Button {
        int id;  // 0: separator
        const char* prompt;
        const char* tooltip;
    };
    // One row for each toolbar position, separators included, so a moved button shows up as a
    // mismatch at its position. The status bar prompt and the tooltip are separate texts and
    // differ for some buttons, as for ID_PARAMETERS.
    const Button expected[] = {
        {ID_START, "Старт расчета", "Старт расчета"},
        {ID_PAUSE, "Пауза расчета", "Пауза расчета"},
        {ID_RESET, "Установка начального состояния расчета",
         "Установка начального состояния расчета"},
        {ID_REFRESH, "Обновление изображения", "Обновление изображения"},
        {0, "", ""},
        {ID_PARAMETERS, "Параметры расчета", "Вызов диалога задания параметров расчета"},
        {0, "", ""},
        {ID_ISOLINES, "Представление решения в виде изолиний", "Изолинии"},
        {ID_SURFACE, "Представление решения в виде поверхности", "Поверхность"},
        {ID_STEREOGRAM, "Стереограмма поверхности", "Стереограмма поверхности"},
        {0, "", ""},
        {ID_COLOR, "Смена режима закрашивания поверхности", "Цвет поверхности вкл/выкл"},
        {0, "", ""},
        {ID_QUANTITY_R, "Плотность R", "Плотность R"},
        {ID_QUANTITY_P, "Давление P", "Давление P"},
        {ID_QUANTITY_E, "Внутренняя энергия E", "Внутренняя энергия E"},
        {ID_QUANTITY_M, "Число Маха M", "Число Маха M"},
        {ID_QUANTITY_H, "Энтальпия H", "Энтальпия H"},
        {ID_QUANTITY_S, "Энтропия S", "Энтропия S"},
        {ID_QUANTITY_U, "Модуль скорости |U|", "Модуль скорости |U|"},
        {ID_QUANTITY_UX, "Компонента скорости Ux", "Компонента скорости Ux"},
        {ID_QUANTITY_UY, "Компонента скорости Uy", "Компонента скорости  Uy"},
        {0, "", ""},
        {ID_ZOOM_IN, "Увеличение графика", "Увеличение графика"},
        {ID_ZOOM_OUT, "Уменьшение графика", "Уменьшение графика"},
        {0, "", ""},
        {ID_ROTATE_LEFT, "Вращение поверхности налево", "Вращение налево"},
        {ID_ROTATE_RIGHT, "Вращение поверхности направо", "Вращение направо"},
        {ID_TILT_FORWARD, "Наклон поверхности вперед", "Наклон вперед"},
        {ID_TILT_BACK, "Наклон поверхности назад", "Наклон назад"},
        {0, "", ""},
        {ID_APP_ABOUT, "Display program information, version number and copyright", "About"},
    };
    const QList<QAction*> actions = frame->ToolBar()->actions();
    // Has to stop the test on a mismatch, because the loop below indexes the table with the
    // toolbar's positions.
    ASSERT_EQ(actions.size(), std::size(expected));
    int buttons = 0;
    for (int k = 0; k < int(actions.size()); ++k) {
        const Button& b = expected[k];
        QAction* a = actions[k];
        if (b.id == 0) {
            EXPECT_TRUE(a->isSeparator()) << "position " << k << " should be a separator";
            continue;
        }
        ++buttons;
        // An action carries its command id as a decimal string in its object name; the menu test
        // finds its items by the same name.
        EXPECT_EQ(a->objectName(), QString::number(b.id)) << "position " << k;
        EXPECT_EQ(a->statusTip(), QString::fromUtf8(b.prompt)) << b.id;
        EXPECT_EQ(a->toolTip(), QString::fromUtf8(b.tooltip)) << b.id;
        EXPECT_FALSE(a->icon().isNull()) << b.id << " has no image";
        // Crisp at 1x and 2x: the icon gives a pixmap of the full pixel size.
        for (double dpr : {1.0, 2.0}) {
            // QIcon returns a smaller pixmap rather than enlarge an image that is too small, so
            // the width tells whether a large enough image exists. It is counted in device pixels:
            // 24 at a ratio of 1 and 48 at 2.
            const QPixmap pm = a->icon().pixmap(QSize(24, 24), dpr);
            EXPECT_EQ(pm.width(), int(24 * dpr)) << b.id << " at " << dpr;
        }
    }
    // The table has 32 rows, 7 of them separators, which leaves 25 buttons.
    EXPECT_EQ(buttons, 25);
}

TEST_F(FrameTest, MenuHasTheItemsAndTheirStates) {
    struct Item {
        const char* menu;
        int id;
        const char* text;
        bool enabled;
        const char* prompt;
    };
    const Item expected[] = {
        {"&File", ID_FILE_PRINT, "&Print...\tCtrl+P", false, "Print the active document"},
        {"&File", ID_FILE_PRINT_PREVIEW, "Print Pre&view", false, "Display full pages"},
        {"&File", ID_FILE_PRINT_SETUP, "P&rint Setup...", true,
         "Change the printer and printing options"},
        {"&File", ID_FILE_MRU_FILE1, "Recent File", false, "Open this document"},
        {"&File", ID_APP_EXIT, "E&xit", true, "Quit the application; prompts to save documents"},
        {"&View", ID_VIEW_TOOLBAR, "&Toolbar", true, "Show or hide the toolbar"},
        {"&View", ID_VIEW_STATUS_BAR, "&Status Bar", true, "Show or hide the status bar"},
        {"&Window", ID_WINDOW_CASCADE, "Окна &каскадом", true, ""},
        {"&Window", ID_WINDOW_TILE_HORZ, "Окна &горизонтально", true, ""},
        {"&Window", ID_WINDOW_TILE_VERT, "Окна &вертикально", true, ""},
        {"&Window", ID_WINDOW_ARRANGE, "&Arrange Icons", true, ""},
        {"&Help", ID_APP_ABOUT, "&About Aerostep...", true,
         "Display program information, version number and copyright"},
    };
    // Looks up the menu by its title and then the item by its id, directly in that menu and not in
    // submenus. Neither the order of the items nor extra items are checked, so an entry may be
    // added to a menu without a change here.
    for (const Item& item : expected) {
        QMenu* menu = nullptr;
        for (QAction* m : frame->menuBar()->actions())
            if (m->text() == item.menu) menu = m->menu();
        ASSERT_NE(menu, nullptr) << item.menu;
        QAction* found = nullptr;
        for (QAction* a : menu->actions())
            if (a->objectName() == QString::number(item.id)) found = a;
        ASSERT_NE(found, nullptr) << item.id;
        EXPECT_EQ(found->text(), QString::fromUtf8(item.text));
        EXPECT_EQ(found->isEnabled(), item.enabled) << item.id;
        EXPECT_EQ(found->statusTip(), QString::fromUtf8(item.prompt)) << item.id;
        // The Ctrl+P of the Print item is part of its label, the text after the tab. It is shown
        // in the shortcut column, but no key is bound to the action.
        EXPECT_TRUE(found->shortcut().isEmpty()) << item.id << " has a keyboard shortcut";
    }
}

TEST_F(FrameTest, WindowMenuListsTheOpenWindows) {
    QMenu* menu = nullptr;
    for (QAction* m : frame->menuBar()->actions())
        if (m->text() == "&Window") menu = m->menu();
    ASSERT_NE(menu, nullptr);
    // Sends the signal that a menu gives just before it opens, without opening it, so that entries
    // filled in at that moment are present.
    emit menu->aboutToShow();
    QStringList titles;
    // The window entries are told from the commands of this menu by being checkable. A checkable
    // command added here would therefore end up in the list of titles.
    for (QAction* a : menu->actions())
        if (a->isCheckable()) titles << a->text();
    EXPECT_EQ(titles, (QStringList{"&1 Энтальпия H — изолинии", "&2 Давление P — изолинии",
                                   "&3 Число Маха M — изолинии", "&4 Плотность R — поверхность",
                                   "&5 Энтропия S — поверхность"}));
}

TEST_F(RunningFrameTest, PauseStopsJtAndRedrawsOnce) {
    ASSERT_TRUE(WaitUntil([&] { return Jt() > 3; }));
    // Read before the command, so that the redraw caused by the pause itself falls into the
    // difference.
    const int drawsBefore = frame->DrawingCount();
    Trigger(ID_PAUSE);
    ASSERT_TRUE(WaitSolverIdle());
    // One redraw at the pause; a second only if the last step hit an output instant.
    const int draws = frame->DrawingCount() - drawsBefore;
    EXPECT_GE(draws, 1);
    EXPECT_LE(draws, 2);
    const int jt = Jt();
    ASSERT_TRUE(SolverStaysPaused()) << "RunEvent is set after Pause";
    // Delivers events still queued from the last step, so that a late redraw or update would be
    // noticed by the checks that follow.
    QApplication::processEvents();
    EXPECT_EQ(Jt(), jt) << "Jt still grows after Pause";
    EXPECT_EQ(frame->DrawingCount() - drawsBefore, draws) << "drawing goes on after Pause";
    EXPECT_TRUE(frame->Command(ID_PAUSE)->isChecked());
}

// A picture whose drawing waits until the test lets it go, and that keeps
// the instant of the data it was drawn from.
class HeldPlot : public PlotPicture {
  public:
    // Records the instant before it blocks, so the test can tell that a drawing has begun while it
    // is still held. The wait gives up the mutex, which lets the test read drawnJt and clear hold
    // meanwhile. Once hold is false, later drawings pass straight through. Nothing is painted; the
    // requested size is returned as the size drawn.
    QSize Draw(QImage&, int W, int H, const DisplayData& data) override {
        std::unique_lock lock(mutex);
        drawnJt.push_back(data.Jt);
        changed.notify_all();
        changed.wait(lock, [this] { return !hold; });
        return {W, H};
    }
    std::mutex mutex;
    // Serves both directions: a drawing announces that it has begun, and the test announces that
    // it may finish. Both sides wait with a predicate, so a wake-up meant for the other side does
    // no harm.
    std::condition_variable changed;
    bool hold = true;          // guarded by mutex
    std::vector<int> drawnJt;  // guarded by mutex
};

class HeldPlotTarget : public PictureTarget {
  public:
    // Adds a single request of 8 x 8 pixels and leaves those already in the list alone. The pixels
    // do not matter, since the plot paints none.
    void RequestPictures(std::vector<PictureRequest>& out) override {
        PictureRequest r;
        r.slot = slot;
        r.W = r.H = 8;
        r.plot = plot;
        out.push_back(std::move(r));
    }
    std::shared_ptr<PictureSlot> slot = std::make_shared<PictureSlot>();
    std::shared_ptr<HeldPlot> plot = std::make_shared<HeldPlot>();
};

// The pictures of an output instant are drawn from a copy of that instant
// while the solver goes on with its steps, on fewer members meanwhile: the
// drawing holds cores until it has handed its pictures over. The next
// instant waits for it.
TEST_F(RunningFrameTest, AnInstantIsDrawnFromItsCopyWhileTheStepsGoOn) {
    // The end time is 1000 here, and 1000 / 8000 gives the 0.125. The spacing must leave room for
    // the steps the test wants to see between two instants.
    frame->State().params.Nout = 8000;  // an instant every 0.125, some 50 steps
    ASSERT_TRUE(WaitUntil([&] { return Jt() > 3; }));
    HeldPlotTarget target;
    HeldPlot& plot = *target.plot;
    {
        // The picture table is changed under the display's lock, which is given up at the end of
        // this block, before the test starts to wait for a drawing.
        auto lock = frame->Disp().Hold();
        frame->Disp().Pictures().Add(&target);
    }
    // Out of the table and let go on every way out, so that the frame's end
    // does not wait for the drawing.
    struct Release {
        CMainFrame& frame;
        HeldPlotTarget& target;
        // Takes the target out first, so that no further instant asks for it, and then lets a held
        // drawing go. The two locks are taken one after the other, never one inside the other.
        // After a normal run hold is already false and setting it again changes nothing. The
        // object is declared after target, so it is destroyed while target still exists.
        ~Release() {
            {
                auto lock = frame.Disp().Hold();
                frame.Disp().Pictures().Remove(&target);
            }
            {
                std::lock_guard lock(target.plot->mutex);
                target.plot->hold = false;
            }
            target.plot->changed.notify_all();
        }
    } release{*frame, target};
    int instantJt = -1;
    {
        std::unique_lock lock(plot.mutex);
        // The predicate is tested before the first wait, so a drawing that began earlier is not
        // missed. If the assertion returns from the test, this lock is released before the
        // destructor of release needs the same mutex.
        ASSERT_TRUE(plot.changed.wait_for(lock, std::chrono::seconds(30), [&] {
            return !plot.drawnJt.empty();
        })) << "no drawing came";
        instantJt = plot.drawnJt.front();
    }
    // Hold is still true here, so the drawing cannot have finished and given its cores back before
    // they are counted.
    EXPECT_GT(frame->CoresInUse(), 1) << "the drawing holds no cores";
    // The steps go on past the instant, up to the next one, which waits.
    ASSERT_TRUE(WaitUntil([&] { return Jt() > instantJt + 2; })) << "the steps wait";
    ASSERT_TRUE(WaitSolverIdle(200)) << "the next instant does not wait for the drawing";
    // This number stays put as long as the drawing is held, since the solver is waiting at the
    // next instant. A larger Jt later on therefore shows that letting the drawing go is what
    // restarted the steps.
    const int stoppedAt = Jt();
    {
        std::lock_guard lock(plot.mutex);
        EXPECT_EQ(plot.drawnJt.size(), 1u);
        EXPECT_EQ(plot.drawnJt.front(), instantJt) << "drawn from the state as it went on";
        // Changed under the mutex: otherwise the change and its notification could fall between
        // the drawing's test of hold and its sleep, and the drawing would not wake.
        plot.hold = false;
    }
    plot.changed.notify_all();
    ASSERT_TRUE(WaitUntil([&] { return Jt() > stoppedAt; })) << "the run did not go on";
    Trigger(ID_PAUSE);
    ASSERT_TRUE(WaitSolverIdle());
    // Drawings run beside the steps and may outlast them, so an idle solver does not yet mean that
    // the cores have been returned.
    frame->WaitForPictures();
    EXPECT_EQ(frame->CoresInUse(), 0) << "cores held with no drawing in flight";
    // Declared after release and thus destroyed before it, so the mutex is free again when the
    // destructor of release locks it.
    std::lock_guard lock(plot.mutex);
    EXPECT_GT(plot.drawnJt.size(), 2u);
}

TEST_F(RunningFrameTest, ResetWhileRunningLeavesPausePressedAtTimeZero) {
    ASSERT_TRUE(WaitUntil([&] { return Jt() > 3; }));
    Trigger(ID_RESET);
    // Checked with no wait in between: the command itself switches the buttons, while the solver
    // gets back to time zero later.
    EXPECT_TRUE(frame->Command(ID_PAUSE)->isChecked());
    EXPECT_FALSE(frame->Command(ID_START)->isChecked());
    ASSERT_TRUE(WaitUntil([&] { return Jt() == 0; })) << "Jt = " << Jt();
    ASSERT_TRUE(WaitSolverIdle());
    // Jt was already seen at zero above. Reading it again once the solver is idle shows that no
    // step slipped in after the reset.
    EXPECT_EQ(Jt(), 0);
    EXPECT_EQ(Time(), 0.0);
    EXPECT_EQ(frame->Control().Running, 0);
    // A following Start runs from time 0.
    Trigger(ID_START);
    ASSERT_TRUE(WaitUntil([&] { return Jt() > 0; }));
}

TEST_F(RunningFrameTest, RefreshWhilePausedAdvancesOneStep) {
    PauseAndSettle();
    const int jt = Jt();
    const int draws = frame->DrawingCount();
    Trigger(ID_REFRESH);
    ASSERT_TRUE(WaitSolverIdle());
    // Exactly one step: the picture is renewed by letting the paused solver advance once, so
    // Refresh changes the solution as well as the display.
    EXPECT_EQ(Jt(), jt + 1);
    EXPECT_GT(frame->DrawingCount(), draws) << "Refresh drew nothing";
    EXPECT_EQ(frame->Control().Running, 0);
    EXPECT_TRUE(frame->Command(ID_PAUSE)->isChecked());
}

// "Подписи" in the View menu, off at start: the maps become labelled
// figures (a title line over them), the surfaces stay as they are; unticked,
// the maps are bare again, as before.
TEST_F(FrameTest, LabelsInTheViewMenuLabelTheMapsOnly) {
    QMenu* view = nullptr;
    for (QAction* m : frame->menuBar()->actions())
        if (m->text() == "&View") view = m->menu();
    ASSERT_NE(view, nullptr);
    QAction* labels = nullptr;
    for (QAction* a : view->actions())
        if (a->text() == QString::fromUtf8("Подписи")) labels = a;
    ASSERT_NE(labels, nullptr);
    EXPECT_TRUE(labels->isCheckable());
    EXPECT_FALSE(labels->isChecked());
    EXPECT_FALSE(frame->ShowLabels());

    // The pictures are compared pixel by pixel below, so the data must not change between two
    // shots.
    Trigger(ID_PAUSE);
    ASSERT_TRUE(WaitSolverIdle());
    auto* map = dynamic_cast<Proc2D*>(frame->Window(Isolines, 1));
    auto* surface = dynamic_cast<Proc3D*>(frame->Window(Surface, 0));
    ASSERT_NE(map, nullptr);
    ASSERT_NE(surface, nullptr);
    // Takes the part of the picture that the box covers, as a deep copy, so a later redraw cannot
    // alter an image kept for comparison.
    const auto shown = [](PictureBox* box) {
        return box->Picture().copy(0, 0, box->width(), box->height());
    };
    // Recognises a title line by its ink: more than 100 pixels darker than mid grey within the top
    // 14 rows. A few dark pixels of an isoline that reaches the edge stay below that count.
    const auto titled = [](const QImage& picture) {
        int dark = 0;
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < picture.width(); ++x) dark += qGray(picture.pixel(x, y)) < 128;
        return dark > 100;
    };
    const QImage bareMap = shown(map->Box()), bareSurface = shown(surface->Box());
    EXPECT_FALSE(titled(bareMap));
    labels->trigger();
    EXPECT_TRUE(frame->ShowLabels());
    EXPECT_TRUE(titled(shown(map->Box()))) << "the map has no title";
    frame->UpdateAllPictures();  // as the solver's updates do
    EXPECT_TRUE(titled(shown(map->Box()))) << "the update drew the bare map again";
    EXPECT_EQ(shown(surface->Box()), bareSurface);
    labels->trigger();
    // Compares with the first shot, so switching the labels off must restore the bare map exactly,
    // with nothing left of the title or its layout.
    EXPECT_EQ(shown(map->Box()), bareMap);
}

TEST_F(FrameTest, QuantityCommandRaisesTheExistingWindow) {
    QuantityWindow* h = frame->Window(Isolines, 4);
    // Isolines are the presentation chosen at start, so this asks for a window that is already
    // open, and the command has to activate it instead of adding a sixth.
    Trigger(ID_QUANTITY_H);
    EXPECT_EQ(WindowCount(), 5) << "a second window of H was opened";
    EXPECT_EQ(frame->Window(Isolines, 4), h);
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), h);
    EXPECT_EQ(frame->m_activeJg, 4);
}

TEST_F(FrameTest, PresentationChoiceOpensNothingUntilAQuantityCommand) {
    // The choice is merely remembered in m_newKind. A window is identified by presentation and
    // quantity together, so H as a surface, (Surface, 4), is a new window beside (Isolines, 4).
    Trigger(ID_SURFACE);
    EXPECT_EQ(frame->m_newKind, Surface);
    EXPECT_EQ(WindowCount(), 5);
    Trigger(ID_QUANTITY_H);
    EXPECT_EQ(WindowCount(), 6);
    ASSERT_NE(frame->Window(Surface, 4), nullptr);
    EXPECT_NE(frame->Window(Isolines, 4), nullptr) << "the isoline window of H closed";
    EXPECT_EQ(frame->Window(Surface, 4)->windowTitle(), "Энтальпия H — поверхность");
    // The same quantity in the third presentation as well.
    Trigger(ID_STEREOGRAM);
    Trigger(ID_QUANTITY_H);
    EXPECT_EQ(WindowCount(), 7);
    ASSERT_NE(frame->Window(Stereogram, 4), nullptr);
    EXPECT_EQ(frame->Window(Stereogram, 4)->windowTitle(), "Энтальпия H — стереограмма");
}

TEST_F(FrameTest, ClosingAWindowEmptiesItsTableEntry) {
    QuantityWindow* p = frame->Window(Isolines, 1);
    ASSERT_NE(p, nullptr);
    // QPointer becomes null when its object is destroyed, which may happen later than close(), in
    // the event loop. From there on the test asks the guard and no longer uses p.
    QPointer<QuantityWindow> guard(p);
    p->close();
    ASSERT_TRUE(WaitUntil([&] { return guard.isNull(); })) << "the window was not destroyed";
    EXPECT_EQ(frame->Window(Isolines, 1), nullptr);
    {
        // The window and its picture are kept in separate tables, and both entries must be empty.
        // The picture table is read under the display's lock.
        auto lock = frame->Disp().Hold();
        EXPECT_EQ(frame->Disp().Pictures().Get(Isolines, 1), nullptr);
    }
    EXPECT_EQ(WindowCount(), 4);
    Trigger(ID_QUANTITY_P);
    EXPECT_EQ(WindowCount(), 5);
    EXPECT_NE(frame->Window(Isolines, 1), nullptr);
}

TEST_F(RunningFrameTest, CaptionKeepsItsFormWhileAWindowIsMaximised) {
    // A pattern of its own is needed because kCaption fixes the end time at 4.0000.
    const QRegularExpression caption(QStringLiteral(
        R"(^\[Метод Лакса-Вендрова\] Jt=\d+  Time=\d+\.\d{4}  \(max Time=1000\.0000\)$)"));
    // Qt adds the title of a maximised child window to that of the main window and puts the
    // earlier title back when the child is restored. The caption has to keep its form through
    // both.
    frame->Window(Isolines, 4)->showMaximized();
    const int jt = Jt();
    ASSERT_TRUE(WaitUntil([&] { return Jt() > jt + 5; }));
    Spin(50);
    EXPECT_TRUE(caption.match(frame->windowTitle()).hasMatch())
        << frame->windowTitle().toStdString();
    // Paused before the window is restored, so that no later step rewrites the caption and hides
    // an old one that was put back.
    PauseAndSettle();
    frame->Window(Isolines, 4)->showNormal();
    EXPECT_TRUE(caption.match(frame->windowTitle()).hasMatch())
        << frame->windowTitle().toStdString();
    // The space after the number keeps Jt=12 from being found in a caption that says Jt=120.
    EXPECT_TRUE(frame->windowTitle().contains(QString("Jt=%1 ").arg(Jt())))
        << "the caption went back to an older one: " << frame->windowTitle().toStdString();
}

TEST_F(FrameTest, ParametersCommandCreatesTheDialogOnceAndShowsItAgain) {
    Trigger(ID_PARAMETERS);
    SheetDialog* sheet = frame->Sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    // Its first opening puts the bare method name into the caption.
    EXPECT_EQ(frame->windowTitle(), "Метод Лакса-Вендрова");
    // Hidden, not destroyed: the pointer stays valid, and the second command must show this same
    // object again.
    sheet->hide();
    Trigger(ID_PARAMETERS);
    EXPECT_EQ(frame->Sheet(), sheet) << "a second dialog was created";
    EXPECT_TRUE(sheet->isVisible());
}

TEST_F(FrameTest, StatusBarShowsThePromptOfTheButtonUnderThePointer) {
    QWidget* button = frame->ToolBar()->widgetForAction(frame->Command(ID_RESET));
    ASSERT_NE(button, nullptr);
    QEvent enter(QEvent::Enter);
    // sendEvent delivers the event before it returns, so the message can be read on the next line,
    // and no real pointer has to be moved.
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(frame->statusBar()->currentMessage(), "Установка начального состояния расчета");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_TRUE(frame->statusBar()->currentMessage().isEmpty());
    // A status bar covers its ordinary widgets while a temporary message is shown, so the pane
    // must be visible again once the prompt is gone.
    EXPECT_TRUE(frame->ReadyPane()->isVisible());
}

TEST_F(FrameTest, NewWindowsOpenMaximisedAfterAMaximisedResize) {
    frame->Window(Isolines, 4)->showMaximized();
    // Lets the resize of the child window be handled before m_childShow is read. That value is 3
    // after a maximised resize and 1 after a normal one, and it decides how the next window opens.
    QApplication::processEvents();
    EXPECT_EQ(frame->m_childShow, 3);
    Trigger(ID_QUANTITY_E);
    ASSERT_NE(frame->Window(Isolines, 2), nullptr);
    EXPECT_TRUE(frame->Window(Isolines, 2)->isMaximized());
    frame->Window(Isolines, 2)->showNormal();
    QApplication::processEvents();
    EXPECT_EQ(frame->m_childShow, 1);
    Trigger(ID_QUANTITY_U);
    ASSERT_NE(frame->Window(Isolines, 6), nullptr);
    EXPECT_FALSE(frame->Window(Isolines, 6)->isMaximized());
    // The corners are inclusive: 449 - 50 + 1 = 400 wide and 309 - 10 + 1 = 300 high.
    EXPECT_EQ(frame->Window(Isolines, 6)->geometry(), QRect(QPoint(50, 10), QPoint(449, 309)));
}

}  // namespace
}  // namespace aerostep::testing
