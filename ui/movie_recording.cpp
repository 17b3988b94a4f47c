/*
 * Composes movie frames from the pictures that windows last handed over and passes them to a
 * writer. A non-null m_writer is what marks a running recording: Start sets it, Finish and Abort
 * clear it, and Capture refuses without it. The methods here take m_mutex, so a frame in progress
 * is completed before the recording can end.
 */
#include "ui/movie_recording.h"

#include <QPainter>

#include "display/surface.h"

namespace aerostep {

// Must not be called during a recording, since the old writer would be dropped without Finish or
// Abort. The other fields change only once Open has succeeded. The display is kept by pointer and
// must outlive the recording.
std::string MovieRecording::Start(const std::string& path, QSize size, std::vector<Piece> pieces,
                                  Display& display, int fps) {
    std::lock_guard lock(m_mutex);
    m_writer = std::make_unique<io::MovieWriter>();
    io::MovieOptions o;
    o.path = path;
    o.width = size.width(), o.height = size.height();
    o.fps = fps;
    if (const std::string e = m_writer->Open(o); !e.empty()) {
        m_writer.reset();
        return e;
    }
    m_pieces = std::move(pieces);
    m_display = &display;
    m_frame = QImage(size, QImage::Format_RGB32);
    m_frames = 0;
    m_failed = false;
    m_path = path;
    return {};
}

bool MovieRecording::Capture() {
    std::lock_guard lock(m_mutex);
    if (!m_writer || m_failed) return false;
    m_frame.fill(kWindowBackground);
    QPainter p(&m_frame);
    for (const Piece& piece : m_pieces) {
        QImage picture;
        int W = 0, H = 0;
        double ratio = 1.0;
        {
            // Lock order is m_mutex, then the display lock; calling Capture with the display lock
            // held would reverse it and could deadlock.
            auto held = m_display->Hold();
            picture = piece.slot->front;  // shared, not copied
            W = piece.slot->W, H = piece.slot->H;
            ratio = piece.slot->ratio;
        }
        // A slot without a picture leaves window background in its place.
        if (picture.isNull()) continue;
        if (ratio == piece.ratio) {
            p.drawImage(piece.at, picture, QRect(0, 0, W, H));
        } else {
            // A 400 x 300 picture drawn at ratio 1 for a frame at 1.5 gives k = 1.5 and covers 600
            // x 450.
            const double k = piece.ratio / ratio;
            p.drawImage(QRectF(piece.at, QSizeF(W * k, H * k)), picture, QRectF(0, 0, W, H));
        }
    }
    p.end();
    if (!m_writer->AddFrame(m_frame.constBits(), static_cast<int>(m_frame.bytesPerLine()))) {
        // The writer is kept, so Recording() stays true until Finish or Abort; later captures
        // return at once.
        m_failed = true;
        return false;
    }
    ++m_frames;
    return true;
}

std::string MovieRecording::Finish() {
    std::lock_guard lock(m_mutex);
    if (!m_writer) return {};
    const std::string e = m_writer->Finish();
    // Dropped even after an error, so a second Finish returns "". The path and frame count stay
    // readable until the next Start.
    m_writer.reset();
    m_pieces.clear();
    return e;
}

void MovieRecording::Abort() {
    std::lock_guard lock(m_mutex);
    if (m_writer) m_writer->Abort();
    m_writer.reset();
    m_pieces.clear();
}

bool MovieRecording::Recording() const {
    std::lock_guard lock(m_mutex);
    return m_writer != nullptr;
}

int MovieRecording::Frames() const {
    std::lock_guard lock(m_mutex);
    return m_frames;
}

}  // namespace aerostep
