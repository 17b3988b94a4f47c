/*
 * Checks the stereogram arithmetic with tables of plain numbers, without drawing anything. One
 * table feeds client sizes and separations to the layout; the other turns a scroll code into a
 * step, then applies that step to the separation and both picture centres.
 */
#include "display/stereo.h"

#include <gtest/gtest.h>

namespace aerostep {
namespace {

// A 600 x 300 client with separation 80: qx = trunc(589 / 4) = 147, qy = 150,
// halfW = 300; the left picture 80 left of the middle line, the right one 80
// right of the right pane's left edge.
TEST(Stereo, Layout) {
    struct Case {
        int cx, cy, shift;
        int qx, qy, halfW;
        QPoint left, right;
    };
    // The empty client needs qx held at 0: (0 - 11) / 4 would truncate to -2, whereas (10 - 11) /
    // 4 already truncates to 0.
    const Case cases[] = {
        {600, 300, 80, 147, 150, 300, {220, 150}, {80, 150}},
        {601, 301, 20, 147, 150, 300, {280, 150}, {20, 150}},
        {10, 5, 80, 0, 2, 5, {-75, 2}, {80, 2}},  // narrower than the bar: qx = 0
        {0, 0, 80, 0, 0, 0, {-80, 0}, {80, 0}},
    };
    for (const Case& c : cases) {
        const StereoLayout l = LayoutStereo(c.cx, c.cy, c.shift);
        EXPECT_EQ(l.qx, c.qx) << c.cx << " x " << c.cy;
        EXPECT_EQ(l.qy, c.qy) << c.cx << " x " << c.cy;
        EXPECT_EQ(l.halfW, c.halfW) << c.cx << " x " << c.cy;
        EXPECT_EQ(l.leftCentre, c.left) << c.cx << " x " << c.cy;
        EXPECT_EQ(l.rightCentre, c.right) << c.cx << " x " << c.cy;
    }
    EXPECT_EQ(StereoLeftPaneWidth(600), 294);
    EXPECT_EQ(kLeftPaneAngle, 1);
    EXPECT_EQ(kRightPaneAngle, -1);
}

// The separation follows the requested position, the box stays within 20..200.
TEST(Stereo, ScrollSteps) {
    using C = StereoScrollCode;
    // StereoScroll sees the box but not the separation, so the separation moves by the requested
    // change. After an overshoot the two stay apart: 200/201, then line left, gives 199/200.
    struct Case {
        const char* what;
        C code;
        int box, shift, messagePos;
        int newBox, newShift;
    };
    const Case cases[] = {
        {"line right at the right end", C::LineRight, 200, 200, 0, 200, 201},
        {"then line left", C::LineLeft, 200, 201, 0, 199, 200},
        {"page right", C::PageRight, 80, 80, 0, 90, 90},
        {"page left", C::PageLeft, 80, 80, 0, 70, 70},
        {"line left at the left end", C::LineLeft, 20, 20, 0, 20, 19},
        {"thumb to 150", C::Position, 80, 80, 150, 150, 150},
        {"left edge carries no position", C::Position, 80, 80, 0, 20, 0},
        {"end of scrolling", C::EndScroll, 80, 80, 0, 80, 80},
    };
    for (const Case& c : cases) {
        const StereoScrollStep s = StereoScroll(c.code, c.box, c.messagePos);
        // Updated in place along with the centres, so each case starts from fresh values.
        int shift = c.shift;
        QPoint left(220, 150), right(80, 150);
        ApplyStereoScroll(s, shift, left, right);
        EXPECT_EQ(s.box, c.newBox) << c.what;
        EXPECT_EQ(shift, c.newShift) << c.what;
        // The centres move in opposite directions: thumb to 150 changes the separation by 70,
        // taking left from 220 to 150 and right from 80 to 150.
        EXPECT_EQ(left.x(), 220 - (c.newShift - c.shift)) << c.what;
        EXPECT_EQ(right.x(), 80 + (c.newShift - c.shift)) << c.what;
        EXPECT_EQ(s.act, c.code != C::EndScroll) << c.what;
    }
}

}  // namespace
}  // namespace aerostep
