/*
 * Keeps the current display data and turns the requests of open windows into finished pictures. An
 * update computes new data without the lock, publishes them by swapping a pointer, and collects
 * one job per request under the lock. The jobs are drawn unlocked, whole or in bands of rows, and
 * each image is then moved into its window's slot under the lock. RedrawNow sends its requests
 * through the same jobs on the calling thread. Since both can draw for one slot at once, a ticket
 * taken with each job decides which picture stays.
 */
#include "display/display.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "display/raster.h"
#include "platform/cpu_state.h"

namespace aerostep {

PictureTarget* PictureRegistry::Get(ViewKind kind, int Jg) const {
    // The difference is the table number, so the three kinds must stay consecutive, with Isolines
    // first.
    const int t = kind - Isolines;
    if (t < 0 || t > 2 || Jg < 0 || Jg >= kQuantityCount) return nullptr;
    return m_tables[t][Jg];
}

void PictureRegistry::Set(ViewKind kind, int Jg, PictureTarget* target) {
    const int t = kind - Isolines;
    if (t < 0 || t > 2 || Jg < 0 || Jg >= kQuantityCount) return;
    m_tables[t][Jg] = target;
}

void PictureRegistry::Add(PictureTarget* target) {
    if (target && std::find(m_others.begin(), m_others.end(), target) == m_others.end())
        m_others.push_back(target);
}

// The registry holds plain pointers, so a window must be removed before it is destroyed; otherwise
// the next update would call RequestPictures on a dead object. Erasing keeps the order of the
// remaining windows.
void PictureRegistry::Remove(PictureTarget* target) {
    for (auto& table : m_tables)
        for (auto& entry : table)
            if (entry == target) entry = nullptr;
    m_others.erase(std::remove(m_others.begin(), m_others.end(), target), m_others.end());
}

int PictureRegistry::Count() const {
    int n = 0;
    ForEach([&n](PictureTarget*) { ++n; });
    return n;
}

// Publishing a first buffer here means m_current is never null, so drawings need no test for it.
// Members are initialised in order of declaration, so m_buffers must stay declared before
// m_current.
Display::Display()
    : m_current(m_buffers.Publish(m_buffers.Take())), m_directNodes(std::make_unique<NodePlane>()) {
    BuildColorScale();
}

std::shared_ptr<const DisplayData> Display::Snapshot() const {
    std::lock_guard lock(m_mutex);
    return m_current;
}

int Display::OpenWindows() const {
    std::lock_guard lock(m_mutex);
    return m_pictures.Count();
}

void Display::BuildColorScale() {
    for (int k = 0; k < kColorMapCount; ++k)
        aerostep::BuildColorScale(m_scales[k], static_cast<ColorMapId>(k));
}

const ColorScale& Display::Scale(ColorMapId map) const {
    // The value passes through ColorMapOf before it is used as an index, so that one outside the
    // enumeration does not reach past the array.
    return m_scales[static_cast<int>(ColorMapOf(static_cast<int>(map)))];
}

// Call with the display lock held. Data and ticket are taken under the same hold, so a job with a
// higher ticket never carries older data than one with a lower ticket.
Display::Job Display::MakeJob(PictureRequest&& request) {
    Job job;
    job.data = m_current;
    job.ticket = ++m_tickets;
    // A spare that a painting still shares would be copied on the first write.
    for (QImage& s : request.slot->spare) {
        if (!s.isNull() && s.isDetached()) {
            job.image = std::move(s);
            // Leaves the place null, which is how HandOver recognises room for a returned image.
            s = QImage();
            break;
        }
    }
    // Moved last, because the loop above still reads request.slot.
    job.request = std::move(request);
    return job;
}

void Display::SizeImage(Job& job) {
    const int W = std::max(job.request.W, 0), H = std::max(job.request.H, 0);
    // Each side grows on its own: an 800 x 600 image asked for 900 x 500 becomes 900 x 600. The
    // new image does not take over the old pixels, so this must come before any drawing.
    if (W > 0 && H > 0 && (job.image.width() < W || job.image.height() < H)) {
        // Grows only: the slot keeps its images from one drawing to the next.
        job.image = QImage(std::max(W, job.image.width()), std::max(H, job.image.height()),
                           QImage::Format_RGB32);
    }
}

void Display::Draw(Job& job, NodePlane& nodes) const {
    const PictureRequest& r = job.request;
    const int W = std::max(r.W, 0), H = std::max(r.H, 0);
    // An early return below then hands over an empty area instead of a stale size.
    job.W = job.H = 0;
    SizeImage(job);
    if (r.plot) {
        if (job.image.isNull() || W == 0 || H == 0) return;
        const double k = r.pixelRatio;
        if (k != 1.0 && k > 0 && r.plot->DrawsAtPixelRatio()) {
            // W x H device pixels, drawn through a painter in logical ones.
            job.image.setDevicePixelRatio(k);
            const QSize drawn = r.plot->Draw(job.image, std::max(1, raster::ClampTrunc(W / k)),
                                             std::max(1, raster::ClampTrunc(H / k)), *job.data);
            // The image later returns to the slot's spares and may serve a drawing that works in
            // plain pixels, so the ratio must not stay on it.
            job.image.setDevicePixelRatio(1.0);
            // Rounding up counts a partly covered last pixel. With W = 1001 and k = 1.5 the plot
            // gets 667 logical pixels; 667 * 1.5 = 1000.5 becomes 1001, and the clamp keeps the
            // result within W.
            job.W = std::clamp(raster::ClampTrunc(std::ceil(drawn.width() * k)), 0, W);
            job.H = std::clamp(raster::ClampTrunc(std::ceil(drawn.height() * k)), 0, H);
            return;
        }
        const QSize drawn = r.plot->Draw(job.image, W, H, *job.data);
        job.W = std::clamp(drawn.width(), 0, W), job.H = std::clamp(drawn.height(), 0, H);
    } else if (r.kind == Isolines) {
        if (job.image.isNull() || W == 0 || H == 0) return;
        // One band of all the rows.
        job.canvas = raster::Canvas(job.image, W, H);
        job.cuts = {0, H};
        DrawBand(job, 0);
        FinishBands(job);
    } else {
        // Also with nothing to draw: DrawSurface signals SurfaceDoneEvent.
        ViewSettings view = r.view;
        // The ratio belongs to the request, not to the view, so it is set on a copy and the
        // request stays unchanged.
        view.pixelRatio = r.pixelRatio;
        const SurfaceProjection p =
            aerostep::DrawSurface(job.image, W, H, r.Jg, r.kind, r.angleOffset, view, *job.data,
                                  Scale(r.colorMap), nodes);
        job.W = p.W, job.H = p.H;
    }
}

// On false the caller queues the picture as a single piece and Draw starts it afresh, including
// the signal that a surface with nothing to draw still owes. `nodes` may be null only for
// isolines.
bool Display::PrepareBands(Job& job, int bands, NodePlane* nodes) const {
    const PictureRequest& r = job.request;
    SizeImage(job);
    if (job.image.isNull() || r.W <= 0 || r.H <= 0) return false;
    if (r.kind == Isolines) {
        // The canvas is made only after SizeImage, which may replace the image.
        job.canvas = raster::Canvas(job.image, r.W, r.H);
        job.cuts = IsolineBandCuts(r.W, r.H, *job.data, bands);
    } else {
        ViewSettings view = r.view;
        view.pixelRatio = r.pixelRatio;
        job.projection = PrepareSurface(job.image, r.W, r.H, r.Jg, r.kind, r.angleOffset, view,
                                        *job.data, *nodes);
        if (job.projection.W <= 0) return false;
        job.canvas = raster::Canvas(job.image, job.projection.W, job.projection.H);
        // The cuts are computed from the projected nodes, so PrepareSurface has to fill them
        // first.
        job.cuts = SurfaceBandCuts(job.projection, *nodes, *job.data, bands);
        job.nodes = nodes;
    }
    job.bands = bands;
    return true;
}

// Runs on several threads for one job: the job is only read, and each call writes only the rows
// from cuts[band] up to cuts[band + 1]. Coordinates remain those of the whole picture.
void Display::DrawBand(const Job& job, int band) const {
    const PictureRequest& r = job.request;
    raster::Canvas rows = job.canvas.Rows(job.cuts[band], job.cuts[band + 1]);
    if (r.kind == Isolines) {
        rows.FillRect(0, 0, r.W, r.H, kWindowBackground);
        DrawIsolineRows(rows, r.W, r.H, r.Jg, *job.data, Scale(r.colorMap), r.pixelRatio);
    } else {
        DrawSurfaceRows(rows, job.projection, r.Jg, r.view.colorOn, *job.data, Scale(r.colorMap),
                        *job.nodes);
    }
}

// Must wait for the last band, since the texts may cross band borders and a band drawn later would
// paint over them.
void Display::FinishBands(Job& job) const {
    const PictureRequest& r = job.request;
    if (r.kind == Isolines) {
        FinishIsolineMap(job.image, r.W, r.H, r.Jg, *job.data, r.pixelRatio);
        job.W = r.W, job.H = r.H;
    } else {
        FinishSurface(job.image, job.projection);
        job.W = job.projection.W, job.H = job.projection.H;
    }
}

void Display::HandOver(Job& job) {
    QImage dropped;  // freed outside the lock
    {
        std::lock_guard lock(m_mutex);
        PictureSlot& s = *job.request.slot;
        QImage back;
        // Suppose an update holds ticket 7 and a redraw ticket 8. If 8 finishes first, 7 fails
        // this test and its image goes back to the spares, so the window does not fall back to the
        // older picture.
        if (job.ticket > s.ticket) {
            s.ticket = job.ticket;
            s.W = job.W, s.H = job.H;
            s.ratio = job.request.pixelRatio;
            s.data = job.data;
            // A request of zero size can arrive without an image. The old front then stays in the
            // slot, but its W and H are already 0.
            if (!job.image.isNull()) {
                back = std::move(s.front);
                s.front = std::move(job.image);
            }
            // Called under the display lock, so the function must neither wait nor take that lock
            // itself.
            if (s.repaint) s.repaint();
        } else {
            back = std::move(job.image);  // a later drawing is shown already
        }
        if (!back.isNull()) {
            auto free = std::find_if(s.spare.begin(), s.spare.end(),
                                     [](const QImage& i) { return i.isNull(); });
            if (free != s.spare.end())
                *free = std::move(back);
            else
                dropped = std::move(back);
        }
    }
    job.image = QImage();
}

void Display::UpdateAllPictures(const FlowState& state, const std::function<void()>& updateCaption,
                                WorkerTeam* team) {
    // A buffer that no one reads any more, computed without the lock.
    std::unique_ptr<DisplayData> next = m_buffers.Take();
    // No other thread can see this buffer until it is published, so it can be filled without the
    // lock.
    CalcDisplayData(state, *next, team);
    std::shared_ptr<const DisplayData> previous = m_buffers.Publish(std::move(next));
    {
        std::lock_guard lock(m_mutex);
        // After the swap `previous` holds the old data, so releasing them, which may return a
        // buffer to the pool, happens outside the lock.
        m_current.swap(previous);
    }
    previous.reset();  // handed back here, if no one else holds it
    // Runs after the new data are current and with the lock free, so the callback may call
    // Snapshot.
    if (updateCaption) updateCaption();

    m_jobs.clear();
    {
        std::lock_guard lock(m_mutex);
        // All windows are asked under one hold of the lock, so every picture of this update is
        // drawn from the same data.
        m_pictures.ForEach([this](PictureTarget* target) {
            m_requests.clear();
            target->RequestPictures(m_requests);
            for (PictureRequest& r : m_requests) m_jobs.push_back(MakeJob(std::move(r)));
        });
    }
    m_requests.clear();

    // The pieces, in table order. A map or surface taller than two bands'
    // fewest rows is cut into bands of rows, prepared here on one thread;
    // the others are drawn whole.
    const int capacity = team ? team->Capacity() : 1;
    m_pieces.clear();
    // Atomics can be neither copied nor moved, so the vector cannot be resized; a larger one
    // replaces it. Old counts need not survive, as each banded job sets its own below.
    if (m_bandsLeft.size() < m_jobs.size())
        m_bandsLeft = std::vector<std::atomic<int>>(m_jobs.size());
    std::size_t banded = 0;
    for (int j = 0; j < static_cast<int>(m_jobs.size()); ++j) {
        Job& job = m_jobs[j];
        // A height of 100 gives 100 / 64 = 1, drawn whole; 200 gives 3 bands, and 600 gives 9,
        // limited to 4. With a capacity of one, cutting would gain nothing.
        const int bands = job.request.plot || capacity == 1
                              ? 1
                              : std::clamp(job.request.H / kMinBandRows, 1, kPictureBands);
        NodePlane* nodes = nullptr;  // a surface's own, shared by its bands
        if (bands > 1 && job.request.kind != Isolines) {
            // The planes are held by pointer, so those already given to earlier jobs stay where
            // they are when the vector grows.
            if (m_bandNodes.size() <= banded) m_bandNodes.push_back(std::make_unique<NodePlane>());
            nodes = m_bandNodes[banded++].get();
        }
        if (bands == 1 || !PrepareBands(job, bands, nodes)) {
            m_pieces.push_back({j, -1});
            continue;
        }
        // The count must be complete before any member starts, or an early band could take itself
        // for the last.
        m_bandsLeft[j].store(job.bands, std::memory_order_relaxed);
        for (int k = 0; k < job.bands; ++k) m_pieces.push_back({j, k});
    }

    // The pieces go to the members in order as they come free. The member
    // that draws the last band of a picture writes its texts and hands it
    // over.
    const int pieces = static_cast<int>(m_pieces.size());
    // A capacity of 8 with 3 pieces uses 3 members. With no pieces it is still 1, and the loop
    // below ends at once.
    const int members = std::max(1, std::min(capacity, pieces));
    if (team) team->Use(members);
    // Grown before the drawing starts, because the members index this vector at the same time.
    while (static_cast<int>(m_memberNodes.size()) < members)
        m_memberNodes.push_back(std::make_unique<NodePlane>());
    std::atomic<int> nextPiece{0};
    const auto draw = [&](int member, int) {
        // fetch_add gives each index to one member only, so no piece is drawn twice; a member
        // stops at the first index past the end.
        for (int k; (k = nextPiece.fetch_add(1, std::memory_order_relaxed)) < pieces;) {
            const Piece piece = m_pieces[k];
            Job& job = m_jobs[piece.job];
            if (piece.band < 0) {
                Draw(job, *m_memberNodes[member]);
                HandOver(job);
                continue;
            }
            DrawBand(job, piece.band);
            // fetch_sub returns the value before the subtraction, so 1 marks the last band. The
            // acquire-release order lets that member see the pixels the others wrote before it
            // adds the texts.
            if (m_bandsLeft[piece.job].fetch_sub(1, std::memory_order_acq_rel) == 1) {
                FinishBands(job);
                HandOver(job);
            }
        }
        // The drawing leaves the upper vector state dirty, which slows every
        // later call of the maths library on this thread.
        ClearUpperVectorState();
    };
    if (team && members > 1)
        team->Run([&](int member, int size) { draw(member, size); });
    else
        draw(0, 1);
    m_jobs.clear();  // lets go of the slots and data of closed windows
}

void Display::RedrawNow(const std::function<void(Requests&)>& request) {
    // Held throughout, since the request list, the jobs and the node plane are shared with other
    // direct drawings. It is always taken before the display lock; the reverse order could
    // deadlock.
    std::lock_guard direct(m_directMutex);
    m_directRequests.clear();
    m_directJobs.clear();
    {
        std::lock_guard lock(m_mutex);
        // The callback runs under a non-recursive mutex, so it must not call Snapshot, OpenWindows
        // or anything else that takes the display lock.
        request(m_directRequests);
        for (PictureRequest& r : m_directRequests) m_directJobs.push_back(MakeJob(std::move(r)));
    }
    m_directRequests.clear();
    for (Job& job : m_directJobs) {
        Draw(job, *m_directNodes);
        HandOver(job);
    }
    // Lets go of the slots and display data now; otherwise they would stay alive until the next
    // redraw.
    m_directJobs.clear();
}

void Display::DrawIsolineMap(QImage& picture, int W, int H, int Jg, ColorMapId map) {
    // The snapshot keeps the data alive while an update publishes newer ones. No direct lock is
    // needed, as a map uses no node plane.
    const std::shared_ptr<const DisplayData> data = Snapshot();
    aerostep::DrawIsolineMap(picture, W, H, Jg, *data, Scale(map));
}

SurfaceProjection Display::DrawSurface(QImage& picture, int W, int H, int Jg, ViewKind kind,
                                       int angleOffset, const ViewSettings& view, ColorMapId map) {
    const std::shared_ptr<const DisplayData> data = Snapshot();
    std::lock_guard direct(m_directMutex);
    if (Jg < 0 || Jg >= kQuantityCount) {
        // The renderer, which otherwise signals the event, is not reached on this path, so it is
        // set here.
        SurfaceDoneEvent().Set();
        return {};
    }
    return aerostep::DrawSurface(picture, W, H, Jg, kind, angleOffset, view, *data, Scale(map),
                                 *m_directNodes);
}

}  // namespace aerostep
