// The Analysis dialogs: what they read from the fields, the messages about
// bad input (a line that misses the grid, a point outside the channel or in
// the step, a field that is not a number), and that the dialog stays open
// with the message and the field at fault in front.
#include "dialogs/analysis_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <string>

#include "dialogs/analysis_input.h"
#include "tests/case_name.h"

namespace aerostep {
namespace {

class QtEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_app.reset(); }

  private:
    int m_argc = 1;
    char m_name[32] = "analysis_dialog_test";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};
[[maybe_unused]] const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// The default grid: 3 x 1 in 240 x 80 cells, the step from x = 48 * 3 / 240 =
// 0.6 on, 16 / 80 = 0.2 high.
constexpr ChannelGrid kGrid{3.0, 1.0, 240, 80, 48, 16};
// No cells in front of the step; a step as high as the channel.
constexpr ChannelGrid kNoFront{3.0, 1.0, 240, 80, 0, 16};
constexpr ChannelGrid kFullStep{3.0, 1.0, 240, 80, 48, 80};

// A typed text in a test's name; a comma is named, so that "0,5" and "0.5"
// are told apart.
std::string TypedName(const char* text) {
    std::string spelt;
    for (const char* c = text; *c; ++c)
        spelt += *c == ',' ? std::string(" comma ") : std::string(1, *c);
    return testing::CaseName(spelt);
}

// A profile's coordinate; index 0 expects the message.
struct LineCase {
    ChannelGrid grid;
    LineAxis axis;
    const char* text;
    int index;
    const char* error;
};

class ProfileLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ProfileLine, ReadsTheLineOrSaysWhatIsWrong) {
    const LineCase& c = GetParam();
    const LineInput in = ReadProfileLine(c.grid, c.axis, c.text);
    EXPECT_EQ(in.error, c.error) << "\"" << c.text << "\"";
    if (c.index > 0) {
        EXPECT_EQ(in.line.place, LinePlace::Fluid);
        EXPECT_EQ(in.line.axis, c.axis);
        EXPECT_EQ(in.line.index, c.index);
    }
}

// The line of coordinate c is the one of the cells holding it: array index
// 2 + floor(c N / L).
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileLine,
    ::testing::Values(
        LineCase{kGrid, LineAxis::Row, "0.5", 42, ""},
        LineCase{kGrid, LineAxis::Row, " 0.1 ", 10, ""},  // in front of the step
        LineCase{kGrid, LineAxis::Row, "1", 81, ""},      // the ceiling: the last row
        LineCase{kGrid, LineAxis::Row, "1.5", 0,
                 "Линия y = 1.5 не пересекает сетку: y должно лежать от 0 до Ly = 1."},
        LineCase{kGrid, LineAxis::Row, "-0.1", 0,
                 "Линия y = -0.1 не пересекает сетку: y должно лежать от 0 до Ly = 1."},
        LineCase{kGrid, LineAxis::Row, "", 0, "Координата y линии профиля должна быть числом."},
        LineCase{kGrid, LineAxis::Row, "0,5", 42, ""},  // a decimal comma
        LineCase{kGrid, LineAxis::Row, "0,5,", 0, "Координата y линии профиля должна быть числом."},
        LineCase{kNoFront, LineAxis::Row, "0.1", 0,
                 "Линия y = 0.1 целиком лежит в ступеньке: на ней нет ни одной ячейки потока."},
        LineCase{kGrid, LineAxis::Column, "1.5", 122, ""},  // above the step
        LineCase{kGrid, LineAxis::Column, "3.5", 0,
                 "Линия x = 3.5 не пересекает сетку: x должно лежать от 0 до Lx = 3."},
        LineCase{kGrid, LineAxis::Column, "1e400", 0,
                 "Координата x линии профиля должна быть числом."},
        LineCase{kFullStep, LineAxis::Column, "2", 0,
                 "Линия x = 2 целиком лежит в ступеньке: на ней нет ни одной ячейки потока."},
        LineCase{kFullStep, LineAxis::Column, "0.3", 26, ""}),
    [](const ::testing::TestParamInfo<LineCase>& info) {
        const LineCase& c = info.param;
        const char* grid = c.grid.Mx == 0           ? "_no_front"
                           : c.grid.My == c.grid.Ny ? "_full_step"
                                                    : "";
        return (c.axis == LineAxis::Row ? "y_" : "x_") + TypedName(c.text) + grid;
    });

// A probe's point; cellX 0 expects the message.
struct PointCase {
    const char* x;
    const char* y;
    int cellX, cellY;
    const char* error;
};

class ProbePoint : public ::testing::TestWithParam<PointCase> {};

TEST_P(ProbePoint, ReadsThePointOrSaysWhatIsWrong) {
    const PointCase& c = GetParam();
    const PointInput in = ReadProbePoint(kGrid, c.x, c.y);
    EXPECT_EQ(in.error, c.error) << "(\"" << c.x << "\", \"" << c.y << "\")";
    if (c.cellX > 0) {
        EXPECT_EQ(in.cell.place, PointPlace::Fluid);
        EXPECT_EQ(in.cell.cellX, c.cellX);
        EXPECT_EQ(in.cell.cellY, c.cellY);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProbePoint,
    ::testing::Values(
        PointCase{"1.5", "0.5", 122, 42, ""},
        PointCase{"0.6", "0.1", 49, 10, ""},  // on the front face: the cell in front
        PointCase{"2", "0.2", 162, 18, ""},   // on the top: the cell above
        PointCase{"1.5", "0.1", 0, 0,
                  "Точка (1.5, 0.1) лежит внутри ступеньки: она занимает x от 0.6 до 3 и y от 0 "
                  "до 0.2."},
        PointCase{"4", "0.5", 0, 0,
                  "Точка (4, 0.5) лежит вне канала: x должно лежать от 0 до Lx = 3, y от 0 до "
                  "Ly = 1."},
        PointCase{"1", "-1e-9", 0, 0,
                  "Точка (1, -1e-09) лежит вне канала: x должно лежать от 0 до Lx = 3, y от 0 до "
                  "Ly = 1."},
        PointCase{"1,5", "0,5", 122, 42, ""},  // decimal commas
        PointCase{"1,5,", "0.5", 0, 0, "Координата x зонда должна быть числом."},
        PointCase{"1.5", "", 0, 0, "Координата y зонда должна быть числом."},
        PointCase{"x", "y", 0, 0, "Координата x зонда должна быть числом."}),
    [](const ::testing::TestParamInfo<PointCase>& info) {
        return "x_" + TypedName(info.param.x) + "_y_" + TypedName(info.param.y);
    });

// The dialog itself: OK with bad input keeps it open with the message, the
// field at fault focused and selected; good input closes it with the choice.
struct DialogCase {
    AnalysisAsk ask;
    const char* x;
    const char* y;
    bool yAtFault;
    const char* error;
};

class AnalysisDialogInput : public ::testing::TestWithParam<DialogCase> {};

TEST_P(AnalysisDialogInput, BadInputStaysInTheDialog) {
    const DialogCase& c = GetParam();
    AnalysisDialog dialog(c.ask, kGrid, {});
    dialog.show();
    QApplication::processEvents();
    if (dialog.XEdit()) dialog.XEdit()->setText(QString::fromUtf8(c.x));
    if (dialog.YEdit()) dialog.YEdit()->setText(QString::fromUtf8(c.y));
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    buttons->button(QDialogButtonBox::Ok)->click();
    QApplication::processEvents();
    EXPECT_TRUE(dialog.isVisible()) << "bad input closed the dialog";
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Error().toStdString(), c.error);
    QLineEdit* fault = c.yAtFault ? dialog.YEdit() : dialog.XEdit();
    ASSERT_NE(fault, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), fault);
    EXPECT_EQ(fault->selectedText(), fault->text());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnalysisDialogInput,
    ::testing::Values(
        DialogCase{AnalysisAsk::ProfileAlongX, "", "2", true,
                   "Линия y = 2 не пересекает сетку: y должно лежать от 0 до Ly = 1."},
        DialogCase{AnalysisAsk::ProfileAlongY, "-3", "", false,
                   "Линия x = -3 не пересекает сетку: x должно лежать от 0 до Lx = 3."},
        DialogCase{AnalysisAsk::Probe, "1", "0.05", false,
                   "Точка (1, 0.05) лежит внутри ступеньки: она занимает x от 0.6 до 3 и y от "
                   "0 до 0.2."},
        DialogCase{AnalysisAsk::Probe, "1", "abc", true, "Координата y зонда должна быть числом."}),
    [](const ::testing::TestParamInfo<DialogCase>& info) {
        const DialogCase& c = info.param;
        const char* ask = c.ask == AnalysisAsk::ProfileAlongX   ? "ProfileAlongX"
                          : c.ask == AnalysisAsk::ProfileAlongY ? "ProfileAlongY"
                                                                : "Probe";
        return ask + ("_x_" + TypedName(c.x)) + "_y_" + TypedName(c.y);
    });

TEST(AnalysisDialog, AsksForTheFieldsOfItsKindAndReturnsTheChoice) {
    AnalysisChoice initial;
    initial.Jg = 3, initial.x = 1.0, initial.y = 0.5;
    AnalysisDialog alongX(AnalysisAsk::ProfileAlongX, kGrid, initial);
    EXPECT_EQ(alongX.XEdit(), nullptr);
    ASSERT_NE(alongX.YEdit(), nullptr);
    EXPECT_EQ(alongX.YEdit()->text(), "0.5");
    EXPECT_EQ(alongX.QuantityBox()->count(), 9);
    EXPECT_EQ(alongX.QuantityBox()->currentIndex(), 3);
    EXPECT_EQ(alongX.windowTitle(), "Профиль по x");

    AnalysisDialog probe(AnalysisAsk::Probe, kGrid, initial);
    probe.show();
    probe.XEdit()->setText("0.3");
    probe.YEdit()->setText("0.7");
    probe.QuantityBox()->setCurrentIndex(1);
    probe.accept();
    EXPECT_EQ(probe.result(), QDialog::Accepted);
    EXPECT_TRUE(probe.Error().isEmpty());
    EXPECT_EQ(probe.Choice().Jg, 1);
    EXPECT_EQ(probe.Choice().x, 0.3);
    EXPECT_EQ(probe.Choice().y, 0.7);
    EXPECT_EQ(probe.Choice().cell.cellX, 2 + 24);
    EXPECT_EQ(probe.Choice().cell.cellY, 2 + 56);

    AnalysisDialog alongY(AnalysisAsk::ProfileAlongY, kGrid, initial);
    alongY.show();
    alongY.XEdit()->setText("2.5");
    alongY.accept();
    EXPECT_EQ(alongY.result(), QDialog::Accepted);
    EXPECT_EQ(alongY.Choice().line.axis, LineAxis::Column);
    EXPECT_EQ(alongY.Choice().line.index, 2 + 200);
    EXPECT_EQ(alongY.Choice().x, 2.5);
}

}  // namespace
}  // namespace aerostep
