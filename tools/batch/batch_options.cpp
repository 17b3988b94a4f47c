#include "tools/batch/batch_options.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace aerostep::batch {

namespace {

enum class Kind { Double, Int };

struct Field {
    const char* name;
    Kind kind;
    std::atomic<double> FlowParams::*d;
    std::atomic<int> FlowParams::*i;
};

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

std::optional<double> ParseNumber(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') {  // from_chars takes no plus sign
        ++first;
        if (first != last && (*first == '+' || *first == '-')) return std::nullopt;
    }
    if (first == last) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

const char* UsageText() {
    return "usage: aerostep-batch [--method godunov|lax-wendroff|harten] [--set NAME=VALUE ...]\n"
           "                      [--steps N] [--dump FILE] [--quiet]\n"
           "  NAME is one of CFL Lt Nout Lx Ly Nx Ny Mx My Uo Po Ro G ViscosityCoef.\n"
           "  Without --steps the run goes on until Time passes Lt.\n";
}

ParseResult ParseBatchOptions(const std::vector<std::string>& args,
                              const std::vector<std::string>& extraOptions,
                              const std::vector<std::string>& extraFlags) {
    ParseResult result;
    BatchOptions o;
    auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };
    for (size_t k = 0; k < args.size(); ++k) {
        const std::string& a = args[k];
        auto value = [&](std::string& out) {
            if (k + 1 >= args.size()) return false;
            out = args[++k];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            result.help = true;
            return result;
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--method") {
            if (!value(v)) return fail("--method needs a value: godunov, lax-wendroff or harten");
            if (v == "godunov")
                o.method = Godunov;
            else if (v == "lax-wendroff")
                o.method = LaxWendroff;
            else if (v == "harten")
                o.method = Harten;
            else
                return fail("--method: unknown method '" + v + "' (godunov, lax-wendroff, harten)");
        } else if (a == "--set") {
            if (!value(v)) return fail("--set needs NAME=VALUE");
            const auto eq = v.find('=');
            if (eq == std::string::npos) return fail("--set " + v + ": expected NAME=VALUE");
            const std::string name = v.substr(0, eq), text = v.substr(eq + 1);
            const Field* f = FindField(name);
            if (!f) return fail("--set " + v + ": unknown field '" + name + "'");
            const auto number = ParseNumber(text);
            if (!number) return fail("--set " + v + ": '" + text + "' is not a number");
            if (f->kind == Kind::Int &&
                (*number != std::floor(*number) || std::abs(*number) > 2147483647.0))
                return fail("--set " + v + ": " + name + " needs an integer");
            o.sets.emplace_back(name, *number);
        } else if (a == "--steps") {
            if (!value(v)) return fail("--steps needs a number of steps");
            const auto number = ParseNumber(v);
            if (!number || *number != std::floor(*number) || *number < 0 || *number > 2147483647.0)
                return fail("--steps " + v + ": expected a whole number of steps, 0 or more");
            o.steps = static_cast<int>(*number);
        } else if (a == "--dump") {
            if (!value(v) || v.empty()) return fail("--dump needs a file name");
            o.dumpFile = v;
        } else {
            bool known = false;
            for (const std::string& e : extraOptions)
                if (a == e) {
                    if (!value(v)) return fail(a + " needs a value");
                    o.extra.emplace_back(a, v);
                    known = true;
                }
            for (const std::string& e : extraFlags)
                if (a == e) {
                    o.extra.emplace_back(a, std::string());
                    known = true;
                }
            if (!known) return fail("unknown argument '" + a + "'");
        }
    }
    result.options = std::move(o);
    return result;
}

std::string ApplySettings(const BatchOptions& options, FlowParams& params) {
    // Values as they will be: the defaults overridden by every --set.
    auto get = [&](const char* name, double fallback) {
        double v = fallback;
        for (const auto& [n, x] : options.sets)
            if (n == name) v = x;
        return v;
    };
    const double Nx = get("Nx", params.Nx), Ny = get("Ny", params.Ny);
    const double Mx = get("Mx", params.Mx), My = get("My", params.My);
    if (Nx < 1 || Nx > kMaxNx) return "Nx must lie in 1 ... 240";
    if (Ny < 1 || Ny > kMaxNy) return "Ny must lie in 1 ... 80";
    if (Mx < 0 || Mx > Nx) return "Mx must lie in 0 ... Nx";
    if (My < 0 || My > Ny) return "My must lie in 0 ... Ny";
    if (!(get("Lx", params.Lx) > 0)) return "Lx must be greater than 0";
    if (!(get("Ly", params.Ly) > 0)) return "Ly must be greater than 0";
    if (!(get("Lt", params.Lt) >= 0)) return "Lt must be 0 or more";
    if (get("Nout", params.Nout) < 2) return "Nout must be 2 or more";
    if (!(get("CFL", params.CFL) >= 0)) return "CFL must be 0 or more";
    if (!(get("G", params.G) > 1)) return "G must be greater than 1";
    if (!(get("Po", params.Po) > 0)) return "Po must be greater than 0";
    if (!(get("Ro", params.Ro) > 0)) return "Ro must be greater than 0";

    for (const auto& [name, value] : options.sets) {
        const Field* f = FindField(name);
        if (f->kind == Kind::Int)
            (params.*(f->i)) = static_cast<int>(value);
        else
            (params.*(f->d)) = value;
    }
    params.method = options.method;
    return {};
}

}  // namespace aerostep::batch
