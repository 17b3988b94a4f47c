/*
 * Handles the probe points and profile lines of a batch run: reads them from the options, checks
 * them against the grid, names their files and writes the recorded probe histories as CSV. The
 * calls build on each other: parse, check against the grid, prepare the directory, and write once
 * the histories are recorded. The file names also serve as identities, by which repeated requests
 * are found. Errors come back as one line of text, empty for success.
 */
#include "tools/batch/batch_probes.h"

#include <charconv>
#include <filesystem>
#include <system_error>

#include "platform/atomic_file.h"
#include "tools/batch/batch_options.h"
#include "tools/batch/batch_run.h"

namespace aerostep::batch {

std::vector<std::string> InstrumentValueOptions() {
    return {"--probe", "--profile", "--probe-out"};
}

const char* InstrumentUsageText() {
    return "  --probe X,Y     record the point (X, Y) at every step into probe-<X>-<Y>.csv\n"
           "                  (may be repeated)\n"
           "  --profile x=X, --profile y=Y\n"
           "                  write the final values along the node column nearest X (row\n"
           "                  nearest Y) into profile-x<X>.csv (profile-y<Y>.csv); needs the\n"
           "                  Qt parts (may be repeated)\n"
           "  --probe-out DIR where the probe and profile files go (default: the current\n"
           "                  directory; created if missing)\n";
}

// The length test comes first, as it guards the two index accesses; the shortest good text has
// three characters, such as x=1. A fixed y means a row of nodes, a fixed x a column. The typed
// text is kept for later messages.
bool ParseProfileLine(const std::string& text, ProfileRequest& out) {
    if (text.size() < 3 || text[1] != '=' || (text[0] != 'x' && text[0] != 'y')) return false;
    const ParsedNumber n = ParseNumber(text.substr(2));
    if (n.status != ParsedNumber::Ok) return false;
    out.axis = text[0] == 'y' ? LineAxis::Row : LineAxis::Column;
    out.at = n.value;
    out.text = text;
    return true;
}

std::string ParseInstrumentOptions(const std::vector<std::pair<std::string, std::string>>& extra,
                                   InstrumentOptions& out) {
    InstrumentOptions o;
    bool dirGiven = false;
    for (const auto& [name, value] : extra) {
        if (name == "--probe") {
            const auto comma = value.find(',');
            // Without a comma substr takes the whole value, and y stays a default ParsedNumber,
            // whose status NotANumber leads to the error below. In 1,2,3 the second part is 2,3,
            // which is not one number either.
            const ParsedNumber x = ParseNumber(value.substr(0, comma));
            const ParsedNumber y =
                comma == std::string::npos ? ParsedNumber{} : ParseNumber(value.substr(comma + 1));
            if (x.status != ParsedNumber::Ok || y.status != ParsedNumber::Ok)
                return "--probe " + QuoteArgument(value) + ": expected X,Y, two numbers";
            o.probes.push_back({x.value, y.value, value});
        } else if (name == "--profile") {
            ProfileRequest line;
            if (!ParseProfileLine(value, line))
                return "--profile " + QuoteArgument(value) +
                       ": expected x=X or y=Y, X or Y a number";
            o.profiles.push_back(line);
        } else if (name == "--probe-out") {
            if (value.empty()) return "--probe-out needs a directory";
            o.dir = value, dirGiven = true;
        }
    }
    // A flag is needed because dir alone does not tell a given directory from the default.
    if (dirGiven && o.probes.empty() && o.profiles.empty())
        return "--probe-out needs --probe or --profile";
    out = std::move(o);
    return {};
}

namespace {

std::string Range(double length) {
    return std::string("0 ... ").append(FileNameNumber(length));
}

}  // namespace

// Refuses the first request that lies outside the channel, lies inside the step or repeats an
// earlier one. The corner of the step comes from the cell counts: Mx = 48, Lx = 3 and Nx = 240
// give x > 0.6.
std::string CheckInstruments(const InstrumentOptions& options, const ChannelGrid& g) {
    const std::string channel = " (the channel is x = " + Range(g.Lx) + ", y = " + Range(g.Ly);
    const std::string step = std::string("the step covers x > ")
                                 .append(FileNameNumber(g.Mx * g.Lx / g.Nx))
                                 .append(" and y < ")
                                 .append(FileNameNumber(g.My * g.Ly / g.Ny));
    if (options.probes.size() > static_cast<std::size_t>(kMaxProbes))
        return "--probe: at most " + std::to_string(kMaxProbes) + " probes";
    std::vector<std::string> names;
    for (const ProbeRequest& p : options.probes) {
        const std::string quoted = "--probe " + QuoteArgument(p.text);
        switch (LocateCell(g, p.x, p.y).place) {
            case PointPlace::OutsideChannel:
                return quoted + ": the point lies outside the channel" + channel + ")";
            case PointPlace::InsideStep:
                return quoted + ": the point lies inside the step (" + step + ")";
            case PointPlace::Fluid:
                break;
        }
        const std::string name = ProbeFileName(p);
        // Names are built from the parsed numbers, so 0.5,1 and 0.50,1 count as the same point.
        // Different points within one cell have different names and both pass.
        for (const std::string& n : names)
            if (n == name) return quoted + ": the same point as an earlier --probe";
        names.push_back(name);
    }
    for (const ProfileRequest& l : options.profiles) {
        const std::string quoted = "--profile " + QuoteArgument(l.text);
        switch (PickNodeLine(g, l.axis, l.at).place) {
            case LinePlace::OutsideChannel:
                return quoted + ": the line misses the grid" + channel + ")";
            case LinePlace::InsideStep:
                return quoted + ": the line lies inside the step (" + step + ")";
            case LinePlace::Fluid:
                break;
        }
        const std::string name = ProfileFileName(l);
        for (const std::string& n : names)
            if (n == name) return quoted + ": the same line as an earlier --profile";
        names.push_back(name);
    }
    return {};
}

std::string PrepareInstrumentDirectory(const InstrumentOptions& options) {
    // Without requests no directory is created.
    if (options.probes.empty() && options.profiles.empty()) return {};
    const std::string quoted = "--probe-out " + QuoteArgument(options.dir);
    std::error_code ec;
    std::filesystem::create_directories(options.dir, ec);
    if (ec) return quoted + ": cannot create the directory: " + ec.message();
    if (!std::filesystem::is_directory(options.dir, ec)) return quoted + ": not a directory";
    // The first file asked for serves as the sample name for the check.
    const std::string first = options.probes.empty() ? ProfileFileName(options.profiles[0])
                                                     : ProbeFileName(options.probes[0]);
    const std::string error =
        CheckAtomicFilePlace((std::filesystem::path(options.dir) / first).string());
    if (!error.empty()) return quoted + ": " + error;
    return {};
}

// Gives the shortest decimal text that reads back as the same double, with a point in any locale:
// 2.0 becomes 2 and 100000 becomes 1e+05. Different values therefore never share a name. to_chars
// writes no terminating zero, so r.ptr marks the end.
std::string FileNameNumber(double v) {
    char buf[64];
    // -0 is the place 0: one name for both.
    const auto r = std::to_chars(buf, buf + sizeof buf, v == 0 ? 0.0 : v);
    return std::string(buf, r.ptr);
}

std::string ProbeFileName(const ProbeRequest& probe) {
    return std::string("probe-")
        .append(FileNameNumber(probe.x))
        .append("-")
        .append(FileNameNumber(probe.y))
        .append(".csv");
}

// Shared by the CSV and PNG names, so both carry the same tag, such as y0.5.
std::string LineTag(const ProfileRequest& line) {
    return std::string(line.axis == LineAxis::Row ? "y" : "x").append(FileNameNumber(line.at));
}

std::string ProfileFileName(const ProfileRequest& line) {
    return std::string("profile-").append(LineTag(line)).append(".csv");
}

const char* QuantityCsvColumns() {
    // The leading comma lets the text follow Jt,Time directly. The order has to match that of the
    // values in a ProbeSample.
    return ",R,P,E,M,H,S,U,Ux,Uy";
}

bool WriteProbeCsv(const ProbeHistory& history, std::FILE* out) {
    std::fprintf(out, "Jt,Time%s\n", QuantityCsvColumns());
    for (const ProbeSample& s : history.samples) {
        std::fprintf(out, "%d,%s", s.Jt, Format17g(s.Time).c_str());
        for (double v : s.values) std::fprintf(out, ",%s", Format17g(v).c_str());
        std::fputc('\n', out);
    }
    // The single prints are not checked; the flush forces out buffered bytes, and the stream's
    // error flag keeps an earlier failure. A false result stops WriteProbeFiles before Commit.
    return std::fflush(out) == 0 && !std::ferror(out);
}

std::string WriteProbeFiles(const InstrumentOptions& options, const ProbeSet& probes,
                            const std::vector<int>& ids) {
    // ids[k] belongs to options.probes[k], so both lists must keep the same order; the loop ends
    // with the shorter one. The first failure ends the writing, and files committed before it
    // remain.
    for (std::size_t k = 0; k < options.probes.size() && k < ids.size(); ++k) {
        const std::string path =
            (std::filesystem::path(options.dir) / ProbeFileName(options.probes[k])).string();
        ProbeHistory history;
        probes.Read(ids[k], history);
        AtomicFile file;
        if (!file.Open(path) || !WriteProbeCsv(history, file.Stream()) || !file.Commit())
            return "--probe: cannot write " + QuoteArgument(path) +
                   (file.Error().empty() ? "" : ": " + file.Error());
    }
    return {};
}

}  // namespace aerostep::batch
