#include "tools/batch/batch_movie.h"

#include <QPainter>

#include "tools/batch/batch_options.h"

namespace aerostep::batch {

MovieTiles MovieTilesOf(int n) {
    MovieTiles t;
    while (t.columns * t.columns < n) ++t.columns;
    t.rows = (n + t.columns - 1) / t.columns;
    return t;
}

MovieRecorder::MovieRecorder(const PictureOptions& options)
    : m_options(options),
      m_width(options.movieWidth > 0 ? options.movieWidth : options.width),
      m_height(options.movieHeight > 0 ? options.movieHeight : options.height),
      m_pictures(options) {}

std::string MovieRecorder::Open() {
    io::MovieOptions o;
    o.path = m_options.movie;
    o.width = m_width, o.height = m_height;
    o.fps = m_options.movieFps;
    const std::string e = m_writer.Open(o);
    if (!e.empty()) return "--movie " + QuoteArgument(m_options.movie) + ": " + e;
    m_frame = QImage(m_width, m_height, QImage::Format_RGB32);
    return {};
}

bool MovieRecorder::AddFrame(const FlowState& state) {
    if (m_frame.isNull()) return false;
    // The pause at the end of a run redraws the last output instant: once
    // in the movie.
    if (m_writer.FramesQueued() > 0 && state.Jt == m_lastJt) return true;
    m_lastJt = state.Jt;
    m_pictures.Update(state);
    const int n = static_cast<int>(m_options.views.size());
    const MovieTiles t = MovieTilesOf(n);
    m_frame.fill(Qt::white);
    {
        QPainter p(&m_frame);
        for (int k = 0; k < n; ++k) {
            const int c = k % t.columns, r = k / t.columns;
            const int x0 = m_width * c / t.columns, x1 = m_width * (c + 1) / t.columns;
            const int y0 = m_height * r / t.rows, y1 = m_height * (r + 1) / t.rows;
            if (x1 > x0 && y1 > y0)
                p.drawImage(x0, y0, m_pictures.Draw(m_options.views[k], x1 - x0, y1 - y0));
        }
    }
    return m_writer.AddFrame(m_frame.constBits(), static_cast<int>(m_frame.bytesPerLine()));
}

std::string MovieRecorder::Finish() {
    const std::string e = m_writer.Finish();
    return e.empty() ? e
                     : "--movie " + QuoteArgument(m_options.movie) + ": " + e +
                           "; the file of that name is left as it was";
}

}  // namespace aerostep::batch
