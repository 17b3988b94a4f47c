/*
 * Builds the summary texts by appending to one string, with layout, commas and indentation written
 * by hand. The helpers append a value each; numbers and strings that JSON cannot hold as they are
 * get replaced or escaped there. ComparisonJson reuses SummaryJson for each scheme and indents the
 * result, so the members of a solo run are spelt in one place. The two Write functions build the
 * whole text first and pass it to WriteWholeFile.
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
        // As unsigned char, UTF-8 bytes from 0x80 up compare as 128 to 255; as a signed char they
        // would be negative and pass the c < 0x20 test below.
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
            // The longest result is six characters and the terminating zero, as for byte 0x1f,
            // which gives a backslash and u001f, so eight bytes suffice.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04x", c);
            out += hex;
        } else {
            out += ch;
        }
    }
    out += '"';
}

void Range(std::string& out, const ValueRange& r) {
    // Without a finite value min and max mean nothing, so null takes the place of the whole
    // object.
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

// The parameters as an object whose members stand one a line, indented by
// `pad` and two more spaces.
void Parameters(std::string& out, const ParamValues& p, const std::string& pad) {
    // The order here is the order in the file. The integer parameters go through double as well,
    // which holds an int exactly, and "%.17g" prints 200.0 as 200, without a decimal point.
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
    out += '{';
    bool first = true;
    for (const auto& q : params) {
        // The separator goes before each member, so the last one has no trailing comma, which JSON
        // does not allow.
        out += first ? "\n" : ",\n";
        out += pad + "  \"";
        first = false;
        out += q.name;
        out += "\": ";
        Number(out, q.v);
    }
    out += "\n" + pad + "}";
}

}  // namespace

// These strings go into the summaries as well, so changing one changes what readers of the files
// must match.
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
    // Each later piece opens with the comma that ends the member before it, so an optional member
    // can be left out without upsetting the punctuation.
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
    out += ",\n  \"parameters\": ";
    Parameters(out, p, "  ");
    out += ",\n  \"Jt\": " + std::to_string(s.Jt) + ",\n  \"Time\": ";
    Number(out, s.Time);
    out += ",\n  \"dt\": ";
    Number(out, s.dt);
    out += ",\n  \"seconds\": ";
    Number(out, s.seconds);
    if (s.computingSeconds) {
        out += ",\n  \"computing_seconds\": ";
        Number(out, *s.computingSeconds);
    }
    out += ",\n  \"density\": ";
    Range(out, s.density);
    out += ",\n  \"pressure\": ";
    Range(out, s.pressure);
    out += ",\n  \"fluid_cells\": " + std::to_string(s.fluidCells);
    out += ",\n  \"non_finite_cells\": " + std::to_string(s.nonFiniteCells);
    out += "\n}\n";
    return out;
}

std::string ComparisonJson(const ComparisonSummary& c) {
    std::string out = "{\n  \"format\": \"aerostep-summary\",\n  \"version\": 1,\n  \"status\": ";
    out += std::to_string(c.status);
    out += ",\n  \"failure\": ";
    if (c.failure.empty())
        out += "null";
    else
        String(out, c.failure);
    out += ",\n  \"parameters\": ";
    Parameters(out, c.params, "  ");
    out += ",\n  \"comparison\": {\n    \"schemes\": [";
    // Each scheme's summary as a solo run writes it, four spaces further in
    // (its strings hold no raw line breaks).
    for (std::size_t k = 0; k < c.schemes.size(); ++k) {
        std::string solo = SummaryJson(c.schemes[k]);
        // Drops the line break after the closing brace; the loop below would otherwise add an
        // indent after it, and the comma would begin a new line.
        solo.pop_back();
        out += k == 0 ? "\n      " : ",\n      ";
        for (const char ch : solo) {
            out += ch;
            if (ch == '\n') out += "      ";
        }
    }
    out += "\n    ],\n    \"pairs\": [";
    for (std::size_t k = 0; k < c.pairs.size(); ++k) {
        const PairSummary& q = c.pairs[k];
        out += k == 0 ? "\n      {\"a\": " : ",\n      {\"a\": ";
        String(out, MethodKey(q.a));
        out += ", \"b\": ";
        String(out, MethodKey(q.b));
        // A pair that never met has no values to give.
        const auto integer = [&](const char* name, int v) {
            // The name is written even when the pair never met, so that each pair has the same
            // members.
            out += std::string(", \"") + name + "\": ";
            out += q.valid ? std::to_string(v) : std::string("null");
        };
        const auto real = [&](const char* name, double v) {
            out += std::string(", \"") + name + "\": ";
            // A difference that is not finite also comes out as null, through Number, so a null
            // alone does not tell that the pair never met; all the values being null does.
            if (q.valid)
                Number(out, v);
            else
                out += "null";
        };
        integer("Jt_a", q.Jt[0]);
        integer("Jt_b", q.Jt[1]);
        real("Time_a", q.Time[0]);
        real("Time_b", q.Time[1]);
        real("density_L1", q.densityL1);
        real("density_max", q.densityMax);
        real("pressure_L1", q.pressureL1);
        real("pressure_max", q.pressureMax);
        out += '}';
    }
    // Closes in turn the pairs array, the comparison object and the top object.
    out += "\n    ]\n  }\n}\n";
    return out;
}

std::string WriteJsonSummary(const std::string& path, const RunSummary& summary, Lang lang,
                             const std::string& name) {
    return WriteWholeFile(path, SummaryJson(summary), lang, name);
}

std::string WriteJsonComparison(const std::string& path, const ComparisonSummary& summary,
                                Lang lang, const std::string& name) {
    return WriteWholeFile(path, ComparisonJson(summary), lang, name);
}

}  // namespace aerostep::io
