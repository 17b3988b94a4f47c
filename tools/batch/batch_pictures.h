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
#include "tools/batch/batch_probes.h"

namespace aerostep::batch {

// One picture: a quantity in a presentation, or its profile along a line.
struct PictureView {
    ViewKind kind = Isolines;
    int Jg = QR;
    bool profile = false;  // a profile picture along `line` (kind unused)
    ProfileRequest line;
};

struct PictureOptions {
    std::string dir;                                // empty: no pictures
    std::vector<PictureView> views{PictureView{}};  // isolines of R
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

// "isolines:R,surface:P,stereo:M" (symbols R P E M H S U Ux Uy; |U| also as
// U), and profiles "profile:R@y=0.5".
bool ParseViews(const std::string& text, std::vector<PictureView>& out);
// "800x400", each side 1 ... 10000; on failure `error`, if given, says why.
bool ParseSize(const std::string& text, int& width, int& height, std::string* error = nullptr);

// "<symbol>-<presentation>-Jt<Jt, six digits>.png", symbol U for |U|; the
// presentation of a profile is "profile-x<X>" or "profile-y<Y>".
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
