#pragma once

// A movie of the pictures of a run: frames handed over as 32-bit RGB
// buffers, converted and encoded with FFmpeg's libraries on a thread of the
// writer's own, written under a temporary name and renamed over the target
// only when complete (see AtomicFile): an interrupted recording leaves any
// earlier file of that name as it was.
#include <cstdint>
#include <memory>
#include <string>

#include "io/movie_format.h"

namespace aerostep::io {

struct MovieOptions {
    std::string path;  // .mp4 or .mkv (H.264), .webm (VP8) or .gif, by its extension
    int width = 800, height = 400;
    int fps = 10;  // frames per second, 1 ... 120
};

class MovieWriter {
  public:
    MovieWriter();
    ~MovieWriter();  // a recording not finished is dropped: its temporary file goes
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    // Creates the temporary file and the encoder. H.264 and VP8 take even
    // sizes: an odd side is cut by a row or column. Returns an error text
    // (the reason, without the path), or "".
    std::string Open(const MovieOptions& options);
    // Queues one frame of the size given to Open: `rows` of width x 4 bytes
    // (QImage::Format_RGB32, 0xffRRGGBB words), `stride` bytes apart. Waits
    // only while the queue is full. False once the encoder has failed.
    bool AddFrame(const std::uint8_t* rows, int stride);
    // Encodes what is queued, ends the file and renames it into place.
    // Returns an error text, or ""; on failure the target is unchanged.
    std::string Finish();
    // Drops the recording: the temporary file goes, the target is unchanged.
    void Abort();

    int FramesQueued() const;
    // The frame size written (even for H.264 and VP8).
    int Width() const;
    int Height() const;

  private:
    struct State;
    std::unique_ptr<State> m;
};

}  // namespace aerostep::io
