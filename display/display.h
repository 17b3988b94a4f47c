#pragma once

// The display owner that the main frame (or aerostep-batch, or a test) keeps:
// the display data, the colour scale, the projected nodes, the tables of open
// pictures and the one display lock that guards them all.
//
// Locking: the lock is recursive. UpdateAllPictures holds it while it
// rewrites the display data and while it redraws the registered pictures;
// every renderer call below takes it too. A window holds it while it reads
// its picture (paint) and while it registers or unregisters itself, so a
// window is never destroyed while the solver thread draws into its picture.
// Never wait for the solver thread (or SurfaceDoneEvent) while holding it.
#include <QImage>
#include <array>
#include <functional>
#include <memory>
#include <mutex>

#include "display/color_scale.h"
#include "display/isoline_map.h"
#include "display/quantities.h"
#include "display/surface.h"
#include "display/view_settings.h"
#include "solver/flow_state.h"

namespace aerostep {

// A picture that UpdateAllPictures redraws: a quantity window or a stereogram
// window. Redraw() renders the picture again from the display data and asks
// for its repaint without waiting for the interface thread. It is called with
// the display lock held, on the solver thread or the interface thread.
class PictureTarget {
  public:
    virtual ~PictureTarget() = default;
    virtual void Redraw() = 0;
};

// The window tables p2D, p3D and pStereo: at most one picture per quantity
// and presentation. Use them with the display lock held.
class PictureRegistry {
  public:
    // The entry of (kind, Jg); null when none is open or the arguments are out of range.
    PictureTarget* Get(ViewKind kind, int Jg) const;
    // Sets (null clears) the entry; out-of-range arguments do nothing.
    void Set(ViewKind kind, int Jg, PictureTarget* target);
    // Clears every entry that points to target.
    void Remove(PictureTarget* target);
    // For Jg = 0..8: the isoline map, the surface, the stereogram, if open.
    void RedrawAll() const;

  private:
    std::array<std::array<PictureTarget*, kQuantityCount>, 3> m_tables{};
};

class Display {
  public:
    using Mutex = std::recursive_mutex;

    // Builds the colour scale; the display data start at zero.
    Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    Mutex& Lock() { return m_mutex; }
    std::unique_lock<Mutex> Hold() { return std::unique_lock<Mutex>(m_mutex); }

    // Read (and, for tests and tools, written) with the lock held.
    DisplayData& Data() { return *m_data; }
    const DisplayData& Data() const { return *m_data; }
    PictureRegistry& Pictures() { return m_pictures; }

    // Rebuilds the colour scale (the constructor has already built it).
    void BuildColorScale();
    // Under the lock: the display fields of `state` / the ranges and levels.
    void CalcDisplayFields(const FlowState& state);
    void CalcRangesAndLevels();

    // Fields and ranges under the lock, then updateCaption (outside the lock,
    // so it may hand work to the interface thread), then every registered
    // picture redrawn under the lock.
    void UpdateAllPictures(const FlowState& state, const std::function<void()>& updateCaption = {});

    // The renderers on the owner's data, under the lock (see isoline_map.h, surface.h).
    void DrawIsolineMap(QImage& picture, int W, int H, int Jg);
    SurfaceProjection DrawSurface(QImage& picture, int W, int H, int Jg, ViewKind kind,
                                  int angleOffset, const ViewSettings& view);

  private:
    Mutex m_mutex;
    std::unique_ptr<DisplayData> m_data;
    std::unique_ptr<NodePoints> m_nodes;
    ColorScale m_scale;
    PictureRegistry m_pictures;
};

}  // namespace aerostep
