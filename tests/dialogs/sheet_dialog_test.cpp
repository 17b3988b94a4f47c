// The parameters dialog under the offscreen platform: what it shows first,
// how its arrows, fields and pages store the parameters, the grid limits, the
// messages about unreadable fields, and a method switch while the solver runs.
#include "dialogs/sheet_dialog.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cfloat>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/field_reader.h"
#include "dialogs/step_arrows.h"
#include "dialogs/tool0.h"
#include "dialogs/tool1.h"
#include "resources/resource_ids.h"
#include "solver/data.h"
#include "tests/solver/test_host.h"

// Readable failure messages for Qt strings.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace aerostep {
namespace {

using namespace res;

// One QApplication for the whole program, on the offscreen platform unless
// the environment names another.
class QtEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_app.reset(); }

  private:
    int m_argc = 1;
    char m_name[32] = "sheet_dialog_test";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};
[[maybe_unused]] const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

const QString kAppTitle =
    QStringLiteral("Расчет задачи сверхзвукового обтекания препятствия в виде \"ступеньки\"");

// Answers every message box with OK while it lives, and keeps what they said.
class MessageWatcher {
  public:
    MessageWatcher() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            texts.push_back(box->text());
            captions.push_back(box->windowTitle());
            box->button(QMessageBox::Ok)->click();
        });
        m_timer.start(5);
    }
    std::vector<QString> texts, captions;

  private:
    QTimer m_timer;
};

class SheetDialogTest : public ::testing::Test {
  protected:
    void SetUp() override { control.RefreshRequest = 0; }

    SheetDialog& Open() {
        dialog = std::make_unique<SheetDialog>(
            state->params, control, nullptr, [this](const QString& c) { mainCaption = c; },
            kAppTitle);
        dialog->Present();
        return *dialog;
    }

    ParamPage* Page(int page) const {
        return page == 0 ? static_cast<ParamPage*>(dialog->Page0()) : dialog->Page1();
    }
    QLineEdit* Edit(int page, int id) const { return Page(page)->Edit(id); }
    QString Text(int page, int id) const { return Edit(page, id)->text(); }
    // One click on an arrow of spin `id`: +1 the upper, -1 the lower.
    void Click(int page, int id, int direction) const {
        StepArrows* a = Page(page)->Arrows(id);
        QTest::mouseClick(direction > 0 ? a->UpButton() : a->DownButton(), Qt::LeftButton);
    }
    // Gives `edit` the focus, erases its text with Backspace and types `text`.
    static void Retype(QLineEdit* edit, const char* text) {
        edit->setFocus(Qt::MouseFocusReason);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    // Selects page `index` with the mouse, as the user does.
    void ClickTab(int index) const {
        QTabBar* bar = dialog->Sheet()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }

    std::unique_ptr<FlowState> state = std::make_unique<FlowState>();
    SolverControl control;
    QString mainCaption;
    std::unique_ptr<SheetDialog> dialog;
};

TEST_F(SheetDialogTest, FirstDisplayShowsTheDefaults) {
    Open();
    EXPECT_EQ(dialog->windowTitle(), "Метод Лакса-Вендрова");
    EXPECT_EQ(mainCaption, "Метод Лакса-Вендрова") << "creation sets the main caption too";
    ASSERT_EQ(dialog->Sheet()->count(), 2);
    EXPECT_EQ(dialog->Sheet()->tabText(0), "Метод и параметры потока");
    EXPECT_EQ(dialog->Sheet()->tabText(1), "Параметры сетки");
    EXPECT_EQ(dialog->Sheet()->currentIndex(), 0);

    const struct {
        int page, id;
        const char* text;
    } fields[] = {{0, tool0::IDC_UO, "3"},    {0, tool0::IDC_RO, "1.4"},  {0, tool0::IDC_PO, "1"},
                  {0, tool0::IDC_G, "1.4"},   {1, tool1::IDC_CFL, "0.8"}, {1, tool1::IDC_LT, "4"},
                  {1, tool1::IDC_NOUT, "80"}, {1, tool1::IDC_LX, "3"},    {1, tool1::IDC_LY, "1"},
                  {1, tool1::IDC_NX, "240"},  {1, tool1::IDC_NY, "80"},   {1, tool1::IDC_MX, "48"},
                  {1, tool1::IDC_MY, "16"}};
    ClickTab(1);
    ASSERT_EQ(dialog->Sheet()->currentIndex(), 1);
    for (const auto& f : fields) {
        ASSERT_NE(Edit(f.page, f.id), nullptr) << "no field " << f.id << " on page " << f.page;
        EXPECT_EQ(Text(f.page, f.id), f.text) << "field " << f.id << " on page " << f.page;
        EXPECT_TRUE(Edit(f.page, f.id)->alignment() & Qt::AlignRight);
    }
    const auto radio = [&](int id) {
        return dialog->Page0()->findChild<QRadioButton*>(QString::number(id));
    };
    EXPECT_FALSE(radio(tool0::IDC_GODUNOV)->isChecked());
    EXPECT_TRUE(radio(tool0::IDC_LAX_WENDROFF)->isChecked());
    EXPECT_FALSE(radio(tool0::IDC_HARTEN)->isChecked());
    EXPECT_EQ(radio(tool0::IDC_GODUNOV)->text(), "Годунов");
    EXPECT_EQ(radio(tool0::IDC_LAX_WENDROFF)->text(), "Лакс-Вендров");
    EXPECT_EQ(radio(tool0::IDC_HARTEN)->text(), "Хартен");
    auto* box = dialog->Page0()->findChild<QCheckBox*>(QString::number(tool0::IDC_REDRAW_ON_PAUSE));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Перерисовка при паузе");
    EXPECT_FALSE(box->isChecked()) << "RefreshRequest is 0";

    auto* ok = dialog->findChild<QPushButton*>(QString::number(IDOK));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_TRUE(ok->isDefault());
    auto* frame = dialog->findChild<QFrame*>(QString::number(IDC_SHEET_FRAME));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(dialog->Sheet()->geometry().topLeft(), frame->geometry().topLeft())
        << "the sheet stands where frame 1002 marks";
    EXPECT_TRUE(dialog->Sheet()->geometry().contains(frame->geometry()));
}

// A control in a failure message: its id, or a label's text.
std::string Describe(const QWidget* w) {
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return "label \"" + l->text().toStdString() + '"';
    return "control " + w->objectName().toStdString();
}

// Every label of the program, on its page; no control overlaps another, and
// all lie inside their page. With AEROSTEP_SCREENSHOT_DIR set, each page of
// the dialog is saved there as aerostep-dialog-page1.png and -page2.png.
TEST_F(SheetDialogTest, PagesShowEveryLabelWithoutOverlap) {
    Open();
    const std::vector<std::vector<const char*>> labels = {
        {"Uo  начальноая скорость газа", "Ro  начальная плотность", "Po  начальное давление",
         "G показатель адиабаты      идеального газа"},
        {"CFL   число Куранта, Фридрихса и Леви", "Lt   время процесса",
         "Nout  количество точек вывода по времени  ", "Lx   длина области расчета",
         "Nx  количество шагов на Lx", "Ly   высота области расчета", "Ny  количество шагов на Ly",
         "Mx  длина ступеньки в шагах", "My  высота ступеньки в шагах"}};
    const std::vector<std::vector<const char*>> groups = {{"Метод решения"},
                                                          {"Время", "Область расчета"}};
    const QByteArray dir = qgetenv("AEROSTEP_SCREENSHOT_DIR");
    for (int page = 0; page < 2; ++page) {
        ClickTab(page);
        ASSERT_EQ(dialog->Sheet()->currentIndex(), page);
        QWidget* p = Page(page);
        std::vector<QWidget*> controls;
        for (QWidget* w : p->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!qobject_cast<QGroupBox*>(w)) controls.push_back(w);
        }
        std::vector<QString> texts;
        for (QLabel* l : p->findChildren<QLabel*>()) texts.push_back(l->text());
        for (const char* text : labels[page]) {
            EXPECT_NE(std::find(texts.begin(), texts.end(), QString::fromUtf8(text)), texts.end())
                << "page " << page + 1 << " lacks the label \"" << text << "\"";
        }
        for (const char* title : groups[page]) {
            bool found = false;
            for (QGroupBox* g : p->findChildren<QGroupBox*>()) found |= g->title() == title;
            EXPECT_TRUE(found) << "page " << page + 1 << " lacks the group \"" << title << "\"";
        }
        for (std::size_t a = 0; a < controls.size(); ++a) {
            const QRect ra = controls[a]->geometry();
            EXPECT_TRUE(p->rect().contains(ra))
                << Describe(controls[a]) << " leaves page " << page + 1;
            if (auto* l = qobject_cast<QLabel*>(controls[a])) {
                EXPECT_GE(ra.height(), l->heightForWidth(ra.width()))
                    << "label \"" << l->text().toStdString() << "\" is cut off";
            }
            for (std::size_t b = a + 1; b < controls.size(); ++b) {
                EXPECT_FALSE(ra.intersects(controls[b]->geometry()))
                    << "on page " << page + 1 << ", " << Describe(controls[a]) << " overlaps "
                    << Describe(controls[b]);
            }
        }
        if (!dir.isEmpty()) {
            const QString path = QString::fromLocal8Bit(dir) +
                                 QStringLiteral("/aerostep-dialog-page%1.png").arg(page + 1);
            EXPECT_TRUE(dialog->grab().save(path)) << "cannot write " << path.toStdString();
        }
    }
}

// Steps of an arrow from a given value; each press reads the field back, so
// the texts are those of the display form after the limits.
struct StepCase {
    const char* what;
    int page, id, spin;
    std::atomic<double> FlowParams::*d;
    std::atomic<int> FlowParams::*i;
    double start;
    int direction;
    std::vector<const char*> texts;  // after each press
};

TEST_F(SheetDialogTest, ArrowsStepWithinTheLimits) {
    using namespace tool1;
    // clang-format off
    const StepCase cases[] = {
        {"G down from 1.4 reads back each displayed value", 0, tool0::IDC_G, tool0::IDC_G_SPIN,
         &FlowParams::G, nullptr, 1.4, -1, {"1.3", "1.2", "1.1", "1", "0.9"}},
        {"Uo up by 1", 0, tool0::IDC_UO, tool0::IDC_UO_SPIN,
         &FlowParams::Uo, nullptr, 3, 1, {"4", "5"}},
        {"Lx down from 0.1 comes back to 0.1", 1, IDC_LX, IDC_LX_SPIN,
         &FlowParams::Lx, nullptr, 0.1, -1, {"0.1", "0.1"}},
        {"Ly down from 0.2", 1, IDC_LY, IDC_LY_SPIN,
         &FlowParams::Ly, nullptr, 0.2, -1, {"0.1", "0.1"}},
        {"Lt down from 0.1 keeps 0 once", 1, IDC_LT, IDC_LT_SPIN,
         &FlowParams::Lt, nullptr, 0.1, -1, {"0", "0.1", "0"}},
        {"CFL down from 0.1 keeps 0 once", 1, IDC_CFL, IDC_CFL_SPIN,
         &FlowParams::CFL, nullptr, 0.1, -1, {"0", "0.001", "0.001"}},
        {"Nout stays at least 2", 1, IDC_NOUT, IDC_NOUT_SPIN,
         nullptr, &FlowParams::Nout, 3, -1, {"2", "2"}},
        {"Nx stays at most 240", 1, IDC_NX, IDC_NX_SPIN,
         nullptr, &FlowParams::Nx, 239, 1, {"240", "240"}},
        {"Ny reaches the 80 rows of the arrays", 1, IDC_NY, IDC_NY_SPIN,
         nullptr, &FlowParams::Ny, 79, 1, {"80", "80"}},
        {"Mx stepped above Nx (50) stays at Nx", 1, IDC_MX, IDC_MX_SPIN,
         nullptr, &FlowParams::Mx, 49, 1, {"50", "50"}},
        {"My stays at least 0", 1, IDC_MY, IDC_MY_SPIN,
         nullptr, &FlowParams::My, 1, -1, {"0", "0"}},
        // Values at the ends of their types step without overflow.
        {"Mx at the largest int", 1, IDC_MX, IDC_MX_SPIN,
         nullptr, &FlowParams::Mx, INT_MAX, 1, {"50"}},
        {"Nout at the largest int", 1, IDC_NOUT, IDC_NOUT_SPIN,
         nullptr, &FlowParams::Nout, INT_MAX, 1, {"2147483647", "2147483647"}},
        {"Uo at the largest double", 0, tool0::IDC_UO, tool0::IDC_UO_SPIN,
         &FlowParams::Uo, nullptr, DBL_MAX, 1,
         {"1.7976931348623157e+308", "1.7976931348623157e+308"}},
    };
    // clang-format on
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.what);
        state = std::make_unique<FlowState>();
        state->params.Nx = 50;
        if (c.d) (state->params.*c.d) = c.start;
        if (c.i) (state->params.*c.i) = static_cast<int>(c.start);
        Open();
        if (c.page == 1) ClickTab(1);
        for (const char* expected : c.texts) {
            Click(c.page, c.spin, c.direction);
            ASSERT_EQ(Text(c.page, c.id), expected);
            const std::string stored =
                c.d ? FormatDouble(state->params.*c.d) : FormatInt(state->params.*c.i);
            EXPECT_EQ(stored, expected) << "the stored value differs from the field";
        }
    }
}

TEST_F(SheetDialogTest, GridLimitsApplyAtEveryChangeInTheirOrder) {
    using namespace tool1;
    Open();
    ClickTab(1);
    // Pasted whole, so that the field changes once.
    Edit(1, IDC_NX)->setText("300");
    EXPECT_EQ(Text(1, IDC_NX), "240");
    EXPECT_EQ(state->params.Nx, 240);
    EXPECT_EQ(Text(1, IDC_NY), "80") << "the default 80 rows survive the first change";
    EXPECT_EQ(state->params.Ny, 80);

    Edit(1, IDC_NY)->setText("10");  // below My = 16
    EXPECT_EQ(Text(1, IDC_MY), "10");
    EXPECT_EQ(state->params.My, 10);
    EXPECT_EQ(state->params.Ny, 10);

    Edit(1, IDC_NX)->setText("30");  // below Mx = 48
    EXPECT_EQ(Text(1, IDC_MX), "30");
    EXPECT_EQ(state->params.Mx, 30);

    // The field typed into keeps its text; its number is stored at once.
    QLineEdit* lx = Edit(1, IDC_LX);
    lx->selectAll();
    QTest::keyClicks(lx, "2.");
    EXPECT_EQ(lx->text(), "2.");
    EXPECT_EQ(state->params.Lx, 2.0);
    QTest::keyClicks(lx, "5");
    EXPECT_EQ(lx->text(), "2.5");
    EXPECT_EQ(state->params.Lx, 2.5);
}

// A grid larger than the dialog's limits that the user chose (a run file
// opened, --refine at start) stays: the page's limits widen to it, and no
// further; the dialog's own grid stays within its own limits.
TEST_F(SheetDialogTest, AChosenLargeGridWidensTheLimitsToItself) {
    using namespace tool1;
    state->params.Nx = 960, state->params.Ny = 320, state->params.Mx = 192, state->params.My = 64;
    Open();
    ClickTab(1);
    Edit(1, IDC_CFL)->setText("0.5");  // a change of another field keeps the grid
    EXPECT_EQ(state->params.Nx, 960);
    EXPECT_EQ(state->params.Ny, 320);
    Edit(1, IDC_NX)->setText("2000");
    EXPECT_EQ(Text(1, IDC_NX), "960");
    Edit(1, IDC_NX)->setText("500");
    EXPECT_EQ(state->params.Nx, 500);
    Edit(1, IDC_NY)->setText("400");
    EXPECT_EQ(state->params.Ny, 320);
    EXPECT_EQ(GridBoundsFor(100, 50).maxNx, kMaxNx) << "a small grid keeps the dialog's limits";
    EXPECT_EQ(GridBoundsFor(100, 50).maxNy, kMaxNy);
}

// Typing into a grid field as the user does, key by key: the field keeps the
// text while it is the beginning of a number, the number is stored with the
// limits applied at each keystroke, and the field shows the display form when
// the focus leaves it (Tab) or on Enter.
TEST_F(SheetDialogTest, TypedGridFieldKeepsTheUsersText) {
    using namespace tool1;
    using P = FlowParams;
    const struct {
        int id;
        std::atomic<double> P::*d;
        std::atomic<int> P::*i;
        const char* typed;
        double stored;      // after the last key
        const char* shown;  // once the typing is finished
        Qt::Key finish;
    } cases[] = {
        {IDC_CFL, &P::CFL, nullptr, "0.8", 0.8, "0.8", Qt::Key_Tab},
        {IDC_CFL, &P::CFL, nullptr, "0.", 0.0, "0", Qt::Key_Enter},
        {IDC_LT, &P::Lt, nullptr, "2.5", 2.5, "2.5", Qt::Key_Tab},
        {IDC_LX, &P::Lx, nullptr, "-", 3.0, "3", Qt::Key_Tab},  // nothing read: the value stays
        {IDC_CFL, &P::CFL, nullptr, "1e", 1.0, "1", Qt::Key_Return},
        {IDC_CFL, &P::CFL, nullptr, "1e-", 1.0, "1", Qt::Key_Tab},
        {IDC_CFL, &P::CFL, nullptr, "1e-3", 0.001, "0.001", Qt::Key_Tab},
        {IDC_LY, &P::Ly, nullptr, "", 1.0, "1", Qt::Key_Tab},
        {IDC_CFL, &P::CFL, nullptr, "-1", 0.001, "0.001", Qt::Key_Return},  // limited at once
        {IDC_NX, nullptr, &P::Nx, "300", 240, "240", Qt::Key_Tab},
        {IDC_NOUT, nullptr, &P::Nout, "-", 80, "80", Qt::Key_Tab},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        state = std::make_unique<FlowState>();
        Open();
        ClickTab(1);
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        MessageWatcher watcher;
        QLineEdit* edit = Edit(1, c.id);
        Retype(edit, c.typed);
        EXPECT_EQ(edit->text(), c.typed) << "the typed text is kept";
        EXPECT_EQ(edit->cursorPosition(), edit->text().size()) << "the caret stays at its end";
        const double stored = c.d ? state->params.*c.d : state->params.*c.i;
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(Text(1, IDC_MX), "48");
        QTest::keyClick(edit, c.finish);
        EXPECT_EQ(edit->text(), c.shown) << "the display form once the typing is finished";
        EXPECT_TRUE(watcher.texts.empty()) << "no message about a beginning of a number";
    }
}

// A keystroke on the way to a value never cuts a field for good: the other
// fields show the limited values, and a dependent limit applies to the value
// the user gave that field.
TEST_F(SheetDialogTest, KeystrokesNeverDestroyAnotherField) {
    using namespace tool1;
    Open();
    ClickTab(1);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    QLineEdit* nx = Edit(1, IDC_NX);
    const struct {
        const char* key;
        int Nx, Mx;
    } steps[] = {{"3", 3, 3}, {"0", 30, 30}, {"0", 240, 48}};
    Retype(nx, "");
    for (const auto& k : steps) {
        QTest::keyClicks(nx, k.key);
        SCOPED_TRACE(nx->text().toStdString());
        EXPECT_EQ(state->params.Nx, k.Nx);
        EXPECT_EQ(state->params.Mx, k.Mx);
        EXPECT_EQ(Text(1, IDC_MX), QString::number(k.Mx)) << "the other field shows the limit";
    }
    Retype(nx, "24");
    EXPECT_EQ(state->params.Mx, 24);
    QTest::keyClicks(nx, "0");
    EXPECT_EQ(state->params.Mx, 48) << "Mx is 48 again once Nx reads 240";

    // Also once the typing of Nx has ended, and for My below Ny.
    Retype(nx, "5");
    QTest::keyClick(nx, Qt::Key_Tab);
    EXPECT_EQ(Text(1, IDC_MX), "5");
    Retype(Edit(1, IDC_NY), "4");
    EXPECT_EQ(Text(1, IDC_MY), "4");
    QTest::keyClicks(Edit(1, IDC_NY), "0");
    EXPECT_EQ(state->params.My, 16);
    Retype(nx, "100");
    EXPECT_EQ(state->params.Mx, 48);
    EXPECT_EQ(state->params.Ny, 40);
    EXPECT_EQ(state->params.Nx, 100);

    // An arrow steps Mx from what it shows.
    Retype(nx, "5");
    Click(1, IDC_MX_SPIN, -1);
    EXPECT_EQ(Text(1, IDC_NX), "5") << "the arrow rewrites every field";
    EXPECT_EQ(state->params.Mx, 4);
    Retype(nx, "240");
    EXPECT_EQ(state->params.Mx, 4) << "the stepped value is the user's now";
}

// A keystroke that no digit can make a number still brings the message at
// once; a beginning of a number is unreadable when the page is left.
TEST_F(SheetDialogTest, TypedTextThatCannotBeANumberIsRestored) {
    using namespace tool1;
    Open();
    ClickTab(1);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    QLineEdit* lt = Edit(1, IDC_LT);
    {
        MessageWatcher watcher;
        Retype(lt, "2x");
        ASSERT_EQ(watcher.texts.size(), 1u);
        EXPECT_EQ(watcher.texts[0], "Enter a number.");
    }
    EXPECT_EQ(lt->text(), "2") << "the stored value comes back";
    EXPECT_EQ(lt->selectedText(), "2");
    EXPECT_EQ(state->params.Lt, 2.0);
    {
        MessageWatcher watcher;
        Retype(lt, "1e");
        ClickTab(0);
        ASSERT_EQ(watcher.texts.size(), 1u);
        EXPECT_EQ(watcher.texts[0], "Enter a number.");
    }
    EXPECT_EQ(dialog->Sheet()->currentIndex(), 1) << "the page change is refused";
    EXPECT_EQ(state->params.Lt, 1.0);
}

// The flow page stores its fields only by arrow or page change, and its
// fields take decimals as typed.
TEST_F(SheetDialogTest, DecimalsCanBeTypedOnTheFlowPage) {
    using namespace tool0;
    Open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    QLineEdit* uo = Edit(0, IDC_UO);
    Retype(uo, "0.8");
    EXPECT_EQ(uo->text(), "0.8");
    QTest::keyClick(uo, Qt::Key_Tab);
    EXPECT_EQ(uo->text(), "0.8");
    EXPECT_EQ(state->params.Uo, 3.0) << "not stored while typing";
    Retype(Edit(0, IDC_G), "1.");
    EXPECT_EQ(Text(0, IDC_G), "1.");
    QTest::keyClicks(Edit(0, IDC_G), "25");
    QTest::keyClick(Edit(0, IDC_G), Qt::Key_Up);
    EXPECT_EQ(Text(0, IDC_G), "1.35");
    EXPECT_EQ(state->params.Uo, 0.8);
    ClickTab(1);
    EXPECT_EQ(state->params.Uo, 0.8);
    EXPECT_EQ(state->params.G, 1.35);
}

// A field that cannot be read: its message, captioned with the application
// title; nothing stored; the field restored and selected. Non-finite and
// out-of-range numbers count as unreadable.
TEST_F(SheetDialogTest, UnreadableGridFieldIsRestored) {
    using namespace tool1;
    const struct {
        int id;
        const char* text;
        const char* message;
        const char* restored;
    } cases[] = {{IDC_LX, "", "Enter a number.", "3"},
                 {IDC_NX, "", "Enter an integer.", "240"},
                 {IDC_CFL, "1e999", "Enter a number.", "0.8"},
                 {IDC_LT, "nan", "Enter a number.", "4"},
                 {IDC_LY, "inf", "Enter a number.", "1"},
                 {IDC_NOUT, "99999999999", "Enter an integer.", "80"},
                 {IDC_MY, "1.5", "Enter an integer.", "16"}};
    Open();
    ClickTab(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        MessageWatcher watcher;
        QLineEdit* edit = Edit(1, c.id);
        edit->setText(c.text);
        ASSERT_EQ(watcher.texts.size(), 1u) << "one message for field " << c.id;
        EXPECT_EQ(watcher.texts[0], c.message);
        EXPECT_EQ(watcher.captions[0], kAppTitle);
        EXPECT_EQ(edit->text(), c.restored);
        EXPECT_EQ(dialog->focusWidget(), edit) << "the focus goes to the field";
        EXPECT_EQ(edit->selectedText(), c.restored) << "its text is selected";
    }
    const FlowParams defaults;
    EXPECT_EQ(state->params.CFL, defaults.CFL);
    EXPECT_EQ(state->params.Lt, defaults.Lt);
    EXPECT_EQ(state->params.Ly, defaults.Ly);
    EXPECT_EQ(state->params.Nout, defaults.Nout);
}

// OK stores the fields of the page shown, as leaving the page does, and an
// unreadable one keeps the dialog open; the close box stores nothing. Opened
// again, the dialog shows the values in force.
TEST_F(SheetDialogTest, OkStoresThePageShownAndTheCloseBoxDropsTheTyping) {
    const struct {
        const char* name;
        int page, id;
        const char* typed;
        bool ok;  // OK, else the close box
        std::atomic<double> FlowParams::*d;
        std::atomic<int> FlowParams::*i;
        double stored;
        const char* shown;  // when opened again; null: the dialog stays open
    } cases[] = {
        {"OK stores a typed flow field", 0, tool0::IDC_UO, "2.5", true, &FlowParams::Uo, nullptr,
         2.5, "2.5"},
        {"OK reads a decimal comma", 0, tool0::IDC_G, "1,25", true, &FlowParams::G, nullptr, 1.25,
         "1.25"},
        {"the close box drops a typed flow field", 0, tool0::IDC_UO, "2.5", false, &FlowParams::Uo,
         nullptr, 3.0, "3"},
        {"OK refuses an unreadable flow field", 0, tool0::IDC_PO, "1.5,", true, &FlowParams::Po,
         nullptr, 1.0, nullptr},
        {"OK shows a grid field as limited", 1, tool1::IDC_NX, "300", true, nullptr,
         &FlowParams::Nx, 240, "240"},
        {"the close box keeps what the grid page stored", 1, tool1::IDC_LT, "12,5", false,
         &FlowParams::Lt, nullptr, 12.5, "12.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialog.reset();
        state = std::make_unique<FlowState>();
        Open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        if (c.page == 1) ClickTab(1);
        MessageWatcher watcher;
        Retype(Edit(c.page, c.id), c.typed);
        EXPECT_TRUE(watcher.texts.empty()) << "no message while typing";
        if (c.ok)
            QTest::mouseClick(dialog->findChild<QPushButton*>(QString::number(IDOK)),
                              Qt::LeftButton);
        else
            dialog->close();
        const double stored = c.d ? (state->params.*c.d).load() : (state->params.*c.i).load();
        EXPECT_EQ(stored, c.stored);
        if (!c.shown) {
            ASSERT_EQ(watcher.texts.size(), 1u);
            EXPECT_EQ(watcher.texts[0], "Enter a number.");
            EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
            EXPECT_EQ(dialog->focusWidget(), Edit(c.page, c.id));
            EXPECT_EQ(Edit(c.page, c.id)->selectedText(), c.typed);
            continue;
        }
        EXPECT_TRUE(watcher.texts.empty());
        EXPECT_FALSE(dialog->isVisible());
        dialog->Present();
        EXPECT_EQ(dialog->Sheet()->currentIndex(), c.page) << "the same page";
        EXPECT_EQ(Text(c.page, c.id), c.shown);
    }
}

// Arrows and page changes store the flow page's fields too; an arrow reads
// every field of its page.
TEST_F(SheetDialogTest, TypedFlowFieldIsStoredByArrowOrPageChange) {
    using namespace tool0;
    Open();
    Edit(0, IDC_UO)->setText("7");
    EXPECT_EQ(state->params.Uo, 3.0) << "not stored while typing";
    Click(0, IDC_RO_SPIN, 1);  // any arrow of the page reads all its fields
    EXPECT_EQ(state->params.Uo, 7.0);
    EXPECT_EQ(state->params.Ro, 2.4);

    Edit(0, IDC_PO)->setText(" 2.5\t");
    ClickTab(1);
    EXPECT_EQ(state->params.Po, 2.5) << "leaving the page stores its fields";
    ClickTab(0);
    EXPECT_EQ(Text(0, IDC_PO), "2.5") << "activation rewrites the fields";
}

TEST_F(SheetDialogTest, FlowPageCannotBeLeftWhileAFieldIsUnreadable) {
    using namespace tool0;
    Open();
    Edit(0, IDC_RO)->setText("2");
    Edit(0, IDC_PO)->setText("1,5,");
    {
        MessageWatcher watcher;
        ClickTab(1);
        ASSERT_EQ(watcher.texts.size(), 1u);
        EXPECT_EQ(watcher.texts[0], "Enter a number.");
    }
    EXPECT_EQ(dialog->Sheet()->currentIndex(), 0) << "the page change is refused";
    EXPECT_EQ(dialog->focusWidget(), Edit(0, IDC_PO));
    EXPECT_EQ(Edit(0, IDC_PO)->selectedText(), "1,5,");
    EXPECT_EQ(state->params.Ro, 2.0) << "the fields before the unreadable one are stored";

    // An arrow used meanwhile rewrites the unreadable field with its stored value.
    {
        MessageWatcher watcher;
        Click(0, IDC_G_SPIN, 1);
        EXPECT_EQ(watcher.texts.size(), 1u);
    }
    EXPECT_EQ(Text(0, IDC_PO), "1");
    EXPECT_EQ(Text(0, IDC_G), "1.5");
    ClickTab(1);
    EXPECT_EQ(dialog->Sheet()->currentIndex(), 1);
}

TEST_F(SheetDialogTest, KeysAndHeldArrowsStep) {
    using namespace tool1;
    Open();
    ClickTab(1);
    QLineEdit* nx = Edit(1, IDC_NX);
    QTest::keyClick(nx, Qt::Key_Down);
    QTest::keyClick(nx, Qt::Key_Down);
    EXPECT_EQ(nx->text(), "238") << "Down in the field steps it";
    QTest::keyClick(Page(1)->Arrows(IDC_NX_SPIN), Qt::Key_Up);
    EXPECT_EQ(nx->text(), "239") << "Up on the arrows steps their field";

    // Held down, the lower arrow of Nout repeats at the style's spin-box rate:
    // the test waits for the press and two repeats, then releases.
    StepArrows* arrows = Page(1)->Arrows(IDC_NOUT_SPIN);
    QSignalSpy steps(arrows, &StepArrows::Stepped);
    QTest::mousePress(arrows->DownButton(), Qt::LeftButton);
    EXPECT_EQ(Text(1, IDC_NOUT), "79") << "the press itself steps once";
    EXPECT_TRUE(QTest::qWaitFor([&] { return steps.count() >= 3; }, 60000))
        << "holding the arrow repeats";
    QTest::mouseRelease(arrows->DownButton(), Qt::LeftButton);
    const int held = state->params.Nout;
    EXPECT_LE(held, 77) << "holding the arrow repeats";
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_EQ(steps.last().at(0).toInt(), 0) << "releasing it ends the press";
    QCoreApplication::processEvents();
    EXPECT_EQ(state->params.Nout, held) << "releasing it stops";
}

TEST_F(SheetDialogTest, CheckBoxWritesRefreshRequestAndActivationShowsIt) {
    Open();
    auto* box = dialog->Page0()->findChild<QCheckBox*>(QString::number(tool0::IDC_REDRAW_ON_PAUSE));
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(control.RefreshRequest, 1);
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(control.RefreshRequest, 0);
    QTest::mouseClick(box, Qt::LeftButton);
    control.RefreshRequest = 0;  // as the solver does when it redraws
    ClickTab(1);
    ClickTab(0);
    EXPECT_FALSE(box->isChecked()) << "activation shows the flag again";
}

TEST_F(SheetDialogTest, UnknownMethodChecksNoButton) {
    state->params.method = 7;
    Open();
    for (int id : {tool0::IDC_GODUNOV, tool0::IDC_LAX_WENDROFF, tool0::IDC_HARTEN}) {
        EXPECT_FALSE(dialog->Page0()->findChild<QRadioButton*>(QString::number(id))->isChecked());
    }
    EXPECT_EQ(dialog->windowTitle(), "");
}

// The user clicks "Хартен" while the solver runs: the solver takes the new
// method at once (the caption it asks for shows its name), while the title
// changes only when the dialog is closed and shown again.
TEST_F(SheetDialogTest, MethodSwitchReachesTheRunningSolver) {
    testing::TestHost host(control);
    std::vector<std::string> captions;  // MethodName as the solver sees it, per notification
    host.onNotification = [&] { captions.push_back(MethodName(state->params.method)); };
    state->Reinitialise();
    Data data(*state, control, host);
    control.Running = 1;
    control.RunEvent.Set();
    data.Resume();
    // One notification per step at most: the click comes after step 10. Between
    // steps 3 and 5 of the default run, Lax-Wendroff's state at the step's
    // corner makes the first Harten sweep halt on a negative square root.
    ASSERT_TRUE(host.WaitFor([&] { return host.notifications >= 10; }));

    Open();
    auto* harten = dialog->Page0()->findChild<QRadioButton*>(QString::number(tool0::IDC_HARTEN));
    QTest::mouseClick(harten, Qt::LeftButton, {}, QPoint(5, harten->height() / 2));
    EXPECT_EQ(state->params.method, Harten) << "stored at the click";
    const std::size_t clicked = host.Locked([&] { return captions.size(); });
    ASSERT_TRUE(host.WaitFor([&] { return captions.size() >= clicked + 3; }))
        << "the solver stopped stepping after the switch";
    data.Shutdown();
    for (std::size_t k = clicked; k < captions.size(); ++k) {
        EXPECT_EQ(captions[k], "Метод Хартена") << "notification " << k << " after the click";
    }
    EXPECT_EQ(dialog->windowTitle(), "Метод Лакса-Вендрова") << "the title waits for the close";
    dialog->close();
    EXPECT_FALSE(dialog->isVisible()) << "the close box hides the dialog";
    EXPECT_EQ(dialog->windowTitle(), "Метод Хартена");
    dialog->Present();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Метод Хартена");
}

// Under a Russian locale the C library would read "1,5" and stop at "1.5";
// the fields read and show a decimal point all the same.
TEST_F(SheetDialogTest, FieldsIgnoreTheUsersLocale) {
    const std::string before = setlocale(LC_ALL, nullptr);
    if (!setlocale(LC_ALL, "ru_RU.UTF-8")) GTEST_SKIP() << "locale ru_RU.UTF-8 is not installed";
    Open();
    Edit(0, tool0::IDC_UO)->setText("2.5");
    Click(0, tool0::IDC_UO_SPIN, 1);
    const double uo = state->params.Uo;
    const QString text = Text(0, tool0::IDC_UO);
    ClickTab(1);
    Edit(1, tool1::IDC_CFL)->setText("0.25");
    const double cfl = state->params.CFL;
    const QString cflText = Text(1, tool1::IDC_CFL);
    setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(uo, 3.5);
    EXPECT_EQ(text, "3.5");
    EXPECT_EQ(cfl, 0.25);
    EXPECT_EQ(cflText, "0.25");
}

}  // namespace
}  // namespace aerostep
