#pragma once

// aerostep-batch --movie: the views drawn at every output instant, tiled in
// one frame, and handed to the movie writer, which encodes them on its own
// thread.
#include <memory>
#include <string>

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

    // Creates the temporary file and the encoder. Returns an error text
    // naming the file, or "".
    std::string Open();
    // One frame of `state`, on the thread between two steps (none when Jt is
    // that of the frame before). False once the recording has failed (the
    // rest of the run is not recorded).
    bool AddFrame(const FlowState& state);
    // Ends the movie and renames it into place; an error text naming the
    // file, or "".
    std::string Finish();
    // Drops the recording; the file of that name is left as it was.
    void Abort() { m_writer.Abort(); }
    int Frames() const { return m_writer.FramesQueued(); }

  private:
    PictureOptions m_options;
    int m_width = 0, m_height = 0;
    PictureWriter m_pictures;
    io::MovieWriter m_writer;
    QImage m_frame;
    int m_lastJt = -1;
};

}  // namespace aerostep::batch
