/*
 * Turns a finished run's figures into one JSON object and writes it to disk. SummaryJson appends
 * the members to a single string in a fixed order, passing doubles through Number, free text
 * through String and the density and pressure extremes through Range, which puts null where there
 * is no value. WriteJsonSummary hands the finished text to WriteWholeFile, so nothing reaches the
 * disk until the object is complete.
 */
#include "io/json_summary.h"

#include <cmath>
#include <cstdio>

namespace aerostep::io {

namespace {

void Number(std::string& out, double v) {
    if (std::isfinite(v))
        AppendNumber(out, v);
    else
        out += "null";  // JSON has no infinities and no NaN
}

// A JSON string: quotes, backslashes and control characters escaped; the
// UTF-8 of the rest passed on as it is.
void String(std::string& out, const std::string& text) {
    out += '"';
    for (const char ch : text) {
        // Unsigned, because where char is signed the UTF-8 bytes from 0x80 up would be negative
        // and pass the c < 0x20 test below.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04x", c);
            out += hex;
        } else {
            out += ch;
        }
    }
    out += '"';
}

// With any false, min and max are only their defaults of 0, so null is written rather than a false
// range of 0 to 0.
void Range(std::string& out, const ValueRange& r) {
    if (!r.any) {
        out += "null";
        return;
    }
    out += "{\"min\": ";
    Number(out, r.min);
    out += ", \"max\": ";
    Number(out, r.max);
    out += "}";
}

}  // namespace

const char* MethodKey(int method) {
    switch (method) {
        case Godunov:
            return "godunov";
        case LaxWendroff:
            return "lax-wendroff";
        case Harten:
            return "harten";
        default:
            return "";
    }
}

std::string SummaryJson(const RunSummary& s) {
    const ParamValues& p = s.params;
    std::string out = "{\n  \"format\": \"aerostep-summary\",\n  \"version\": 1,\n  \"status\": ";
    out += std::to_string(s.status);
    out += ",\n  \"failure\": ";
    if (s.failure.empty())
        out += "null";
    else
        String(out, s.failure);
    out += ",\n  \"method\": ";
    String(out, MethodKey(p.method));
    out += ",\n  \"method_name\": ";
    String(out, MethodName(p.method));
    out += ",\n  \"parameters\": {";
    // The integers share the table as doubles: an int converts exactly, and AppendNumber prints
    // 200.0 as 200, with no point.
    const struct {
        const char* name;
        double v;
    } params[] = {{"CFL", p.CFL},
                  {"Lt", p.Lt},
                  {"Nout", double(p.Nout)},
                  {"Lx", p.Lx},
                  {"Ly", p.Ly},
                  {"Nx", double(p.Nx)},
                  {"Ny", double(p.Ny)},
                  {"Mx", double(p.Mx)},
                  {"My", double(p.My)},
                  {"Uo", p.Uo},
                  {"Po", p.Po},
                  {"Ro", p.Ro},
                  {"G", p.G},
                  {"ViscosityCoef", p.ViscosityCoef}};
    bool first = true;
    for (const auto& q : params) {
        // The comma goes before each member but the first, so none is left trailing, which JSON
        // forbids.
        out += first ? "\n    \"" : ",\n    \"";
        first = false;
        out += q.name;
        out += "\": ";
        Number(out, q.v);
    }
    out += "\n  },\n  \"Jt\": " + std::to_string(s.Jt) + ",\n  \"Time\": ";
    Number(out, s.Time);
    out += ",\n  \"dt\": ";
    Number(out, s.dt);
    out += ",\n  \"seconds\": ";
    Number(out, s.seconds);
    out += ",\n  \"density\": ";
    Range(out, s.density);
    out += ",\n  \"pressure\": ";
    Range(out, s.pressure);
    out += ",\n  \"fluid_cells\": " + std::to_string(s.fluidCells);
    out += ",\n  \"non_finite_cells\": " + std::to_string(s.nonFiniteCells);
    out += "\n}\n";
    return out;
}

std::string WriteJsonSummary(const std::string& path, const RunSummary& summary, Lang lang,
                             const std::string& name) {
    return WriteWholeFile(path, SummaryJson(summary), lang, name);
}

}  // namespace aerostep::io
