/*
 * Turns the picture and movie options of a batch run into checked settings and draws flow states
 * into PNG files without a window. The option texts become a PictureOptions, which a PictureWriter
 * works from: Write refreshes its display data from a flow state once, draws each view from that
 * data and stores the encoded images. The parsers leave their outputs untouched on failure, and
 * option errors come back as text, empty for success. An OffscreenApplication has to exist before
 * pictures are drawn, since their texts need Qt's fonts.
 */
#include "tools/batch/batch_pictures.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "display/figure_labels.h"
#include "display/schlieren.h"
#include "display/stereo.h"
#include "io/movie_format.h"
#include "platform/atomic_file.h"
#include "platform/cpu_state.h"
#include "resources/strings.h"
#include "tools/batch/batch_export.h"
#include "tools/batch/batch_options.h"
#include "tools/batch/batch_profiles.h"

namespace aerostep::batch {

namespace {

const char* KindName(ViewKind kind) {
    switch (kind) {
        case Isolines:
            return "isolines";
        case Surface:
            return "surface";
        case Stereogram:
            return "stereo";
    }
    return "";
}

// File-name symbol: |U| becomes U.
const char* FileSymbol(int Jg) {
    // A vertical bar is not allowed in Windows file names. ParseViews compares with this spelling
    // too, so a symbol read off a file name can be typed back into --views.
    return Jg == QU ? "U" : QuantitySymbol(Jg);
}

// One side of a size: 0 not a whole number, 1 out of range, 2 good.
int ParseSide(const char* first, const char* last, int& out) {
    // The wide type lets the range test come before the narrowing to int. 12000 gives 1, as does a
    // number too long for long long, while 12a and an empty side give 0.
    long long v = 0;
    const auto [end, ec] = std::from_chars(first, last, v);
    if (first == last || end != last || (ec != std::errc() && ec != std::errc::result_out_of_range))
        return 0;
    if (ec == std::errc::result_out_of_range || v < 1 || v > 10000) return 1;
    out = static_cast<int>(v);
    return 2;
}

}  // namespace

std::vector<std::string> PictureValueOptions() {
    return {"--png", "--views", "--size", "--colormap", "--movie", "--movie-fps", "--movie-size"};
}
std::vector<std::string> PictureFlagOptions() {
    return {"--png-every", "--labels"};
}

const char* PictureUsageText() {
    return "  --png DIR       write PNG pictures into DIR (created if missing) at the end\n"
           "                  of the run\n"
           "  --views LIST    pictures to write, e.g. isolines:R,surface:P,stereo:M\n"
           "                  (default isolines:R; quantities R P E M H S U Ux Uy); a profile\n"
           "                  along a line: profile:R@y=0.5 or profile:P@x=1.2; the numerical\n"
           "                  schlieren of the density: schlieren\n"
           "  --size WxH      picture size, each side 1 ... 10000, default 800x400\n"
           "  --png-every     also write them at every output instant\n"
           "  --colormap NAME colours of maps and surfaces: design (default), viridis,\n"
           "                  cividis, coolwarm or grey\n"
           "  --labels        labelled figures: a title line (quantity, presentation, scheme,\n"
           "                  Jt, Time), axes in channel units and a colour bar with its\n"
           "                  values; surfaces and stereograms fitted to the picture\n"
           "  --movie FILE    record the views at every output instant, tiled in one frame,\n"
           "                  as a movie: FILE.mp4 or .mkv (H.264), .webm (VP8) or .gif\n"
           "  --movie-fps N   its frame rate, 1 ... 120, default 10\n"
           "  --movie-size WxH  its frame size, default the picture size\n"
           "  Files are named <quantity>-<presentation>-Jt<Jt>.png (presentation\n"
           "  profile-y<Y> or profile-x<X> for a profile, schlieren for the schlieren).\n";
}

// Collects the views in a local list, so out changes only when the whole text is good. For
// isolines:R,stereo:M, 19 characters long, the items start at 0 and 11; start then becomes 20 and
// the loop ends. The test is <= so that a trailing comma still yields an empty item, which has no
// colon and is refused.
bool ParseViews(const std::string& text, std::vector<PictureView>& out) {
    std::vector<PictureView> views;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(start, end - start);
        // Tested before the colon search because the bare word has no colon. The quantity stays at
        // its default QR.
        if (item == "schlieren" || item == "schlieren:R") {
            PictureView v;
            v.schlieren = true;
            views.push_back(v);
            start = end + 1;
            continue;
        }
        const size_t colon = item.find(':');
        if (colon == std::string::npos) return false;
        const std::string kind = item.substr(0, colon), symbol = item.substr(colon + 1);
        PictureView v;
        if (kind == "profile") {
            if (!ParseProfileView(symbol, v)) return false;
            views.push_back(v);
            start = end + 1;
            continue;
        }
        if (kind == "isolines")
            v.kind = Isolines;
        else if (kind == "surface")
            v.kind = Surface;
        else if (kind == "stereo")
            v.kind = Stereogram;
        else
            return false;
        v.Jg = -1;
        for (int Jg = 0; Jg < kQuantityCount; ++Jg)
            if (symbol == QuantitySymbol(Jg) || symbol == FileSymbol(Jg)) v.Jg = Jg;
        if (v.Jg < 0) return false;
        views.push_back(v);
        start = end + 1;
    }
    if (views.empty()) return false;
    out = std::move(views);
    return true;
}

bool ParseSize(const std::string& text, int& width, int& height, std::string* error) {
    const size_t x = text.find('x');
    int w = 0, h = 0;
    // The worse side decides the message: 800x20000 gives min(2, 1) = 1, out of range, and 800x
    // gives min(2, 0) = 0, wrong form. A second x, as in 8x4x2, lands in the height and also gives
    // 0.
    const int sides = x == std::string::npos
                          ? 0
                          : std::min(ParseSide(text.data(), text.data() + x, w),
                                     ParseSide(text.data() + x + 1, text.data() + text.size(), h));
    if (sides < 2) {
        if (error)
            *error = sides == 1 ? "out of range, each side 1 ... 10000"
                                : "expected WIDTHxHEIGHT, each 1 ... 10000";
        return false;
    }
    width = w, height = h;
    return true;
}

// Fills a local PictureOptions and moves it to out at the end, so a failed call leaves out as it
// was. Checks that involve two options wait until after the loop, because the options may come in
// any order; until then without and movieOnly just remember a name.
std::string ParsePictureOptions(const std::vector<std::pair<std::string, std::string>>& extra,
                                PictureOptions& out) {
    PictureOptions o;
    if (std::string e = ParseSchlierenK(extra, o.schlierenK); !e.empty()) return e;
    bool png = false;
    std::string without;    // a picture option given without --png or --movie
    std::string movieOnly;  // a movie option given without --movie
    for (const auto& [name, value] : extra) {
        if (name == "--png") {
            if (value.empty()) return "--png needs a directory";
            o.dir = value, png = true;
        } else if (name == "--views") {
            if (!ParseViews(value, o.views))
                return "--views " + QuoteArgument(value) +
                       ": expected KIND:QUANTITY,... with KIND isolines, surface or stereo and "
                       "QUANTITY R, P, E, M, H, S, U, Ux or Uy, or profile:QUANTITY@x=X or @y=Y, "
                       "or schlieren";
            without = name;
        } else if (name == "--size") {
            std::string error;
            if (!ParseSize(value, o.width, o.height, &error))
                return "--size " + QuoteArgument(value) + ": " + error;
            without = name;
        } else if (name == "--colormap") {
            if (!ParseColorMapName(value, o.colorMap))
                return "--colormap " + QuoteArgument(value) +
                       ": expected design, viridis, cividis, coolwarm or grey";
            without = name;
        } else if (name == "--png-every") {
            o.every = true;
            without = name;
        } else if (name == "--labels") {
            o.labels = true;
            without = name;
        } else if (name == "--movie") {
            if (value.empty()) return "--movie needs a file name";
            o.movie = value;
        } else if (name == "--movie-fps") {
            const ParsedNumber n = ParseNumber(value);
            if (n.status != ParsedNumber::Ok || n.value != std::floor(n.value) || n.value < 1 ||
                n.value > 120)
                return "--movie-fps " + QuoteArgument(value) +
                       ": expected a whole number 1 ... 120";
            o.movieFps = static_cast<int>(n.value);
            movieOnly = name;
        } else if (name == "--movie-size") {
            std::string error;
            if (!ParseSize(value, o.movieWidth, o.movieHeight, &error))
                return "--movie-size " + QuoteArgument(value) + ": " + error;
            movieOnly = name;
        }
    }
    if (!o.movie.empty()) {
        std::string error;
        if (io::MovieFormatOf(o.movie, &error).empty())
            return "--movie " + QuoteArgument(o.movie) + ": " + error;
        // A schlieren view has profile false and so may be recorded.
        if (std::any_of(o.views.begin(), o.views.end(),
                        [](const PictureView& v) { return v.profile; }))
            return "--movie records maps, surfaces and stereograms, not profiles";
    }
    if (o.movie.empty() && !movieOnly.empty()) return movieOnly + " needs --movie FILE";
    if (!png && o.movie.empty() && !without.empty()) return without + " needs --png DIR";
    out = std::move(o);
    return {};
}

std::string PictureFileName(const PictureView& view, int Jt) {
    char jt[16];
    std::snprintf(jt, sizeof jt, "%06d", Jt);
    const std::string kind = view.schlieren ? std::string("schlieren")
                             : view.profile ? "profile-" + LineTag(view.line)
                                            : std::string(KindName(view.kind));
    return std::string(FileSymbol(view.Jg)) + "-" + kind + "-Jt" + jt + ".png";
}

std::string PreparePictureDirectory(const std::string& dir) {
    const std::string quoted = "--png " + QuoteArgument(dir);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return quoted + ": cannot create the directory: " + ec.message();
    if (!std::filesystem::is_directory(dir, ec)) return quoted + ": not a directory";
    // Tries the place with a name of the form Write uses, that of the default view at step 0; it
    // is a sample and need not be one of the pictures asked for.
    const std::string error = CheckAtomicFilePlace(dir + "/" + PictureFileName({}, 0));
    if (!error.empty()) return quoted + ": " + error;
    return {};
}

namespace {

QtMessageHandler g_qtHandler = nullptr;  // the handler before BatchMessages
bool g_quiet = false;                    // --quiet: errors only

// Qt's messages on stderr, less what says nothing to a batch run: with
// --quiet all but errors, and always the runtime directory's warnings (an
// offscreen run needs none).
void BatchMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (g_quiet && type != QtCriticalMsg && type != QtFatalMsg) return;
    if (type != QtCriticalMsg && type != QtFatalMsg &&
        text.startsWith(QLatin1String("QStandardPaths: ")) &&
        (text.contains(QLatin1String("XDG_RUNTIME_DIR")) ||
         text.contains(QLatin1String("runtime directory"))))
        return;
    if (g_qtHandler)
        g_qtHandler(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

}  // namespace

// The order of steps matters. The platform variable is read while the QGuiApplication is built,
// and the handler is in place by then so that start-up messages are filtered too. The numeric
// locale is set afterwards because that construction may replace it. The handler state is global,
// so only one such object may live at a time.
OffscreenApplication::OffscreenApplication(bool quiet) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    g_quiet = quiet;
    g_qtHandler = qInstallMessageHandler(BatchMessages);
    m_app = std::make_unique<QGuiApplication>(m_argc, m_argv);
    std::setlocale(LC_NUMERIC, "C");  // Qt takes the locale from the environment
    // Threads started from here on (the solver's) inherit a clean vector state.
    ClearUpperVectorState();
}

// The application goes first, while the filter still handles its shutdown messages; the earlier
// handler is back in place before the pointer BatchMessages uses is cleared.
OffscreenApplication::~OffscreenApplication() {
    m_app.reset();
    qInstallMessageHandler(g_qtHandler);
    g_qtHandler = nullptr;
    g_quiet = false;
}

// Labels affect maps, surfaces and stereograms; a profile or schlieren view is drawn the same with
// or without them. The view settings are held in a local object, so the centres set below last for
// this one picture.
QImage DrawPictureView(const PictureView& view, int W, int H, bool labels, const DisplayData& d,
                       const ColorScale& scale, NodePlane& nodes, double schlierenK) {
    ViewSettings settings = SharedViewSettings().Load();
    if (labels && !view.profile && !view.schlieren) {
        const FigureText text{res::QuantityTitle(view.Jg), res::PresentationName(view.kind)};
        return DrawLabelledFigure(d, scale, view.Jg, view.kind, W, H, settings, text);
    }
    if (view.profile) return DrawProfileView(view, d, W, H);
    QImage picture(W, H, QImage::Format_RGB32);
    picture.fill(Qt::white);  // the window background
    if (view.schlieren) {
        const auto field = std::make_unique<SchlierenArray>();
        CalcSchlieren(d, schlierenK, *field);
        DrawSchlieren(picture, W, H, d, *field, schlierenK);
    } else if (view.kind == Isolines) {
        DrawIsolineMap(picture, W, H, view.Jg, d, scale);
    } else if (view.kind == Surface) {
        // The centre is that of the largest square at the top left corner: 800x400 gives r = 200
        // and the point (200, 200).
        const int r = std::min(W / 2, H / 2);
        settings.centre = QPoint(r, r);
        DrawSurface(picture, W, H, view.Jg, Surface, 0, settings, d, scale, nodes);
    } else {
        // Two panes side by side with the splitter bar between them, laid
        // out as the stereogram window does; the right pane is drawn first.
        const StereoLayout layout = LayoutStereo(W, H, settings.stereoShift);
        // The left pane gives way so that the bar still fits, and the right pane takes the rest.
        // The three widths add up to W unless W is less than the bar; both panes are then 0 wide.
        const int leftW = std::max(0, std::min(layout.halfW, W - kStereoBar));
        const int rightW = std::max(0, W - leftW - kStereoBar);
        // A QImage of width 0 is a null image that cannot be painted on, hence the minimum of 1.
        // DrawSurface still gets the real width, and an empty pane is not copied into the picture
        // below.
        QImage right(std::max(rightW, 1), H, QImage::Format_RGB32);
        QImage left(std::max(leftW, 1), H, QImage::Format_RGB32);
        settings.centre = layout.rightCentre;
        DrawSurface(right, rightW, H, view.Jg, Stereogram, kRightPaneAngle, settings, d, scale,
                    nodes);
        settings.centre = layout.leftCentre;
        DrawSurface(left, leftW, H, view.Jg, Stereogram, kLeftPaneAngle, settings, d, scale, nodes);
        QPainter p(&picture);
        p.fillRect(leftW, 0, kStereoBar, H, QColor(192, 192, 192));
        if (leftW > 0) p.drawImage(0, 0, left, 0, 0, leftW, H);
        if (rightW > 0) p.drawImage(leftW + kStereoBar, 0, right, 0, 0, rightW, H);
    }
    return picture;
}

// Uses the display data of the last Update or Write, so one of them has to come first.
QImage PictureWriter::Draw(const PictureView& view, int W, int H) {
    return DrawPictureView(view, W, H, m_options.labels, m_display.Data(),
                           m_display.Scale(m_options.colorMap), *m_nodes, m_options.schlierenK);
}

// Stops at the first view that fails; pictures already committed stay on disk and in m_written,
// which keeps growing from call to call.
bool PictureWriter::Write(const FlowState& state) {
    const QString dir = QString::fromStdString(m_options.dir);
    if (!QDir().mkpath(dir)) {
        m_error = "--png " + QuoteArgument(m_options.dir) + ": cannot create the directory";
        return false;
    }
    m_display.UpdateAllPictures(state);
    for (const PictureView& view : m_options.views) {
        const std::string path =
            QDir(dir)
                .filePath(QString::fromStdString(PictureFileName(view, state.Jt)))
                .toStdString();
        // Encoded in memory, then written under a temporary name: a picture
        // of an earlier run stays whole until the new one is complete.
        QByteArray png;
        QBuffer buffer(&png);
        AtomicFile file;
        // The drawing is encoded in full before the file is opened, and Commit is reached only
        // after a complete write. Error() is still empty when the encoding itself fails, and the
        // message then ends with the path.
        if (!buffer.open(QIODevice::WriteOnly) || !Draw(view).save(&buffer, "PNG") ||
            !file.Open(path) || !file.Write(png.constData(), static_cast<size_t>(png.size())) ||
            !file.Commit()) {
            m_error = "--png: cannot write " + QuoteArgument(path) +
                      (file.Error().empty() ? "" : ": " + file.Error());
            return false;
        }
        m_written.push_back(path);
    }
    return true;
}

}  // namespace aerostep::batch
