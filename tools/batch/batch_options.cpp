/*
 * Reads the command line of the batch tool, puts its settings into the flow parameters and
 * estimates whether the grid fits into memory. ParseBatchOptions checks the form of each argument
 * and collects the results; ApplySettings then checks the values together, as they will be after
 * --set and --refine, and stores them. Options of other modules are passed on as name and value in
 * `extra`. ParseNumber and QuoteArgument serve those modules too, so numbers are read and
 * arguments quoted alike in the messages.
 */
#include "tools/batch/batch_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>

#include "solver/grid_memory.h"

namespace aerostep::batch {

namespace {

enum class Kind { Double, Int };

// One --set parameter. Of the two member pointers just the one that `kind` names is set; the other
// is null and must not be used.
struct Field {
    const char* name;
    Kind kind;
    std::atomic<double> FlowParams::*d;
    std::atomic<int> FlowParams::*i;
};

// The names are repeated in the usage text and in the "unknown field" message, which have to
// follow a change here. IsResetOnlyParameter keeps its own list of those refused with --restore.
const Field kFields[] = {
    {"CFL", Kind::Double, &FlowParams::CFL, nullptr},
    {"Lt", Kind::Double, &FlowParams::Lt, nullptr},
    {"Nout", Kind::Int, nullptr, &FlowParams::Nout},
    {"Lx", Kind::Double, &FlowParams::Lx, nullptr},
    {"Ly", Kind::Double, &FlowParams::Ly, nullptr},
    {"Nx", Kind::Int, nullptr, &FlowParams::Nx},
    {"Ny", Kind::Int, nullptr, &FlowParams::Ny},
    {"Mx", Kind::Int, nullptr, &FlowParams::Mx},
    {"My", Kind::Int, nullptr, &FlowParams::My},
    {"Uo", Kind::Double, &FlowParams::Uo, nullptr},
    {"Po", Kind::Double, &FlowParams::Po, nullptr},
    {"Ro", Kind::Double, &FlowParams::Ro, nullptr},
    {"G", Kind::Double, &FlowParams::G, nullptr},
    {"ViscosityCoef", Kind::Double, &FlowParams::ViscosityCoef, nullptr},
};

const Field* FindField(const std::string& name) {
    for (const Field& f : kFields)
        if (name == f.name) return &f;
    return nullptr;
}

}  // namespace

// The whole text must be one number, without spaces, and the locale plays no part. "1e3" gives
// 1000, "1e999" is OutOfRange, "5x" is refused because the reading stops before the end.
ParsedNumber ParseNumber(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') {  // from_chars takes no plus sign
        ++first;
        // Without this, "+-5" would pass as -5, since from_chars accepts a minus sign.
        if (first != last && (*first == '+' || *first == '-')) return {};
    }
    if (first == last) return {};
    double value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (end != last || (ec != std::errc() && ec != std::errc::result_out_of_range)) return {};
    // from_chars also reads the words "inf" and "infinity" without an error, hence the extra test;
    // "nan" is caught below.
    if (ec == std::errc::result_out_of_range || std::isinf(value))
        return {ParsedNumber::OutOfRange, 0.0};
    if (std::isnan(value)) return {};
    return {ParsedNumber::Ok, value};
}

// Makes an argument fit for a one-line message: valid UTF-8 stays as it is, whatever could break
// or reorder the line is escaped, and a long text is cut. The length counts characters or stray
// bytes of the input, not the longer escapes, so the result can exceed kQuotedLength.
std::string QuoteArgument(const std::string& text) {
    std::string out = "'";
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    int shown = 0;
    for (size_t k = 0; k < n;) {
        // Tested only while input is left, so a text of exactly kQuotedLength characters is shown
        // whole, without the dots.
        if (shown == kQuotedLength) {
            out += "'...";
            return out;
        }
        ++shown;
        // One UTF-8 sequence: its length and code point, or a stray byte.
        const unsigned char b = s[k];
        // The leading bits give the length: 0xc3 >> 5 is 6, so two bytes. A continuation byte
        // (0x80 ... 0xbf) in this place matches nothing and gets 0, a stray byte.
        size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        char32_t cp = len == 1 ? b : len == 2 ? b & 0x1f : len == 3 ? b & 0x0f : b & 0x07;
        for (size_t j = 1; j < len; ++j) {
            // The sequence runs past the end, or the next byte does not have the form 10xxxxxx.
            if (k + j >= n || (s[k + j] >> 6) != 2) {
                len = 0;
                break;
            }
            cp = (cp << 6) | (s[k + j] & 0x3f);
        }
        // A code point written with more bytes than it needs, or beyond the Unicode range: c0 af
        // decodes to 0x2f, which fits into one byte, so it is shown as bytes.
        const bool overlong = (len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) ||
                              (len == 4 && (cp < 0x10000 || cp > 0x10ffff));
        // Surrogates are not valid in UTF-8 either. Only the first byte is escaped and skipped and
        // decoding starts afresh after it, so an 0xc3 followed by A comes out as \xc3A.
        if (len == 0 || overlong || (cp >= 0xd800 && cp <= 0xdfff)) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", b);
            out += hex;
            ++k;
            continue;
        }
        const bool control = cp < 0x20 || (cp >= 0x7f && cp < 0xa0);
        // Line and paragraph separators and the marks that switch the writing direction: they are
        // not control codes by number but would change how the message appears.
        const bool layout = cp == 0x2028 || cp == 0x2029 || cp == 0x200e || cp == 0x200f ||
                            (cp >= 0x202a && cp <= 0x202e) || (cp >= 0x2066 && cp <= 0x2069);
        if (cp == '\n') {
            out += "\\n";
        } else if (cp == '\t') {
            out += "\\t";
        } else if (cp == '\r') {
            out += "\\r";
        } else if (cp == '\\' || cp == '\'') {
            // The quote and the backslash are escaped so that the closing quote and the escapes
            // stay unambiguous.
            out += '\\';
            out += static_cast<char>(cp);
        } else if (control || layout) {
            char hex[12];
            std::snprintf(hex, sizeof hex, cp < 0x80 ? "\\x%02x" : "\\u%04x",
                          static_cast<unsigned>(cp));
            out += hex;
        } else {
            out.append(text, k, len);
        }
        k += len;
    }
    return out + "'";
}

const char* UsageText() {
    return "usage: aerostep-batch [OPTION ...]\n"
           "  --method M      godunov, lax-wendroff (default) or harten\n"
           "  --set NAME=VALUE\n"
           "                  a problem parameter; NAME is one of CFL Lt Nout Lx Ly Nx Ny Mx My\n"
           "                  Uo Po Ro G ViscosityCoef (may be repeated)\n"
           "  --refine K      the problem on a grid K times finer: Nx, Ny, Mx and My\n"
           "                  multiplied by K, 1 ... 16 (default 1)\n"
           "  --steps N       stop after N steps (without it the run goes on until Time\n"
           "                  passes Lt)\n"
           "  --threads N     threads of the solver, 1 ... 1024 (default: the hardware threads)\n"
           "  --dump FILE     write the final state as text into FILE\n"
           "  --quiet         nothing on stderr but errors (no progress, no warnings)\n"
           "  --help, -h      show this help\n";
}

// Arguments are read from left to right and the first error ends the reading. result.options is
// filled only when everything was read, so a caller has to look at `error` and `help` first.
ParseResult ParseBatchOptions(const std::vector<std::string>& args,
                              const std::vector<std::string>& extraOptions,
                              const std::vector<std::string>& extraFlags) {
    ParseResult result;
    BatchOptions o;
    auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };
    // A whole number of `what` in lo ... hi, or an error text.
    auto wholeNumber = [](const std::string& option, const std::string& v, double lo, double hi,
                          const char* what, int& out) -> std::string {
        const ParsedNumber number = ParseNumber(v);
        const std::string range = " (" + std::to_string(static_cast<long long>(lo)) + " ... " +
                                  std::to_string(static_cast<long long>(hi)) + ")";
        if (number.status == ParsedNumber::NotANumber)
            return option + " " + QuoteArgument(v) + ": not a number";
        // A fraction below `lo` is left to the next test: --threads 0 is out of range, --threads
        // 0.5 is told to be a whole number. Above `hi`, fractions are out of range as well.
        if (number.status == ParsedNumber::OutOfRange || number.value > hi ||
            (number.value < lo && number.value == std::floor(number.value)))
            return option + " " + QuoteArgument(v) + ": out of range" + range;
        if (number.value != std::floor(number.value))
            return option + " " + QuoteArgument(v) + ": expected a whole number of " + what;
        out = static_cast<int>(number.value);
        return {};
    };
    for (size_t k = 0; k < args.size(); ++k) {
        const std::string& a = args[k];
        auto value = [&](std::string& out) {
            if (k + 1 >= args.size()) return false;
            // Takes the next argument whatever it looks like, so --steps -5 is reported as out of
            // range and not as a missing value. Moving k on keeps the loop from reading the value
            // as an option.
            out = args[++k];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            // Ends the reading at once: arguments after --help are not checked, but an error
            // before it has already been returned.
            result.help = true;
            return result;
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--method") {
            if (!value(v)) return fail("--method needs a value: godunov, lax-wendroff or harten");
            o.methodGiven = true;
            if (v == "godunov")
                o.method = Godunov;
            else if (v == "lax-wendroff")
                o.method = LaxWendroff;
            else if (v == "harten")
                o.method = Harten;
            else
                return fail("--method " + QuoteArgument(v) +
                            ": unknown method (godunov, lax-wendroff, harten)");
        } else if (a == "--set") {
            if (!value(v)) return fail("--set needs NAME=VALUE");
            const std::string quoted = "--set " + QuoteArgument(v);
            // Splits at the first equals sign. "CFL=" leaves an empty text, which is not a number.
            const auto eq = v.find('=');
            if (eq == std::string::npos) return fail(quoted + ": expected NAME=VALUE");
            const std::string name = v.substr(0, eq), text = v.substr(eq + 1);
            const Field* f = FindField(name);
            if (!f)
                return fail(quoted +
                            ": unknown field (CFL Lt Nout Lx Ly Nx Ny Mx My Uo Po Ro G "
                            "ViscosityCoef)");
            const ParsedNumber number = ParseNumber(text);
            if (number.status == ParsedNumber::NotANumber) return fail(quoted + ": not a number");
            if (number.status == ParsedNumber::OutOfRange) return fail(quoted + ": out of range");
            if (f->kind == Kind::Int) {
                // Has to hold before ApplySettings converts the value to int, where a larger one
                // would be undefined.
                if (std::abs(number.value) > 2147483647.0)
                    return fail(quoted + ": out of range for an integer");
                if (number.value != std::floor(number.value))
                    return fail(quoted + ": " + name + " needs an integer");
            }
            // Kept in the order given, repeats included; the last one wins in ApplySettings, where
            // the ranges are checked too.
            o.sets.emplace_back(name, number.value);
        } else if (a == "--steps") {
            if (!value(v)) return fail("--steps needs a number of steps");
            int steps = 0;
            if (std::string e = wholeNumber(a, v, 0, 2147483647.0, "steps", steps); !e.empty())
                return fail(e);
            o.steps = steps;
        } else if (a == "--refine") {
            if (!value(v)) return fail("--refine needs a factor");
            if (std::string e = wholeNumber(a, v, 1, kMaxRefine, "cells", o.refine); !e.empty())
                return fail(e);
        } else if (a == "--threads") {
            if (!value(v)) return fail("--threads needs a number of threads");
            if (std::string e = wholeNumber(a, v, 1, kMaxThreads, "threads", o.threads); !e.empty())
                return fail(e);
        } else if (a == "--dump") {
            if (!value(v) || v.empty()) return fail("--dump needs a file name");
            o.dumpFile = v;
        } else {
            bool known = false;
            // The value is checked later by the module that owns the option. A name may stand in
            // extraOptions only once: the loop goes on after a match, and a second one would take
            // a further argument as its value.
            for (const std::string& e : extraOptions)
                if (a == e) {
                    if (!value(v)) return fail(a + " needs a value");
                    o.extra.emplace_back(a, v);
                    known = true;
                }
            for (const std::string& e : extraFlags)
                if (a == e) {
                    // A flag travels with an empty value, as `extra` holds pairs.
                    o.extra.emplace_back(a, std::string());
                    known = true;
                }
            if (!known) return fail("unknown argument " + QuoteArgument(a));
        }
    }
    result.options = std::move(o);
    return result;
}

// Checks first and stores afterwards, so an error leaves `params` untouched. After a success, do
// not call it again on the same `params` with a factor above 1: a grid size not given by --set
// would be multiplied once more.
std::string ApplySettings(const BatchOptions& options, FlowParams& params) {
    // Values as they will be: the defaults overridden by every --set.
    auto get = [&](const char* name, double fallback) {
        double v = fallback;
        for (const auto& [n, x] : options.sets)
            if (n == name) v = x;
        return v;
    };
    // The grid as it will be, refined; every value is a whole number within
    // the int range here, so the products are exact.
    const double K = options.refine;
    // In double because the products can leave the int range before they are checked. With Nx 400
    // and --refine 4 the grid gets 1600 cells along x; Mx and My grow by the same factor and keep
    // their proportion to it.
    const double Nx = K * get("Nx", params.Nx), Ny = K * get("Ny", params.Ny);
    const double Mx = K * get("Mx", params.Mx), My = K * get("My", params.My);
    const std::string refined = options.refine > 1 ? " (after --refine)" : "";
    if (Nx < 1 || Nx > kMaxGridSide) return "Nx must lie in 1 ... 65536" + refined;
    if (Ny < 1 || Ny > kMaxGridSide) return "Ny must lie in 1 ... 65536" + refined;
    // Both sides may be allowed and the grid still too large: 65536 x 1024 is exactly the limit,
    // 65536 x 1025 is refused.
    if (Nx * Ny > static_cast<double>(kMaxGridCells))
        return "Nx x Ny must be at most 67108864 cells" + refined;
    if (Mx < 0 || Mx > Nx) return "Mx must lie in 0 ... Nx";
    if (My < 0 || My > Ny) return "My must lie in 0 ... Ny";
    // Written as a negated comparison so that a NaN already in `params` is refused too; `Lx <= 0`
    // would let it through.
    if (!(get("Lx", params.Lx) > 0)) return "Lx must be greater than 0";
    if (!(get("Ly", params.Ly) > 0)) return "Ly must be greater than 0";
    if (!(get("Lt", params.Lt) >= 0)) return "Lt must be 0 or more";
    if (get("Nout", params.Nout) < 2) return "Nout must be 2 or more";
    if (!(get("CFL", params.CFL) >= 0)) return "CFL must be 0 or more";
    if (!(get("G", params.G) > 1)) return "G must be greater than 1";
    if (!(get("Po", params.Po) > 0)) return "Po must be greater than 0";
    if (!(get("Ro", params.Ro) > 0)) return "Ro must be greater than 0";

    for (const auto& [name, value] : options.sets) {
        // Not null, as ParseBatchOptions lets only names of the table into `sets`.
        const Field* f = FindField(name);
        if (f->kind == Kind::Int)
            (params.*(f->i)) = static_cast<int>(value);
        else
            (params.*(f->d)) = value;
    }
    // Must come after the loop, which has stored the sizes of --set without the refinement.
    params.Nx = static_cast<int>(Nx);
    params.Ny = static_cast<int>(Ny);
    params.Mx = static_cast<int>(Mx);
    params.My = static_cast<int>(My);
    // Stored whether or not --method was given; FinishRestore puts back the scheme of a run file.
    params.method = options.method;
    return {};
}

std::string CheckGridMemory(const FlowParams& params, int threads, int runs, bool pictures,
                            const MemoryBudget& available) {
    const int Nx = params.Nx, Ny = params.Ny;
    // A budget of 0 bytes switches the check off, and a grid outside the bounds gets no estimate.
    if (available.bytes == 0 || !GridWithinBounds(Nx, Ny)) return {};
    // hardware_concurrency may return 0; the sum below then still counts threadBytes once, through
    // threads + 1.
    if (threads <= 0) threads = static_cast<int>(std::thread::hardware_concurrency());
    const std::uint64_t field = FieldBytes(Nx, Ny);
    // The display data: nine quantities and the schlieren, 2.5 fields; each
    // run's solver thread and team members.
    const std::uint64_t one = SolverBytes(Nx, Ny, threads) + field +
                              (pictures ? 5 * field / 2 : 0) +
                              available.threadBytes * static_cast<std::uint64_t>(threads + 1);
    // Each run needs the whole amount for itself; a count below 1 is taken as one run. A need
    // equal to the budget still passes.
    const double need = static_cast<double>(one) * std::max(runs, 1);
    if (need <= static_cast<double>(available.bytes)) return {};
    const auto amount = [](double bytes) {
        char text[32];
        // Decimal units: 1.5e9 bytes read "1.5 GB", 999e6 read "999 MB".
        if (bytes >= 1e9)
            std::snprintf(text, sizeof text, "%.1f GB", bytes / 1e9);
        else
            std::snprintf(text, sizeof text, "%.0f MB", bytes / 1e6);
        return std::string(text);
    };
    // Stays empty for the machine's own memory; otherwise it names the limit that can be raised.
    const char* under = "";
    switch (available.limit) {
        case MemoryLimit::Machine:
            break;
        case MemoryLimit::Cgroup:
            under = " under the memory limit of its cgroup";
            break;
        case MemoryLimit::AddressSpace:
            under = " under the address-space limit (ulimit -v)";
            break;
        case MemoryLimit::DataSize:
            under = " under the data-size limit (ulimit -d)";
            break;
    }
    return "the grid " + std::to_string(Nx) + " x " + std::to_string(Ny) + " needs about " +
           amount(need) + " of memory, more than the " +
           amount(static_cast<double>(available.bytes)) + " available" + under;
}

}  // namespace aerostep::batch
