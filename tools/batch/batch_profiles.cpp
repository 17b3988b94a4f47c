/*
 * Writes the final state's profiles as CSV, and parses, checks and draws the profile views among
 * the pictures. Line syntax and grid checks are those of the probe options, so --profile and
 * --views accept the same lines. The CSV side computes display data from the state itself, while
 * the drawing takes data its caller already has.
 */
#include "tools/batch/batch_profiles.h"

#include <filesystem>
#include <memory>

#include "display/instrument_plots.h"
#include "platform/atomic_file.h"
#include "resources/strings.h"
#include "tools/batch/batch_options.h"
#include "tools/batch/batch_run.h"

namespace aerostep::batch {

bool WriteProfileCsv(const Profile& profile, std::FILE* out) {
    // The first column is the coordinate that varies: x along a row, y along a column.
    std::fprintf(out, "%s%s\n", profile.line.axis == LineAxis::Row ? "x" : "y",
                 QuantityCsvColumns());
    for (const ProfilePoint& p : profile.points) {
        std::fputs(Format17g(p.s).c_str(), out);
        for (double v : p.values) std::fprintf(out, ",%s", Format17g(v).c_str());
        std::fputc('\n', out);
    }
    return std::fflush(out) == 0 && !std::ferror(out);
}

std::string WriteProfileFiles(const InstrumentOptions& options, const FlowState& state) {
    // One set of display data serves all the lines, and none is computed when no profile was asked
    // for.
    if (options.profiles.empty()) return {};
    const auto d = std::make_unique<DisplayData>();
    CalcDisplayData(state, *d);
    Profile profile;
    for (const ProfileRequest& l : options.profiles) {
        const std::string path = (std::filesystem::path(options.dir) / ProfileFileName(l)).string();
        ExtractProfileAt(*d, l.axis, l.at, profile);
        AtomicFile file;
        if (!file.Open(path) || !WriteProfileCsv(profile, file.Stream()) || !file.Commit())
            return "--profile: cannot write " + QuoteArgument(path) +
                   (file.Error().empty() ? "" : ": " + file.Error());
    }
    return {};
}

bool ParseProfileView(const std::string& text, PictureView& out) {
    const auto at = text.find('@');
    if (at == std::string::npos) return false;
    const std::string symbol = text.substr(0, at);
    PictureView v;
    // The default quantity is a valid one, so -1 marks a symbol that matched nothing.
    v.Jg = -1;
    for (int Jg = 0; Jg < kQuantityCount; ++Jg)
        if (symbol == QuantitySymbol(Jg) || (Jg == QU && symbol == "U")) v.Jg = Jg;
    if (v.Jg < 0 || !ParseProfileLine(text.substr(at + 1), v.line)) return false;
    v.profile = true;
    out = v;
    return true;
}

std::string CheckProfileViews(const PictureOptions& options, const ChannelGrid& grid) {
    InstrumentOptions lines;
    for (const PictureView& v : options.views)
        if (v.profile) {
            // Each line is checked alone, so the duplicate test in CheckInstruments never sees two
            // views: R@y=0.5 and P@y=0.5 may stand together. The cut below relies on the error
            // starting with the option and a space.
            lines.profiles = {v.line};
            std::string error = CheckInstruments(lines, grid);
            // "--profile 'y=5': ..." becomes "--views profile 'y=5': ...".
            if (!error.empty()) return "--views profile" + error.substr(error.find(' '));
        }
    return {};
}

QImage DrawProfileView(const PictureView& view, const DisplayData& d, int W, int H) {
    QImage picture(W, H, QImage::Format_RGB32);
    // The line's place is not tested here: the view must have passed CheckProfileViews.
    const NodeLine line = PickNodeLine(ChannelGridOf(d.grid), view.line.axis, view.line.at);
    InstrumentScratch scratch;
    DrawProfilePicture(picture, W, H, d, line, view.Jg, res::QuantityTitle(view.Jg), scratch);
    return picture;
}

}  // namespace aerostep::batch
