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

namespace aerostep::batch {

// One picture: a quantity in a presentation.
struct PictureView {
    ViewKind kind = Isolines;
    int Jg = QR;
};

struct PictureOptions {
    std::string dir;  // empty: no pictures
    std::vector<PictureView> views{{Isolines, QR}};
    int width = 800, height = 400;
    bool every = false;  // also at every output instant
};

// The picture options for ParseBatchOptions: those with a value, and the flag.
std::vector<std::string> PictureValueOptions();
std::vector<std::string> PictureFlagOptions();
const char* PictureUsageText();

// Reads --png, --views, --size and --png-every from the options passed on by
// ParseBatchOptions. Returns an error text naming the argument, or "".
std::string ParsePictureOptions(const std::vector<std::pair<std::string, std::string>>& extra,
                                PictureOptions& out);

// "isolines:R,surface:P,stereo:M" (symbols R P E M H S U Ux Uy; |U| also as U).
bool ParseViews(const std::string& text, std::vector<PictureView>& out);
// "800x400", each side 1 ... 10000.
bool ParseSize(const std::string& text, int& width, int& height);

// "<symbol>-<presentation>-Jt<Jt, six digits>.png", symbol U for |U|.
std::string PictureFileName(const PictureView& view, int Jt);

// A QGuiApplication on the offscreen platform (the renderers' texts need
// fonts), with the C numeric locale kept for the tool's own output.
std::unique_ptr<QGuiApplication> MakeOffscreenApplication(int& argc, char** argv);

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

  private:
    QImage Draw(const PictureView& view);

    PictureOptions m_options;
    Display m_display;
    std::string m_error;
    std::vector<std::string> m_written;
};

}  // namespace aerostep::batch
