// The File menu's run file, export and picture commands, with the file
// dialog answered by the test.
#include <sys/stat.h>

#include <QAbstractButton>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>

#include "dialogs/sheet_dialog.h"
#include "dialogs/tool0.h"
#include "dialogs/tool1.h"
#include "io/csv_writer.h"
#include "io/run_file.h"
#include "io/vtk_writer.h"
#include "resources/strings.h"
#include "tests/ui/frame_fixture.h"
#include "ui/file_chooser.h"
#include "ui/grid_memory_check.h"
#ifdef AEROSTEP_MOVIES
#include "ui/movie_recording.h"
#endif
#include "ui/picture_box.h"

namespace aerostep::testing {
namespace {

using namespace res;

// A file that cannot be opened gives an empty array, just as an empty file does; the bad run file
// test therefore asserts that its reference is not empty before comparing with it.
QByteArray Contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A run of the default problem that ends soon (some 200 steps) but lasts
// long enough to be saved while it runs.
class FileCommandsTest : public FrameTest {
  protected:
    // FrameTest::SetUp puts this into params.Lt before the solver starts. RestartProgram does not,
    // so a run continued there reaches the same last step only if the run file brings its end time
    // along.
    double EndTime() const override { return 0.5; }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SetFileChooser([this](QWidget*, const FileRequest& r) {
            requests.push_back(r);
            // The check box as the dialog shows it, then as the user leaves it.
            checkShown = r.checked && *r.checked;
            if (r.checked) *r.checked = tickCheck;
            if (duringDialog) duringDialog();
            return answer;
        });
        FrameTest::SetUp();
        connect(frame.get());
    }
    void TearDown() override {
        FrameTest::TearDown();
        SetFileChooser({});
    }
    // Counts the pauses that the solver shows of itself (the end of a run).
    void connect(CMainFrame* f) {
        QObject::connect(f, &CMainFrame::PauseShown, [this] { ++pausesShown; });
    }
    // A program started afresh, as the fixture starts it but with the
    // default end time.
    void RestartProgram() {
        frame.reset();
        frame = std::make_unique<CMainFrame>();
        connect(frame.get());
        frame->setGeometry(0, 0, 1600, 1000);
        frame->show();
        frame->StartUp();
    }

    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    bool tickCheck = true;
    bool checkShown = false;
    QAction* FileItem(int id) {
        for (QAction* m : frame->menuBar()->actions())
            if (m->text() == "&File")
                for (QAction* a : m->menu()->actions())
                    if (a->objectName() == QString::number(id)) return a;
        return nullptr;
    }
    // Chooses the File menu item with the dialog answering `path`.
    void Choose(int id, const QString& path) {
        QAction* a = FileItem(id);
        ASSERT_NE(a, nullptr) << "no File menu item " << id;
        answer = path;
        a->trigger();
    }
    bool Running() const { return frame->Command(ID_START)->isChecked(); }
    // Waits for the end of the run (the solver shows Pause itself), settled.
    void WaitForEnd() {
        const int before = pausesShown;
        ASSERT_TRUE(WaitUntil([&] { return pausesShown > before; }, 120000))
            << "the run did not end, Jt=" << Jt();
        ASSERT_TRUE(WaitSolverIdle());
    }
    QImage ActivePicture() const {
        QMdiSubWindow* w = frame->MdiArea()->activeSubWindow();
        return w && w->widget() ? w->widget()->grab().toImage() : QImage();
    }

    QTemporaryDir dir;
    // Holds its value between dialogs until Choose sets it again.
    QString answer;
    std::function<void()> duringDialog;  // what happens while the dialog is open
    // One entry for each dialog asked for, so an unchanged size shows that a command opened none.
    std::vector<FileRequest> requests;
    int pausesShown = 0;
};

TEST_F(FileCommandsTest, TheFileMenuOpensWithTheSectionOfFileCommands) {
    const struct {
        int id;
        const char* text;
        const char* prompt;
    } expected[] = {
        {ID_FILE_SAVE_RUN, "Сохранить расчёт…",
         "Сохранение состояния расчета в файл для продолжения расчета"},
        {ID_FILE_OPEN_RUN, "Открыть расчёт…",
         "Восстановление расчета из файла; расчет продолжается кнопкой \"Старт расчета\""},
        {ID_FILE_EXPORT_VTK, "Экспорт VTK…", "Запись решения в файл VTK для ParaView и VisIt"},
        {ID_FILE_EXPORT_CSV, "Экспорт CSV…", "Запись решения в таблицу CSV по ячейкам сетки"},
        {ID_FILE_SAVE_PICTURE, "Сохранить рисунок…",
         "Сохранение рисунка активного окна в файл PNG"},
    };
    QMenu* file = nullptr;
    for (QAction* m : frame->menuBar()->actions())
        if (m->text() == "&File") file = m->menu();
    ASSERT_NE(file, nullptr);
    const QList<QAction*> items = file->actions();
    ASSERT_GT(items.size(), 6);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(items[k]->objectName(), QString::number(expected[k].id)) << k;
        EXPECT_EQ(items[k]->text(), QString::fromUtf8(expected[k].text)) << k;
        EXPECT_EQ(items[k]->statusTip(), QString::fromUtf8(expected[k].prompt)) << k;
        EXPECT_TRUE(items[k]->isEnabled()) << k;
    }
    int next = 5;
#ifdef AEROSTEP_MOVIES
    EXPECT_EQ(items[next]->text(), "Записать видео…");
    EXPECT_EQ(items[next]->statusTip(),
              "Запись активного окна или всех окон в видеофайл в каждый момент вывода");
    ++next;
#endif
    EXPECT_TRUE(items[next]->isSeparator());
    EXPECT_EQ(items[next + 1]->objectName(), QString::number(ID_FILE_PRINT));
}

// Four files are compared in pairs. "middle" is saved during the run and "end" after it finishes
// undisturbed; "opened" is saved straight after a new program loads "middle", and "continued"
// after that program runs to its end. Equal bytes in the first pair show that loading loses
// nothing, and in the second that saving and resuming does not alter the result.
TEST_F(FileCommandsTest, ARunSavedWhileRunningContinuesBitIdenticallyInAFreshProgram) {
    // Twenty steps in, the saved state differs from the initial one, which a fresh program could
    // reproduce without reading the file.
    ASSERT_TRUE(WaitUntil([&] { return Jt() >= 20; })) << "the run did not start";
    Choose(ID_FILE_SAVE_RUN, Path("middle.aerorun"));
    ASSERT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(requests.back().suffix, "aerorun");
    EXPECT_TRUE(requests.back().filter.contains("*.aerorun"));
    EXPECT_TRUE(requests.back().save);
    // The run went on.
    EXPECT_TRUE(Running());
    // Start may stay checked while the solver stands still, so a further step is awaited as well.
    const int jtAfterSave = Jt();
    ASSERT_TRUE(WaitUntil([&] { return Jt() > jtAfterSave; })) << "the save stopped the run";

    auto middle = std::make_unique<RunSnapshot>();
    ASSERT_EQ(io::ReadRunFile(Path("middle.aerorun").toStdString(), *middle), "");
    // The saved state must lie strictly inside the run; at t = 0.5 or later there would be nothing
    // left to continue.
    ASSERT_GE(middle->Jt, 20);
    ASSERT_LT(middle->Time, 0.5);

    WaitForEnd();
    Choose(ID_FILE_SAVE_RUN, Path("end.aerorun"));
    const int endJt = Jt();
    ASSERT_GT(endJt, middle->Jt);

    // A fresh program, already running its own problem, opens the run: it
    // pauses on the saved state and shows it.
    RestartProgram();
    // The new program must already be stepping, so that opening has to replace a state in motion.
    ASSERT_TRUE(WaitUntil([&] { return Jt() >= 5; }));
    Choose(ID_FILE_OPEN_RUN, Path("middle.aerorun"));
    ASSERT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_FALSE(requests.back().save);
    EXPECT_TRUE(frame->Command(ID_PAUSE)->isChecked());
    EXPECT_TRUE(frame->windowTitle().contains(QStringLiteral("Jt=%1 ").arg(middle->Jt)))
        << frame->windowTitle().toStdString();
    // Should the solver take a step after the open, the idle wait lets it happen and the byte
    // comparison below shows it.
    ASSERT_TRUE(WaitSolverIdle());
    Choose(ID_FILE_SAVE_RUN, Path("opened.aerorun"));
    EXPECT_EQ(Contents(Path("opened.aerorun")), Contents(Path("middle.aerorun")))
        << "the program does not hold the state it opened (Jt=" << Jt() << ")";

    // Start goes on to the same end, bit for bit.
    Trigger(ID_START);
    WaitForEnd();
    // A different step count gives a clearer failure than the comparison of bytes that follows.
    EXPECT_EQ(Jt(), endJt);
    Choose(ID_FILE_SAVE_RUN, Path("continued.aerorun"));
    EXPECT_EQ(Contents(Path("continued.aerorun")), Contents(Path("end.aerorun")))
        << "the continued run ends elsewhere than the run that never stopped";
}

// Runs aerostep-batch with `arguments`; true when it ends with status 0.
bool RunBatch(QStringList arguments) {
    QProcess batch;
    // The list is passed by value, so adding --quiet does not touch the caller's copy.
    batch.start(QStringLiteral(AEROSTEP_BATCH_PROGRAM), arguments << QStringLiteral("--quiet"));
    // Also false if the program could not be started or ran beyond two minutes; the caller's
    // assertion reports these cases.
    if (!batch.waitForFinished(120000)) return false;
    if (batch.exitStatus() != QProcess::NormalExit || batch.exitCode() != 0) {
        // This failure is not fatal and only adds the program's error output; the false result
        // lets the caller's ASSERT_TRUE stop the test.
        ADD_FAILURE() << "aerostep-batch " << arguments.join(' ').toStdString() << ": "
                      << batch.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

// Three routes lead from the same state at step 100 to t = 1: the batch program alone, the desktop
// program alone, and the desktop program up to step 150 or later with the batch program finishing.
// All must end in the same bytes.
TEST_F(FileCommandsTest, RunsGoOnBitIdenticallyBetweenTheProgramAndAerostepBatch) {
    // aerostep-batch saves a Harten run after 100 steps; the program opens
    // it and runs it to its end.
    ASSERT_TRUE(RunBatch({"--method", "harten", "--set", "Lt=1", "--steps", "100", "--save",
                          Path("batch-100.aerorun")}));
    ASSERT_TRUE(
        RunBatch({"--restore", Path("batch-100.aerorun"), "--save", Path("batch-end.aerorun")}));
    Choose(ID_FILE_OPEN_RUN, Path("batch-100.aerorun"));
    ASSERT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(Jt(), 100);
    Trigger(ID_START);
    WaitForEnd();
    Choose(ID_FILE_SAVE_RUN, Path("program-end.aerorun"));
    EXPECT_EQ(Contents(Path("program-end.aerorun")), Contents(Path("batch-end.aerorun")))
        << "the program continued a run of aerostep-batch elsewhere";

    // The reverse: the program saves while running, aerostep-batch goes on.
    Choose(ID_FILE_OPEN_RUN, Path("batch-100.aerorun"));
    // Opening the file again has set the finished program back to step 100. If this count is
    // unchanged after the save, the file was written in the middle of the run; a finished run
    // would leave the batch program nothing to continue.
    const int ends = pausesShown;
    Trigger(ID_START);
    ASSERT_TRUE(WaitUntil([&] { return Jt() >= 150; }));
    Choose(ID_FILE_SAVE_RUN, Path("program-running.aerorun"));
    EXPECT_EQ(pausesShown, ends) << "the run ended before it was saved";
    ASSERT_TRUE(RunBatch({"--restore", Path("program-running.aerorun"), "--save",
                          Path("batch-from-program.aerorun")}));
    EXPECT_EQ(Contents(Path("batch-from-program.aerorun")), Contents(Path("program-end.aerorun")))
        << "aerostep-batch continued a run of the program elsewhere";
}

TEST_F(FileCommandsTest, ABadRunFileShowsTheErrorAndChangesNothing) {
    PauseAndSettle();
    Choose(ID_FILE_SAVE_RUN, Path("good.aerorun"));
    const QByteArray good = Contents(Path("good.aerorun"));
    ASSERT_FALSE(good.isEmpty());
    QByteArray flipped = good;
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x10);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"truncated.aerorun", good.left(good.size() - 1)},
        {"flipped.aerorun", flipped},
        {"foreign.aerorun", QByteArray("P6\n2 2\n255\n")},
    };
    for (const auto& c : cases) {
        const QString path = Path(c.name);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        const int jt = Jt();
        Choose(ID_FILE_OPEN_RUN, path);
        ASSERT_EQ(messages.size(), 1) << c.name << ": " << messages.join('|').toStdString();
        EXPECT_TRUE(
            messages[0].startsWith(QStringLiteral("Ошибка чтения файла \"%1\": ").arg(path)))
            << messages[0].toStdString();
        messages.clear();
        ASSERT_TRUE(SolverStaysPaused()) << c.name;
        EXPECT_EQ(Jt(), jt) << c.name;
        Choose(ID_FILE_SAVE_RUN, Path("after.aerorun"));
        EXPECT_EQ(Contents(Path("after.aerorun")), good) << c.name << " changed the state";
    }
    // A pipe is refused at once, without waiting for a writer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe.aerorun")).constData(), 0600), 0);
    Choose(ID_FILE_OPEN_RUN, Path("pipe.aerorun"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("Ошибка чтения файла \"%1\": это не обычный файл "
                                          "(канал, устройство или сокет)")
                               .arg(Path("pipe.aerorun")));
    messages.clear();
    // A running program goes on running.
    Trigger(ID_START);
    Choose(ID_FILE_OPEN_RUN, Path("foreign.aerorun"));
    EXPECT_EQ(messages.size(), 1);
    messages.clear();
    EXPECT_TRUE(Running());
    const int jt = Jt();
    EXPECT_TRUE(WaitUntil([&] { return Jt() > jt; })) << "a failed open stopped the run";
}

TEST_F(FileCommandsTest, AnOpenedRunShowsItsParametersInTheDialogAndItsPictures) {
    // A Godunov run on a coarser grid, saved at its start.
    auto other = std::make_unique<FlowState>();
    // The parameters are set before Reinitialise so that the saved state belongs to them. The file
    // comes straight from a FlowState, without the frame, and its values are looked for in the
    // dialog below.
    other->params.method = Godunov;
    other->params.CFL = 0.5;
    other->params.Nx = 120, other->params.Ny = 40, other->params.Mx = 30, other->params.My = 10;
    other->Reinitialise();
    auto snapshot = std::make_unique<RunSnapshot>();
    TakeSnapshot(*other, 0.0, *snapshot);
    ASSERT_EQ(io::WriteRunFile(Path("godunov.aerorun").toStdString(), *snapshot), "");

    // The dialog is opened before the file, so the checks prove that a sheet already on the screen
    // is brought up to date, not just filled when created.
    Trigger(ID_PARAMETERS);
    SheetDialog* sheet = frame->Sheet();
    ASSERT_NE(sheet, nullptr);
    // With the solver at rest, a change in the picture can come only from the opened run, not from
    // another step.
    PauseAndSettle();
    const QImage before = ActivePicture();
    Choose(ID_FILE_OPEN_RUN, Path("godunov.aerorun"));
    ASSERT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Метод Годунова"));
    auto* godunov =
        sheet->Page0()->findChild<QAbstractButton*>(QString::number(tool0::IDC_GODUNOV));
    ASSERT_NE(godunov, nullptr);
    EXPECT_TRUE(godunov->isChecked());
    sheet->Sheet()->setCurrentWidget(sheet->Page1());
    EXPECT_EQ(sheet->Page1()->Edit(tool1::IDC_CFL)->text(), "0.5");
    EXPECT_EQ(sheet->Page1()->Edit(tool1::IDC_NX)->text(), "120");
    EXPECT_EQ(sheet->Page1()->Edit(tool1::IDC_MY)->text(), "10");
    EXPECT_TRUE(frame->windowTitle().startsWith(QStringLiteral("[Метод Годунова] Jt=0 ")))
        << frame->windowTitle().toStdString();
    EXPECT_NE(ActivePicture(), before) << "the picture does not show the opened run";
}

// A run of a grid beyond the dialog's limits, saved by aerostep-batch, opens
// from the File menu: the program shows it, the dialog keeps its grid when
// another field changes, and the run goes on with aerostep-batch's bits.
TEST_F(FileCommandsTest, ARunOfALargeGridOpensAndGoesOnAsInAerostepBatch) {
    ASSERT_TRUE(RunBatch({"--method", "harten", "--refine", "2", "--set", "Lt=0.05", "--steps",
                          "20", "--save", Path("large-20.aerorun")}));
    ASSERT_TRUE(
        RunBatch({"--restore", Path("large-20.aerorun"), "--save", Path("large-end.aerorun")}));
    PauseAndSettle();
    const QImage before = ActivePicture();
    Choose(ID_FILE_OPEN_RUN, Path("large-20.aerorun"));
    ASSERT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(Jt(), 20);
    EXPECT_NE(ActivePicture(), before) << "the picture does not show the opened run";

    Trigger(ID_PARAMETERS);
    SheetDialog* sheet = frame->Sheet();
    ASSERT_NE(sheet, nullptr);
    sheet->Sheet()->setCurrentWidget(sheet->Page1());
    EXPECT_EQ(sheet->Page1()->Edit(tool1::IDC_NX)->text(), "480");
    sheet->Page1()->Edit(tool1::IDC_CFL)->setText("0.8");
    EXPECT_EQ(sheet->Page1()->Edit(tool1::IDC_NX)->text(), "480");
    sheet->reject();

    Trigger(ID_START);
    WaitForEnd();
    Choose(ID_FILE_SAVE_RUN, Path("program-end.aerorun"));
    EXPECT_EQ(Contents(Path("program-end.aerorun")), Contents(Path("large-end.aerorun")))
        << "the program continued a large run of aerostep-batch elsewhere";
}

// A run file whose grid needs more memory than the machine has is refused
// with a message before any of its arrays is allocated; the run in force
// stays as it was. A grid no larger than the one in force needs nothing new.
TEST_F(FileCommandsTest, ARunFileOfAGridBeyondTheMemoryAvailableIsRefused) {
    ASSERT_TRUE(RunBatch({"--refine", "2", "--steps", "3", "--save", Path("large.aerorun")}));
    ASSERT_TRUE(RunBatch({"--steps", "5", "--save", Path("small.aerorun")}));
    PauseAndSettle();
    const int threads = ThreadsFromEnvironment();
    const std::uint64_t held = DesktopGridBytes(240, 80, threads);
    const std::uint64_t growth = DesktopGridBytes(480, 160, threads) - held;
    // Just too little for the larger grid's arrays beyond those held now.
    SetMemorySource([growth] { return MemoryBudget{growth - 1}; });
    const int before = Jt();
    Choose(ID_FILE_OPEN_RUN, Path("large.aerorun"));
    SetMemorySource({});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8("Для сетки 480 × 160 нужно около ")))
        << messages[0].toStdString();
    EXPECT_EQ(frame->State().XMax, 243) << "the grid of the refused file came in";
    EXPECT_EQ(Jt(), before);

    messages.clear();
    SetMemorySource([] { return MemoryBudget{1}; });
    Choose(ID_FILE_OPEN_RUN, Path("small.aerorun"));
    SetMemorySource({});
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(Jt(), 5);

    messages.clear();
    SetMemorySource([growth] { return MemoryBudget{growth}; });
    Choose(ID_FILE_OPEN_RUN, Path("large.aerorun"));
    SetMemorySource({});
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(frame->State().XMax, 483);
    EXPECT_EQ(Jt(), 3);
}

TEST_F(FileCommandsTest, SavePictureWritesThePngOfTheActiveWindowAtItsSize) {
    PauseAndSettle();
    // A stereogram of M beside the isolines and surfaces that stand open.
    Trigger(ID_STEREOGRAM);
    Trigger(ID_QUANTITY_M);
    ASSERT_TRUE(WaitSolverIdle());
    for (ViewKind kind : {Isolines, Surface, Stereogram}) {
        QuantityWindow* w = frame->Window(kind, kind == Isolines ? 1 : kind == Surface ? 0 : 3);
        ASSERT_NE(w, nullptr) << kind;
        Activate(w);
        // On the screen: the client area, a stereogram's without its scroll bar.
        QWidget* shown = w->widget();
        if (kind == Stereogram) {
            const auto* pane = shown->findChild<PictureBox*>();
            ASSERT_NE(pane, nullptr);
            shown = pane->parentWidget();
            ASSERT_LT(shown->height(), w->widget()->height());
        }
        // Unticked "С подписями": the picture on the screen; ticked (as
        // the dialog starts): a labelled figure of the same size.
        QImage saved[2];
        for (bool labels : {false, true}) {
            tickCheck = labels;
            const QString path =
                dir.filePath(QStringLiteral("picture-%1-%2.png").arg(int(kind)).arg(labels));
            Choose(ID_FILE_SAVE_PICTURE, path);
            ASSERT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
            EXPECT_EQ(requests.back().suffix, "png");
            EXPECT_EQ(requests.back().check, "С подписями");
            EXPECT_TRUE(checkShown) << "the check box starts unticked";
            saved[labels] = QImage(path, "PNG").convertToFormat(QImage::Format_RGB32);
            ASSERT_FALSE(saved[labels].isNull()) << "no PNG written for kind " << kind;
            EXPECT_EQ(saved[labels].size(), shown->size() * shown->devicePixelRatio()) << kind;
        }
        EXPECT_EQ(saved[0], shown->grab().toImage().convertToFormat(QImage::Format_RGB32))
            << "the PNG of kind " << kind << " is not the picture on the screen";
        int dark = 0;  // the title's letters
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < saved[1].width(); ++x) dark += qGray(saved[1].pixel(x, y)) < 128;
        EXPECT_GT(dark, 100) << "no title on the labelled picture of kind " << kind;
        EXPECT_NE(saved[1], saved[0]);
    }
    // Cancelled: nothing said.
    Choose(ID_FILE_SAVE_PICTURE, QString());
    EXPECT_TRUE(messages.isEmpty());
    // The window closed while the dialog was open: the message, no file.
    QPointer<QMdiSubWindow> going = frame->MdiArea()->currentSubWindow();
    ASSERT_FALSE(going.isNull());
    duringDialog = [&] {
        going->close();
        WaitUntil([&] { return going.isNull(); });
    };
    Choose(ID_FILE_SAVE_PICTURE, Path("gone.png"));
    duringDialog = {};
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], LoadString(IDS_NO_ACTIVE_PICTURE));
    messages.clear();
    EXPECT_FALSE(QFileInfo::exists(Path("gone.png")));
    // No window: the message, and no dialog.
    QList<QPointer<QMdiSubWindow>> windows;
    for (QMdiSubWindow* w : frame->MdiArea()->subWindowList()) windows.push_back(w);
    frame->MdiArea()->closeAllSubWindows();
    ASSERT_TRUE(WaitUntil([&] {
        return std::all_of(windows.begin(), windows.end(),
                           [](const auto& w) { return w.isNull(); });
    })) << "the windows were not destroyed";
    const auto asked = requests.size();
    Choose(ID_FILE_SAVE_PICTURE, Path("none.png"));
    EXPECT_EQ(requests.size(), asked);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], LoadString(IDS_NO_ACTIVE_PICTURE));
    messages.clear();
    EXPECT_FALSE(QFileInfo::exists(Path("none.png")));
}

TEST_F(FileCommandsTest, ExportsWriteTheFilesOfTheStateShown) {
    PauseAndSettle();
    Choose(ID_FILE_SAVE_RUN, Path("state.aerorun"));
    auto state = std::make_unique<RunSnapshot>();
    ASSERT_EQ(io::ReadRunFile(Path("state.aerorun").toStdString(), *state), "");
    const struct {
        int id;
        const char* name;
        const char* suffix;
        std::string expected;
    } cases[] = {
        {ID_FILE_EXPORT_VTK, "flow.vti", "vti", io::VtkImageData(*state)},
        {ID_FILE_EXPORT_CSV, "flow.csv", "csv", io::CsvTable(*state)},
    };
    for (const auto& c : cases) {
        Choose(c.id, Path(c.name));
        ASSERT_TRUE(messages.isEmpty()) << c.name << ": " << messages.join('|').toStdString();
        EXPECT_EQ(requests.back().suffix, c.suffix);
        EXPECT_TRUE(requests.back().filter.contains(QStringLiteral("*.%1").arg(c.suffix)));
        EXPECT_EQ(Contents(Path(c.name)).toStdString(), c.expected) << c.name;

        // A folder that does not exist: the message, and no file.
        const QString missing = dir.filePath(QStringLiteral("missing/") + c.name);
        Choose(c.id, missing);
        ASSERT_EQ(messages.size(), 1) << c.name;
        EXPECT_TRUE(
            messages[0].startsWith(QStringLiteral("Ошибка записи файла \"%1\": ").arg(missing)))
            << messages[0].toStdString();
        messages.clear();
        EXPECT_FALSE(QFileInfo::exists(missing));
    }
}

#ifdef AEROSTEP_MOVIES
// ffprobe's reading of a movie: "codec,width,height,frames".
QString ProbeMovie(const QString& path) {
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                 "stream=codec_name,width,height,nb_read_frames", "-of", "csv=p=0", path});
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0) return {};
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

// "Записать видео…": the active window's pictures (or all windows as they
// stand in the area) at every picture update until the command is given
// again; a movie that cannot be written is said so, and nothing is left.
TEST_F(FileCommandsTest, RecordsTheActiveWindowOrAllOfThemUntilStopped) {
    if (QStandardPaths::findExecutable("ffprobe").isEmpty()) GTEST_SKIP() << "no ffprobe";
    QAction* record = frame->findChild<QAction*>(QStringLiteral("recordMovie"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->text(), "Записать видео…");
    PauseAndSettle();
    QuantityWindow* map = frame->Window(Isolines, 1);
    Activate(map);
    const QRect area = frame->MdiArea()->viewport()->rect();
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "all windows" : "the active window");
        tickCheck = all;
        const QString path = Path(all ? "all.mp4" : "one.mp4");
        answer = path;
        record->trigger();
        ASSERT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        EXPECT_EQ(requests.back().check, "Все окна в одном кадре");
        EXPECT_EQ(record->text(), "Остановить запись видео");
        const int drawn = frame->DrawingCount();
        // A few output instants of the run, then paused again.
        Trigger(ID_START);
        ASSERT_TRUE(WaitUntil([&] { return frame->DrawingCount() >= drawn + 4; }));
        PauseAndSettle();
        // One frame at the start, one at every update since: the solver's
        // (counted) and any the interface thread drew meanwhile.
        const int frames = frame->Movie()->Frames();
        EXPECT_GE(frames, 1 + frame->DrawingCount() - drawn);
        record->trigger();
        ASSERT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        EXPECT_EQ(record->text(), "Записать видео…");
        const QSize size = all ? area.size() : map->widget()->size();
        EXPECT_EQ(ProbeMovie(path), QStringLiteral("h264,%1,%2,%3")
                                        .arg(size.width() & ~1)
                                        .arg(size.height() & ~1)
                                        .arg(frames));
    }
    // A place that takes no file: the message, and no file.
    answer = Path("missing/run.mp4");
    record->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Видео %1 не записано: ").arg(answer)))
        << messages[0].toStdString();
    messages.clear();
    EXPECT_EQ(record->text(), "Записать видео…");
    EXPECT_FALSE(QFileInfo::exists(answer));
}
#endif

}  // namespace
}  // namespace aerostep::testing
