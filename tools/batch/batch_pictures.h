#pragma once

// Pictures of aerostep-batch (--png DIR): the display renderers, headless,
// with the default view settings. Built only with the Qt parts.
#include <QGuiApplication>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "display/display.h"
#include "solver/flow_state.h"
#include "solver/schlieren_field.h"
#include "tools/batch/batch_probes.h"

namespace aerostep::batch {

// One picture: a quantity in a presentation, or its profile along a line.
struct PictureView {
    ViewKind kind = Isolines;
    int Jg = QR;
    bool profile = false;    // a profile picture along `line` (kind unused)
    bool schlieren = false;  // the schlieren of the density (kind unused, Jg = QR)
    ProfileRequest line;
};

struct PictureOptions {
    std::string dir;                                // empty: no pictures
    std::vector<PictureView> views{PictureView{}};  // isolines of R
    int width = 800, height = 400;
    bool every = false;                        // also at every output instant
    ColorMapId colorMap = ColorMapId::Design;  // of the maps and surfaces
    double schlierenK = kDefaultSchlierenK;    // --schlieren-k
    bool labels = false;                       // labelled figures (title, axes, colour bar)
    // --movie FILE: the views at every output instant, tiled in one frame.
    std::string movie;
    int movieFps = 10;
    int movieWidth = 0, movieHeight = 0;  // 0: the picture size
};

// The picture options for ParseBatchOptions: those with a value, and the flag.
std::vector<std::string> PictureValueOptions();
std::vector<std::string> PictureFlagOptions();
const char* PictureUsageText();

// Reads --png, --views, --size, --png-every, --labels, --movie, --movie-fps
// and --movie-size from the options passed on by
// ParseBatchOptions. Returns an error text naming the argument, or "".
std::string ParsePictureOptions(const std::vector<std::pair<std::string, std::string>>& extra,
                                PictureOptions& out);

// "isolines:R,surface:P,stereo:M" (symbols R P E M H S U Ux Uy; |U| also as
// U), profiles "profile:R@y=0.5" and the schlieren "schlieren" (or "schlieren:R").
bool ParseViews(const std::string& text, std::vector<PictureView>& out);
// "800x400", each side 1 ... 10000; on failure `error`, if given, says why.
bool ParseSize(const std::string& text, int& width, int& height, std::string* error = nullptr);

// "<symbol>-<presentation>-Jt<Jt, six digits>.png", symbol U for |U|; the
// presentation of a profile is "profile-x<X>" or "profile-y<Y>", of the
// schlieren "schlieren" (of R).
std::string PictureFileName(const PictureView& view, int Jt);

// Creates the picture directory if it is missing and checks that it takes
// new files. Returns an error text naming the directory, or "".
std::string PreparePictureDirectory(const std::string& dir);

// A QGuiApplication on the offscreen platform (the renderers' texts need
// fonts), with the C numeric locale kept for the tool's own output. Qt gets an
// argument list of its own, the program name alone, kept as long as the
// application: the tool's arguments (and values that look like Qt's options,
// "-platform", "-plugin") never reach it. `quiet` drops Qt's messages below
// critical; the runtime directory's warnings are dropped always.
class OffscreenApplication {
  public:
    explicit OffscreenApplication(bool quiet);
    ~OffscreenApplication();
    OffscreenApplication(const OffscreenApplication&) = delete;
    OffscreenApplication& operator=(const OffscreenApplication&) = delete;

  private:
    char m_name[16] = "aerostep-batch";
    char* m_argv[2] = {m_name, nullptr};
    int m_argc = 1;
    std::unique_ptr<QGuiApplication> m_app;
};

// The picture of one view of `d` at W x H (labelled with `labels`); nodes
// is the surfaces' scratch, schlierenK the contrast of a schlieren view.
QImage DrawPictureView(const PictureView& view, int W, int H, bool labels, const DisplayData& d,
                       const ColorScale& scale, NodePlane& nodes, double schlierenK);

// Draws and writes the pictures of one instant.
class PictureWriter {
  public:
    explicit PictureWriter(const PictureOptions& options) : m_options(options) {}

    // Creates the directory if needed, computes the display data of `state`
    // and writes one PNG per view. Returns false, with Error() set, when the
    // directory or a file cannot be written.
    bool Write(const FlowState& state);
    const std::string& Error() const { return m_error; }
    const std::vector<std::string>& Written() const { return m_written; }

    // The picture of one view of the current display data, at the picture
    // size or at W x H.
    QImage Draw(const PictureView& view) { return Draw(view, m_options.width, m_options.height); }
    QImage Draw(const PictureView& view, int W, int H);
    // Computes the display data of `state` (no file is written).
    void Update(const FlowState& state) { m_display.UpdateAllPictures(state); }

  private:
    PictureOptions m_options;
    Display m_display;
    std::unique_ptr<NodePlane> m_nodes = std::make_unique<NodePlane>();
    std::string m_error;
    std::vector<std::string> m_written;
};

}  // namespace aerostep::batch
