#pragma once

// Arithmetic of the stereo pair: pane sizes and centres, and the separation
// scroll bar. The window machinery is the caller's.
#include <QPoint>

namespace aerostep {

inline constexpr int kStereoBar = 11;       // width taken by the splitter bar
inline constexpr int kStereoShiftMin = 20;  // scroll range of the separation
inline constexpr int kStereoShiftMax = 200;
inline constexpr int kLeftPaneAngle = +1;   // angleOffset of the left pane
inline constexpr int kRightPaneAngle = -1;  // and of the right pane

// Initial width of the left pane for a window created cx pixels wide:
// trunc((cx - 11) * 0.5); the right pane takes what remains.
int StereoLeftPaneWidth(int cx);

// Layout on a size change to a cx x cy client (not on minimising).
struct StereoLayout {
    int qx = 0, qy = 0;  // mouse-region centre of both panes; qx never negative
    int halfW = 0;       // ideal width of each splitter column (minimum 0)
    QPoint leftCentre;   // picture centre of the left pane, in its own coordinates
    QPoint rightCentre;  // and of the right pane
};
StereoLayout LayoutStereo(int cx, int cy, int stereoShift);

// The window's horizontal scroll request.
enum class StereoScrollCode { LineLeft, LineRight, PageLeft, PageRight, EndScroll, Position };

// One scroll request: the requested position p, the box position after it
// (p kept within 20..200) and d = p - the box's previous position. The
// separation follows p, so stepping beyond an end keeps changing it.
struct StereoScrollStep {
    bool act = false;  // false for EndScroll: nothing happens
    int requested = 0;
    int box = 0;
    int delta = 0;
};
// box: the scroll box's current position; messagePos: the position carried
// by the message (used for Position; zero for the left- and right-edge commands).
StereoScrollStep StereoScroll(StereoScrollCode code, int box, int messagePos);

// m_stereoShift += d, left centre x -= d, right centre x += d.
void ApplyStereoScroll(const StereoScrollStep& step, int& stereoShift, QPoint& leftCentre,
                       QPoint& rightCentre);

}  // namespace aerostep
