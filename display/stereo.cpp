/*
 * Splits a stereo window into two panes and tracks how far apart their pictures sit. Layout
 * derives both centres from the current separation, while a scroll request is first turned into a
 * step and then applied to separation and centres together.
 */
#include "display/stereo.h"

namespace aerostep {

int StereoLeftPaneWidth(int cx) {
    return static_cast<int>((cx - kStereoBar) * 0.5);
}

StereoLayout LayoutStereo(int cx, int cy, int stereoShift) {
    StereoLayout l;
    // The cast drops the fraction, so cx = 100 gives 22; a client narrower than the bar could go
    // negative, hence the clamp below.
    l.qx = static_cast<int>((cx - kStereoBar) * 0.25);
    if (l.qx < 0) l.qx = 0;
    l.qy = static_cast<int>(cy * 0.5);
    l.halfW = static_cast<int>(cx * 0.5);
    l.leftCentre = QPoint(l.halfW - stereoShift, l.qy);
    l.rightCentre = QPoint(stereoShift, l.qy);
    return l;
}

StereoScrollStep StereoScroll(StereoScrollCode code, int box, int messagePos) {
    StereoScrollStep s;
    switch (code) {
        case StereoScrollCode::LineLeft:
            s.requested = box - 1;
            break;
        case StereoScrollCode::LineRight:
            s.requested = box + 1;
            break;
        case StereoScrollCode::PageLeft:
            s.requested = box - 10;
            break;
        case StereoScrollCode::PageRight:
            s.requested = box + 10;
            break;
        case StereoScrollCode::EndScroll:
            s.box = box;
            return s;
        case StereoScrollCode::Position:
            s.requested = messagePos;
            break;
    }
    s.act = true;
    s.box = s.requested < kStereoShiftMin   ? kStereoShiftMin
            : s.requested > kStereoShiftMax ? kStereoShiftMax
                                            : s.requested;
    // Measured from the unclamped request: box 195 with PageRight gives requested 205, box 200 and
    // delta 10, not 5.
    s.delta = s.requested - box;
    return s;
}

void ApplyStereoScroll(const StereoScrollStep& step, int& stereoShift, QPoint& leftCentre,
                       QPoint& rightCentre) {
    if (!step.act) return;
    // Moving the centres by the same delta keeps them equal to what LayoutStereo computes from the
    // new separation.
    stereoShift += step.delta;
    leftCentre.rx() -= step.delta;
    rightCentre.rx() += step.delta;
}

}  // namespace aerostep
