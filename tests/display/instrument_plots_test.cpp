// Profiles along node lines of the display data, the line plot they and the
// probe histories are drawn with, and its ticks.
#include "display/instrument_plots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "display/history_plots.h"
#include "display/line_plot.h"
#include "display/profiles.h"
#include "display_fixture.h"
#include "tests/case_name.h"

namespace aerostep::testing {
namespace {

// Quantity Jg set to Jg + 0.5 x - 0.25 y over the array indices: linear in
// the node coordinates, with the slope 0.5 / Dx = 40 along x (Dx = 0.0125)
// and -0.25 / Dy = -20 along y (Dy = 0.0125).
void FillLinear(DisplayFixture& fx) {
    for (int Jg = 0; Jg < kQuantityCount; ++Jg)
        fx.Fill(Jg, [Jg](int x, int y) { return Jg + 0.5 * x - 0.25 * y; });
}

struct ProfileCase {
    const char* what;
    LineAxis axis;
    double at;
    int points;
    double firstS, lastS;  // node coordinates (k - 3/2) 0.0125
    int line;              // the array row (column) of the line
};

class Profiles : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(Profiles, ALinearFieldGivesItsLineAtTheNodeCoordinates) {
    const ProfileCase& c = GetParam();
    DisplayFixture fx;
    FillLinear(fx);
    Profile p;
    ASSERT_EQ(ExtractProfileAt(*fx.data, c.axis, c.at, p), LinePlace::Fluid) << c.what;
    ASSERT_EQ(static_cast<int>(p.points.size()), c.points) << c.what;
    EXPECT_DOUBLE_EQ(p.points.front().s, c.firstS) << c.what;
    EXPECT_DOUBLE_EQ(p.points.back().s, c.lastS) << c.what;
    EXPECT_EQ(p.line.index, c.line) << c.what;
    EXPECT_DOUBLE_EQ(p.length, c.axis == LineAxis::Row ? 3.0 : 1.0);
    const bool row = c.axis == LineAxis::Row;
    for (std::size_t k = 0; k < p.points.size(); ++k) {
        const ProfilePoint& q = p.points[k];
        if (k > 0) {
            EXPECT_NEAR(q.s - p.points[k - 1].s, 0.0125, 1e-12) << c.what;
        }
        // Along the line the field is linear in s: node index s / 0.0125 + 3/2.
        const double node = q.s / 0.0125 + 1.5;
        for (int Jg = 0; Jg < kQuantityCount; ++Jg) {
            const double expected =
                row ? Jg + 0.5 * node - 0.25 * c.line : Jg + 0.5 * c.line - 0.25 * node;
            ASSERT_NEAR(q.values[Jg], expected, 1e-9) << c.what << " at s=" << q.s;
        }
    }
}

// The default grid: 240 x 80 cells of 0.0125, the step from x = 0.6 up to y = 0.2.
const ProfileCase kProfiles[] = {
    {"row above the step: the whole length", LineAxis::Row, 0.5, 240, 0.00625, 2.99375, 42},
    {"row through the step: ends at its face", LineAxis::Row, 0.1, 48, 0.00625, 0.59375, 10},
    {"column in front of the step: the whole height", LineAxis::Column, 0.3, 80, 0.00625, 0.99375,
     26},
    {"column above the step: starts at its top", LineAxis::Column, 2.0, 64, 0.20625, 0.99375, 162},
};
INSTANTIATE_TEST_SUITE_P(Table, Profiles, ::testing::ValuesIn(kProfiles), NameFromWhat());

TEST(Profiles, KnowWhereTheyMeetTheStep) {
    DisplayFixture fx;
    Profile p;
    ExtractProfileAt(*fx.data, LineAxis::Column, 2.0, p);
    EXPECT_EQ(p.stepFrom, 0.0);
    EXPECT_EQ(p.stepTo, 0.2);
    ExtractProfileAt(*fx.data, LineAxis::Row, 0.5, p);
    EXPECT_EQ(p.stepFrom, p.stepTo) << "a row above the step meets it";
    ExtractProfileAt(*fx.data, LineAxis::Column, 0.3, p);
    EXPECT_EQ(p.stepFrom, p.stepTo) << "a column in front of the step meets it";
}

TEST(Profiles, ALineOutsideTheChannelHasNoPoints) {
    DisplayFixture fx;
    Profile p;
    EXPECT_EQ(ExtractProfileAt(*fx.data, LineAxis::Row, 1.01, p), LinePlace::OutsideChannel);
    EXPECT_TRUE(p.points.empty());
    EXPECT_EQ(ExtractProfileAt(*fx.data, LineAxis::Column, -0.5, p), LinePlace::OutsideChannel);
    EXPECT_TRUE(p.points.empty());
}

TEST(Profiles, TheDisplayDataCarryTheFreeStream) {
    DisplayFixture fx;  // Ro = 1.4, Po = 1, Uo = 3, G = 1.4: sound speed 1
    const auto& f = fx.data->freeStream;
    EXPECT_DOUBLE_EQ(f[QR], 1.4);
    EXPECT_DOUBLE_EQ(f[QP], 1.0);
    EXPECT_DOUBLE_EQ(f[QM], 3.0);
    EXPECT_DOUBLE_EQ(f[QUx], 3.0);
    EXPECT_DOUBLE_EQ(f[QUy], 0.0);
    EXPECT_EQ(fx.data->grid.My, 16);
}

struct TickCase {
    const char* what;
    double lo, hi;
    int count;
    std::vector<double> ticks;
};

class Ticks : public ::testing::TestWithParam<TickCase> {};

TEST_P(Ticks, AreRoundMultiplesInsideTheRange) {
    const TickCase& c = GetParam();
    const std::vector<double> t = PlotTicks(c.lo, c.hi, c.count);
    ASSERT_EQ(t.size(), c.ticks.size()) << c.lo << " .. " << c.hi;
    for (std::size_t k = 0; k < t.size(); ++k) EXPECT_NEAR(t[k], c.ticks[k], 1e-12);
}

const TickCase kTicks[] = {
    {"units", 0.0, 3.0, 4, {0.0, 1.0, 2.0, 3.0}},
    {"fifths", 0.0, 1.0, 5, {0.0, 0.2, 0.4, 0.6, 0.8, 1.0}},
    {"hundredths across zero", -0.013, 0.027, 4, {-0.01, 0.0, 0.01, 0.02}},
    {"ends between the ticks", 0.95, 4.2, 3, {1.0, 2.0, 3.0, 4.0}},
    {"thousands by two", 1200.0, 6100.0, 2, {2000.0, 4000.0, 6000.0}},
    {"one value", 1.0, 1.0, 4, {}},
    {"values apart by rounding only", 1.4, std::nextafter(1.4, 2.0), 8, {}},
    {"an infinite end", 0.0, std::numeric_limits<double>::infinity(), 4, {}},
};
INSTANTIATE_TEST_SUITE_P(Table, Ticks, ::testing::ValuesIn(kTicks), NameFromWhat());

bool IsLine(const QImage& img, int x, int y) {
    return img.pixel(x, y) == kPlotLineColor;
}

// Line pixels within a pixel of (x, y).
bool LineNear(const QImage& img, double x, double y) {
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (IsLine(img, static_cast<int>(std::lround(x)) + dx,
                       static_cast<int>(std::lround(y)) + dy))
                return true;
    return false;
}

TEST(ProfilePicture, ThePolylinePassesThroughTheNodesAndStopsAtTheStep) {
    DisplayFixture fx;
    FillLinear(fx);
    QImage img = WhitePicture(800, 400);
    InstrumentScratch scratch;
    const NodeLine line = PickNodeLine(ChannelGridOf(fx.data->grid), LineAxis::Row, 0.1);
    const PlotFrame f =
        DrawProfilePicture(img, 800, 400, *fx.data, line, QP, "Давление P", scratch);
    // The horizontal axis is the whole channel, the values and the
    // free-stream reference (P = 1) within the vertical range.
    EXPECT_EQ(f.sFrom, 0.0);
    EXPECT_EQ(f.sTo, 3.0);
    EXPECT_LT(f.vFrom, 1.0);
    for (const ProfilePoint& p : scratch.profile.points)
        EXPECT_TRUE(LineNear(img, f.X(p.s), f.Y(p.values[QP]))) << "no line at s=" << p.s;
    // The step's part of the line, from its face to the outlet, is shaded.
    EXPECT_EQ(scratch.profile.stepFrom, 0.6);
    EXPECT_EQ(scratch.profile.stepTo, 3.0);
    EXPECT_EQ(img.pixel(static_cast<int>(f.X(1.5)) + 3, f.area.top() + 60), kPlotShadeColor);
    EXPECT_EQ(img.pixel(static_cast<int>(f.X(0.3)) + 3, f.area.top() + 60), kWhite);
    // Nothing right of the step's face (x = 0.6).
    for (int x = static_cast<int>(f.X(0.6)) + 3; x < f.area.right(); ++x)
        for (int y = f.area.top(); y <= f.area.bottom(); ++y)
            ASSERT_FALSE(IsLine(img, x, y)) << "line pixel beyond the step at " << x << "," << y;
    // The reference is dashed: along its row both its colour and gaps.
    int dash = 0, gap = 0;
    for (int x = f.area.left() + 1; x < f.area.right() - 200; ++x) {
        bool on = false;
        for (int dy = -1; dy <= 1; ++dy)
            on |= img.pixel(x, static_cast<int>(std::lround(f.Y(1.0))) + dy) == kPlotReferenceColor;
        (on ? dash : gap) += 1;
    }
    EXPECT_GT(dash, 100) << "no reference line at P = 1";
    EXPECT_GT(gap, 50) << "the reference line is not dashed";
    // Texts: the title above the area, tick values below and left of it.
    const auto hasInk = [&](QRect r) {
        for (int yy = r.top(); yy <= r.bottom(); ++yy)
            for (int xx = r.left(); xx <= r.right(); ++xx)
                if (qGray(img.pixel(xx, yy)) < 128) return true;
        return false;
    };
    EXPECT_TRUE(hasInk(QRect(300, 0, 200, f.area.top() - 2))) << "no title";
    EXPECT_TRUE(hasInk(QRect(f.area.left(), f.area.bottom() + 6, f.area.width(), 14)))
        << "no tick values under the axis";
    EXPECT_TRUE(hasInk(QRect(0, f.area.top(), f.area.left() - 6, f.area.height())))
        << "no tick values left of the axis";
}

TEST(ProfilePicture, TitlesNameTheQuantityAndTheLine) {
    Profile p;
    p.line.axis = LineAxis::Column;
    p.line.position = 2.00625;
    EXPECT_EQ(ProfilePlot(p, QR, "Плотность R", 1.4).title,
              QString::fromUtf8("Плотность R: профиль по y при x = 2.00625"));
    ProbeInfo probe;
    probe.x = 0.59, probe.y = 0.1;
    const LinePlot h = HistoryPlot(probe, QP, "Давление P", 1.0);
    EXPECT_EQ(h.title, QString::fromUtf8("Давление P в точке x = 0.59, y = 0.1"));
    EXPECT_EQ(h.axisLabel, "Time");
}

// A history of 100 000 steps whose value jumps between -1 and 1 at every
// step: drawn column by column, every column of the area still spans both.
TEST(HistoryPicture, ManySamplesKeepTheirExtentInEveryColumn) {
    ProbeHistory h;
    for (int k = 0; k < 100000; ++k) {
        ProbeSample s;
        s.Jt = k + 1;
        s.Time = 0.001 * k;
        s.values[QUy] = k % 2 ? 1.0 : -1.0;
        h.samples.push_back(s);
    }
    QImage img = WhitePicture(800, 400);
    InstrumentScratch scratch;
    const PlotFrame f = DrawHistoryPicture(img, 800, 400, h, QUy, "Uy", 0.0, scratch);
    const int top = static_cast<int>(std::lround(f.Y(1.0)));
    const int bottom = static_cast<int>(std::lround(f.Y(-1.0)));
    for (int x = f.area.left() + 1; x < f.area.right(); ++x) {
        ASSERT_TRUE(IsLine(img, x, top) || IsLine(img, x, top + 1)) << "column " << x;
        ASSERT_TRUE(IsLine(img, x, bottom) || IsLine(img, x, bottom - 1)) << "column " << x;
    }
}

TEST(LinePlot, BreaksAndSinglePointsAndEmptySeries) {
    PlotSeries s;
    s.Add(0.0, 0.0), s.Add(1.0, 1.0), s.Break(), s.Add(2.0, 0.0), s.Add(3.0, 1.0);
    s.Break(), s.Add(4.0, 0.5);
    LinePlot plot;
    QImage img = WhitePicture(600, 300);
    const PlotFrame f = DrawLinePlot(img, 600, 300, plot, s);
    EXPECT_EQ(f.sFrom, 0.0);
    EXPECT_EQ(f.sTo, 4.0);
    // Inside each piece, and the lone point; nothing across a break.
    EXPECT_TRUE(LineNear(img, f.X(0.5), f.Y(0.5)));
    EXPECT_TRUE(LineNear(img, f.X(2.5), f.Y(0.5)));
    EXPECT_TRUE(LineNear(img, f.X(4.0), f.Y(0.5)));
    EXPECT_FALSE(LineNear(img, f.X(1.5), f.Y(0.5)));
    EXPECT_FALSE(LineNear(img, f.X(3.5), f.Y(0.75)));

    PlotSeries none;
    QImage empty = WhitePicture(300, 200);
    const PlotFrame e = DrawLinePlot(empty, 300, 200, plot, none);
    EXPECT_EQ(e.vFrom, 0.0);
    EXPECT_EQ(e.vTo, 1.0);
    QImage tiny = WhitePicture(20, 10);
    DrawLinePlot(tiny, 20, 10, plot, s);  // no room for the area: no failure
}

// The history window's four plots, side by side in halves of its picture:
// at the window's default size and made small, each title lies inside its
// pane and clear of the value label at its left (lg, m, E).
TEST(RunHistoryPlots, TitlesStayInsideTheirPaneAndClearOfTheValueLabel) {
    std::vector<HistoryRow> rows;
    for (int k = 1; k <= 300; ++k)
        rows.push_back({k, 0.01 * k, 0.01, 1.0 / k, 10.0 / k, 4.0 + 0.001 * k, 30.0 + 0.01 * k});
    PlotSeries series;
    // Halves of the client at the default size (390 x 268) and of a small one.
    for (const QSize pane : {QSize(195, 134), QSize(150, 100)})
        for (int v = 0; v < kHistoryPlots; ++v) {
            const auto value = static_cast<HistoryValue>(v);
            RunHistorySeries(rows, value, series);
            const auto draw = [&](const LinePlot& plot) {
                QImage img = WhitePicture(pane.width(), pane.height());
                DrawLinePlot(img, pane.width(), pane.height(), plot, series);
                return img;
            };
            LinePlot untitled = RunHistoryPlot(value);
            untitled.title.clear();
            const QImage full = draw(RunHistoryPlot(value)), label = draw(untitled);
            // Above the plotting area: the columns of the label's ink, and
            // of the title's (where the two pictures differ).
            int labelRight = -1, titleLeft = pane.width(), titleRight = -1;
            for (int y = 0; y < 26; ++y)
                for (int x = 0; x < pane.width(); ++x) {
                    if (label.pixel(x, y) != 0xffffffffu) labelRight = std::max(labelRight, x);
                    if (full.pixel(x, y) != label.pixel(x, y))
                        titleLeft = std::min(titleLeft, x), titleRight = std::max(titleRight, x);
                }
            const std::string what = RunHistoryPlot(value).title.toStdString() + " at " +
                                     std::to_string(pane.width()) + " x " +
                                     std::to_string(pane.height());
            ASSERT_GE(labelRight, 0) << what << ": no value label";
            ASSERT_GE(titleRight, 0) << what << ": no title";
            EXPECT_GT(titleLeft, labelRight + 2) << what << ": the title runs into the label";
            EXPECT_LT(titleRight, pane.width() - 2) << what << ": the title is cut at the right";
        }
}

}  // namespace
}  // namespace aerostep::testing
