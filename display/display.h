#pragma once

// The display owner that the main frame (or aerostep-batch, or a test) keeps:
// the display data, the colour scale, the window table and the pictures of
// the open windows.
//
// Locking: the display lock, a plain mutex, guards the current display data
// (the pointer; the data it points to are never changed once published), the
// window table, the picture slots and what the windows keep for their
// drawings (client size, centres, drag offsets). It is held only to copy out
// what a drawing needs and to hand a finished picture over; nothing is drawn
// under it, and nothing waits while holding it.
#include <QImage>
#include <QSize>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "display/color_maps.h"
#include "display/color_scale.h"
#include "display/isoline_map.h"
#include "display/quantities.h"
#include "display/surface.h"
#include "display/view_settings.h"
#include "platform/buffer_pool.h"
#include "platform/worker_team.h"
#include "solver/flow_state.h"

namespace aerostep {

// The picture of one window (or stereogram pane), shared by the window and
// the drawings in flight, so that a drawing may end after its window is gone.
// Every field is guarded by the display lock.
struct PictureSlot {
    QImage front;                             // the picture shown; painting copies from it
    int W = 0, H = 0;                         // the area of `front` that its drawing covered
    double ratio = 1.0;                       // its picture pixels per window pixel
    std::uint64_t ticket = 0;                 // of the drawing shown: an older one is dropped
    std::array<QImage, 2> spare;              // images for the next drawings, reused
    std::shared_ptr<const DisplayData> data;  // what the picture shown was drawn from
    std::function<void()>
        repaint;  // asks the window to paint, without waiting; empty once it is gone
};

// A picture that is neither a map nor a surface (a profile, a probe's
// history), drawn by its own renderer from the display data of the update.
// Draw runs on any drawing thread without the display lock, and two drawings
// of one window may overlap (an update and a redraw on the interface
// thread): whatever it keeps between drawings it guards itself. It draws
// into the W x H area at the top-left corner of `picture` and returns the
// size it covered (0 x 0: nothing).
class PlotPicture {
  public:
    virtual ~PlotPicture() = default;
    // Draws a W x H picture into `picture` and returns the size drawn. A
    // picture that carries a device pixel ratio (see DrawsAtPixelRatio) is
    // drawn in its logical pixels: W x H of them cover W x H times the ratio.
    virtual QSize Draw(QImage& picture, int W, int H, const DisplayData& data) = 0;
    // Whether Draw draws sharp at the device pixel ratio of a high-density
    // screen set on the picture (through QPainter, or in device pixels).
    virtual bool DrawsAtPixelRatio() const { return false; }
};

// One drawing, as a window asks for it: every input copied out.
struct PictureRequest {
    std::shared_ptr<PictureSlot> slot;
    ViewKind kind = Isolines;
    int Jg = 0;
    int W = 0, H = 0;                          // the size to draw, in picture pixels
    double pixelRatio = 1.0;                   // picture pixels per client pixel (maps, surfaces)
    int angleOffset = 0;                       // surface: 0; stereogram pane: +1 left, -1 right
    ViewSettings view;                         // surfaces and stereograms
    std::shared_ptr<PlotPicture> plot;         // when set, draws the picture instead of `kind`
    ColorMapId colorMap = ColorMapId::Design;  // the colours of a map or surface
};

// An open window that UpdateAllPictures redraws.
class PictureTarget {
  public:
    virtual ~PictureTarget() = default;
    // With the display lock held, on any thread: appends this window's
    // drawings (a stereogram: the right pane, then the left one). It reads
    // only what the lock guards and touches no widget.
    virtual void RequestPictures(std::vector<PictureRequest>& out) = 0;
};

// The one window table: at most one picture per quantity and presentation,
// and the list of the other windows (profiles, probes), any number of them.
// Changed on one thread (the interface thread) with the display lock held;
// that thread may read it without the lock, any other thread reads it under
// the lock.
class PictureRegistry {
  public:
    // The entry of (kind, Jg); null when none is open or the arguments are out of range.
    PictureTarget* Get(ViewKind kind, int Jg) const;
    // Sets (null clears) the entry; out-of-range arguments do nothing.
    void Set(ViewKind kind, int Jg, PictureTarget* target);
    // Appends a window to the list of the others (once: a second call does nothing).
    void Add(PictureTarget* target);
    // Clears every entry that points to target, in the table and the list.
    void Remove(PictureTarget* target);
    // The number of entries set.
    int Count() const;
    // For Jg = 0..8: the isoline map, the surface, the stereogram, if open;
    // then the others in the order they were added.
    template <class F>
    void ForEach(F&& f) const {
        for (int Jg = 0; Jg < kQuantityCount; ++Jg)
            for (int t = 0; t < 3; ++t)
                if (PictureTarget* target = m_tables[t][Jg]) f(target);
        for (PictureTarget* target : m_others) f(target);
    }

  private:
    std::array<std::array<PictureTarget*, kQuantityCount>, 3> m_tables{};
    std::vector<PictureTarget*> m_others;
};

class Display {
  public:
    using Mutex = std::mutex;
    using Requests = std::vector<PictureRequest>;

    // Builds the colour scale; the display data start at zero.
    Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    Mutex& Lock() { return m_mutex; }
    std::unique_lock<Mutex> Hold() { return std::unique_lock<Mutex>(m_mutex); }

    // The display data of the last update, for the thread that updates them
    // (tests, tools); other threads draw from a Snapshot.
    const DisplayData& Data() const { return *m_current; }
    // The current display data, kept alive for as long as the caller holds
    // them (takes the lock).
    std::shared_ptr<const DisplayData> Snapshot() const;
    // Use with the display lock held (see PictureRegistry).
    PictureRegistry& Pictures() { return m_pictures; }
    // The number of open windows (takes the lock).
    int OpenWindows() const;

    // Rebuilds the colour scales, one per colour map (the constructor has
    // already built them); only while nothing draws.
    void BuildColorScale();
    // The colour scale of a map (the design's for a value outside the enumeration).
    const ColorScale& Scale(ColorMapId map) const;

    // Computes the fields, ranges and levels of `state` into a buffer that no
    // drawing reads and publishes them; then updateCaption (it may hand work
    // to another thread); then draws the pictures that every registered
    // window asks for on the members of `team` and hands them over; all are
    // done when it returns. A map, surface or stereogram pane is cut into up
    // to kPictureBands bands of rows (of at least kMinBandRows) drawn at once
    // on as many members, with the pixels of one drawing; a plot is drawn
    // whole on one member. The team takes as many members as there are
    // pieces, at most its capacity. One thread at a time calls it; the team
    // belongs to that thread.
    void UpdateAllPictures(const FlowState& state, const std::function<void()>& updateCaption = {},
                           WorkerTeam* team = nullptr);

    // Draws on the calling thread the pictures that `request` appends (it is
    // called with the display lock held) and hands them over.
    void RedrawNow(const std::function<void(Requests&)>& request);

    // The renderers on the current data, drawn on the calling thread into the
    // caller's picture (see isoline_map.h, surface.h).
    void DrawIsolineMap(QImage& picture, int W, int H, int Jg, ColorMapId map = ColorMapId::Design);
    SurfaceProjection DrawSurface(QImage& picture, int W, int H, int Jg, ViewKind kind,
                                  int angleOffset, const ViewSettings& view,
                                  ColorMapId map = ColorMapId::Design);

    // The most bands of one picture, and the fewest rows of a band.
    static constexpr int kPictureBands = 4;
    static constexpr int kMinBandRows = 64;

  private:
    struct Job {
        PictureRequest request;
        std::shared_ptr<const DisplayData> data;
        std::uint64_t ticket = 0;
        QImage image;  // drawn into, then handed over
        int W = 0, H = 0;
        // A picture drawn in bands (PrepareBands): its canvas, the bands'
        // first rows and, for a surface, the projection and its nodes.
        int bands = 0;
        raster::Canvas canvas;
        std::vector<int> cuts;
        SurfaceProjection projection;
        const NodePlane* nodes = nullptr;
    };
    // The image of a job grown to the request's size.
    static void SizeImage(Job& job);
    // A map or surface to be drawn in `bands` bands: sized, projected (a
    // surface, into nodes) and cut, on one thread; false when it is to be
    // drawn whole.
    bool PrepareBands(Job& job, int bands, NodePlane* nodes) const;
    // One band, on any member, at the same time as the job's other bands.
    void DrawBand(const Job& job, int band) const;
    // Once every band is drawn: the texts, and the area drawn.
    void FinishBands(Job& job) const;
    // With the lock held: the job of a request, with a spare image of its slot.
    Job MakeJob(PictureRequest&& request);
    // Without the lock.
    void Draw(Job& job, NodePlane& nodes) const;
    // Takes the lock: the picture becomes the slot's front unless a later
    // drawing is shown already; the window is asked to paint.
    void HandOver(Job& job);
    mutable Mutex m_mutex;
    // The display data buffers: the last holder of a published one (the
    // current pointer, a drawing, a window's slot, a snapshot) hands it back
    // for a later update to fill.
    BufferPool<DisplayData> m_buffers;
    std::shared_ptr<const DisplayData> m_current;     // guarded
    std::uint64_t m_tickets = 0;                      // guarded
    PictureRegistry m_pictures;                       // guarded
    std::array<ColorScale, kColorMapCount> m_scales;  // by ColorMapId

    // UpdateAllPictures' own: its jobs, their pieces (job, band; band -1:
    // the whole picture), the bands of each job still to draw, a node plane
    // per member and per banded job.
    struct Piece {
        int job;
        int band;
    };
    std::vector<Job> m_jobs;
    std::vector<Piece> m_pieces;
    std::vector<std::atomic<int>> m_bandsLeft;
    Requests m_requests;
    std::vector<std::unique_ptr<NodePlane>> m_memberNodes;
    std::vector<std::unique_ptr<NodePlane>> m_bandNodes;

    // Drawings on the calling thread (RedrawNow, DrawSurface): their
    // requests, jobs and node plane, guarded by m_directMutex, taken before the
    // display lock.
    std::mutex m_directMutex;
    Requests m_directRequests;
    std::vector<Job> m_directJobs;
    std::unique_ptr<NodePlane> m_directNodes;
};

}  // namespace aerostep
