/*
 * Records a movie of the run. AddFrame, on the solver thread, computes display data into a buffer
 * from a small pool and queues it; DrawLoop paints the views as tiles of one frame on a second
 * thread and gives the pixels to the movie writer. Open must come first, then Finish or Abort ends
 * the thread. A failure sets m_failed, which both sides read.
 */
#include "tools/batch/batch_movie.h"

#include <QPainter>

#include "display/color_maps.h"
#include "display/surface.h"
#include "tools/batch/batch_options.h"

namespace aerostep::batch {

namespace {

// Display data on their way to the drawing thread, at most this many.
constexpr int kBuffers = 3;

}  // namespace

// For 5 views: 3 columns, since 2*2 < 5, and (5 + 2) / 3 = 2 rows, with the last tile left white.
MovieTiles MovieTilesOf(int n) {
    MovieTiles t;
    while (t.columns * t.columns < n) ++t.columns;
    t.rows = (n + t.columns - 1) / t.columns;
    return t;
}

MovieRecorder::MovieRecorder(const PictureOptions& options)
    : m_options(options),
      m_width(options.movieWidth > 0 ? options.movieWidth : options.width),
      m_height(options.movieHeight > 0 ? options.movieHeight : options.height) {
    BuildColorScale(m_scale, options.colorMap);
}

MovieRecorder::~MovieRecorder() {
    Abort();
}

std::string MovieRecorder::Open() {
    io::MovieOptions o;
    o.path = m_options.movie;
    o.width = m_width, o.height = m_height;
    o.fps = m_options.movieFps;
    const std::string e = m_writer.Open(o);
    if (!e.empty()) return "--movie " + QuoteArgument(m_options.movie) + ": " + e;
    for (int k = 0; k < kBuffers; ++k) m_free.push_back(std::make_unique<DisplayData>());
    m_drawer = std::thread([this] { DrawLoop(); });
    return {};
}

bool MovieRecorder::AddFrame(const FlowState& state) {
    // The pause at the end of a run redraws the last output instant: once
    // in the movie.
    if (m_frames > 0 && state.Jt == m_lastJt) return true;
    std::unique_ptr<DisplayData> data;
    {
        std::unique_lock lock(m_mutex);
        // Also wakes on a failure, and does not wait at all without a drawing thread (Open not
        // called or failed, or already stopped), when no buffer would ever come back.
        m_changed.wait(lock, [&] { return !m_free.empty() || m_failed || !m_drawer.joinable(); });
        if (m_failed || !m_drawer.joinable()) return false;
        data = std::move(m_free.back());
        m_free.pop_back();
    }
    // Computed without the lock, as the buffer is in neither list now.
    CalcDisplayData(state, *data);
    m_lastJt = state.Jt;
    ++m_frames;
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(data));
    m_changed.notify_all();
    return true;
}

void MovieRecorder::DrawLoop() {
    QImage frame(m_width, m_height, QImage::Format_RGB32);
    auto nodes = std::make_unique<NodePlane>();
    const int n = static_cast<int>(m_options.views.size());
    const MovieTiles t = MovieTilesOf(n);
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty()) return;
        std::unique_ptr<DisplayData> data = std::move(m_queue.front());
        m_queue.pop_front();
        // After a failure or Abort, buffers are still taken and returned, just not drawn, so
        // AddFrame cannot get stuck.
        const bool skip = m_failed;
        lock.unlock();
        bool ok = true;
        if (!skip) {
            frame.fill(Qt::white);
            QPainter p(&frame);
            for (int k = 0; k < n; ++k) {
                const int c = k % t.columns, r = k / t.columns;
                // Multiplying before dividing makes neighbours share an edge and spreads the
                // remainder: width 100 in 3 columns gives 0-33, 33-66 and 66-100.
                const int x0 = m_width * c / t.columns, x1 = m_width * (c + 1) / t.columns;
                const int y0 = m_height * r / t.rows, y1 = m_height * (r + 1) / t.rows;
                if (x1 > x0 && y1 > y0)
                    p.drawImage(x0, y0,
                                DrawPictureView(m_options.views[k], x1 - x0, y1 - y0,
                                                m_options.labels, *data, m_scale, *nodes,
                                                m_options.schlierenK));
            }
            // The painter must be done with the image before its pixels are read.
            p.end();
            ok = m_writer.AddFrame(frame.constBits(), static_cast<int>(frame.bytesPerLine()));
        }
        lock.lock();
        if (!ok) m_failed = true;
        m_free.push_back(std::move(data));
        m_changed.notify_all();
    }
}

void MovieRecorder::Stop() {
    if (!m_drawer.joinable()) return;
    {
        std::lock_guard lock(m_mutex);
        // Does not drop the queue: DrawLoop returns only once that is empty.
        m_stopping = true;
        m_changed.notify_all();
    }
    m_drawer.join();
}

std::string MovieRecorder::Finish() {
    // The drawing thread must have ended first, as it still adds frames to m_writer.
    Stop();
    const std::string e = m_writer.Finish();
    return e.empty() ? e
                     : "--movie " + QuoteArgument(m_options.movie) + ": " + e +
                           "; the file of that name is left as it was";
}

void MovieRecorder::Abort() {
    {
        std::lock_guard lock(m_mutex);
        // Set before Stop, so that the join does not wait for queued frames to be drawn.
        m_failed = true;  // what is queued is not drawn
    }
    Stop();
    m_writer.Abort();
}

}  // namespace aerostep::batch
