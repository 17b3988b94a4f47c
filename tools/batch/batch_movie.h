#pragma once

// aerostep-batch --movie: at every output instant the solver thread takes
// the display data of the state; a drawing thread of the recorder's own
// draws the views from them, tiled in one frame, and the movie writer
// encodes the frames on its thread. The solver waits only while every
// buffer is still being drawn.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "display/color_scale.h"
#include "display/quantities.h"
#include "io/movie_writer.h"
#include "solver/flow_state.h"
#include "tools/batch/batch_pictures.h"

namespace aerostep::batch {

// Columns and rows of the tiling of n views in one frame: as many columns
// as the whole square root rounded up, the rows that they need.
struct MovieTiles {
    int columns = 1, rows = 1;
};
MovieTiles MovieTilesOf(int n);

class MovieRecorder {
  public:
    explicit MovieRecorder(const PictureOptions& options);
    ~MovieRecorder();  // an unfinished recording is dropped
    MovieRecorder(const MovieRecorder&) = delete;
    MovieRecorder& operator=(const MovieRecorder&) = delete;

    // Creates the temporary file, the encoder and the drawing thread.
    // Returns an error text naming the file, or "".
    std::string Open();
    // One frame of `state`, on the solver thread between two steps (none
    // when Jt is that of the frame before). False once the recording has
    // failed (the rest of the run is not recorded).
    bool AddFrame(const FlowState& state);
    // Draws and encodes what is left, ends the movie and renames it into
    // place; an error text naming the file, or "".
    std::string Finish();
    // Drops the recording; the file of that name is left as it was.
    void Abort();
    // The frames taken so far.
    int Frames() const { return m_frames; }

  private:
    void DrawLoop();
    void Stop();

    PictureOptions m_options;
    int m_width = 0, m_height = 0;
    ColorScale m_scale;
    io::MovieWriter m_writer;
    int m_lastJt = -1;
    int m_frames = 0;

    // Between AddFrame and the drawing thread, guarded by m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::unique_ptr<DisplayData>> m_free;
    std::deque<std::unique_ptr<DisplayData>> m_queue;
    bool m_stopping = false;
    bool m_failed = false;
    std::thread m_drawer;
};

}  // namespace aerostep::batch
