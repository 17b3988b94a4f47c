#pragma once

// The view settings of the surface and stereogram pictures.
#include <QPoint>
#include <atomic>

#include "solver/schlieren_field.h"

namespace aerostep {

// Presentation of a quantity.
enum ViewKind : int { Isolines = 2, Surface = 3, Stereogram = 4 };

// How a surface picture is placed in its W x H picture.
enum class SurfaceFit : int {
    None,        // the box's centre at centre + drag, whatever is cut
    KeepInside,  // the box moved (before the drag) only as far as it must to
                 // lie inside the picture, along a side where it can
    Shrink,      // also made smaller, to fit with a margin for its labels
};

// What one surface drawing reads: a plain copy, taken before the drawing, so
// the renderer never waits for the interface thread.
struct ViewSettings {
    int rotation = 200;       // degrees about the vertical axis, kept in 0..360
    int tilt = 35;            // degrees above the grid plane, kept in 0..360
    double zoom3D = 0.6;      // size factor of surface pictures, 0.1..5.0
    double zoomStereo = 0.7;  // size factor of stereogram pictures, 0.1..5.0
    bool colorOn = true;      // quads in band colours (true) or SurfaceColor
    int stereoShift = 80;     // stereogram separation in pixels
    // Per drawing, set by the window: the picture centre before dragging
    // (Surface: (r, r) with r = min(client w / 2, client h / 2); Stereogram:
    // the centre of the pane being drawn) and the window's drag offset.
    QPoint centre{0, 0};
    QPoint drag{0, 0};
    SurfaceFit fit = SurfaceFit::None;
    // Picture pixels per window pixel: the texts' size and their distances
    // from the edges grow with it.
    double pixelRatio = 1.0;
};

// The main frame's settings: written on the interface thread by the view
// commands and the colour toggle, loaded whole by each drawing on any thread.
struct SharedViewSettings {
    std::atomic<int> m_rotation{200};
    std::atomic<int> m_tilt{35};
    std::atomic<double> m_zoom3D{0.6};
    std::atomic<double> m_zoomStereo{0.7};
    std::atomic<bool> m_colorOn{true};
    std::atomic<int> m_stereoShift{80};
    // The contrast k of the schlieren pictures and exports (schlieren_field.h).
    std::atomic<double> m_schlierenK{kDefaultSchlierenK};

    // A copy with centre and drag left at zero.
    ViewSettings Load() const {
        ViewSettings v;
        v.rotation = m_rotation;
        v.tilt = m_tilt;
        v.zoom3D = m_zoom3D;
        v.zoomStereo = m_zoomStereo;
        v.colorOn = m_colorOn;
        v.stereoShift = m_stereoShift;
        return v;
    }
};

// Brings rotation + offset into 0..359 for angles in -360..719: subtract 360
// when at least 360, then add 360 when negative.
constexpr int NormaliseAngle(int angle) {
    if (angle >= 360) angle -= 360;
    if (angle < 0) angle += 360;
    return angle;
}

}  // namespace aerostep
