#pragma once

// "Записать видео…": the pictures of one window, or of all open windows as
// they stand in the frame's area, recorded at every picture update until
// stopped. The frame is put together on the thread that updated the
// pictures (from the pictures handed over, under the display lock only for
// the copy of a shared image) and encoded on the movie writer's own thread.
#include <QImage>
#include <QPoint>
#include <QSize>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "display/display.h"
#include "io/movie_writer.h"

namespace aerostep {

class MovieRecording {
  public:
    // A picture of the frame: its slot and where its top-left corner goes.
    struct Piece {
        std::shared_ptr<PictureSlot> slot;
        QPoint at;
        // Device pixels of the frame per window pixel: a picture drawn at
        // another ratio is scaled to it.
        double ratio = 1.0;
    };

    // Starts a movie of `size` (device pixels) into `path`; an error text
    // (the reason), or "".
    std::string Start(const std::string& path, QSize size, std::vector<Piece> pieces,
                      Display& display, int fps = 10);
    // One frame of the pictures as they are now; any thread, after an
    // update. False once the recording has failed.
    bool Capture();
    // Ends the movie and renames it into place; an error text, or "".
    std::string Finish();
    // Drops it: the file of that name is left as it was.
    void Abort();

    bool Recording() const;
    int Frames() const;
    const std::string& Path() const { return m_path; }

  private:
    mutable std::mutex m_mutex;  // guards everything below against Capture
    std::unique_ptr<io::MovieWriter> m_writer;
    std::vector<Piece> m_pieces;
    Display* m_display = nullptr;
    QImage m_frame;
    int m_frames = 0;
    bool m_failed = false;
    std::string m_path;
};

}  // namespace aerostep
