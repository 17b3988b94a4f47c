#pragma once

// The end-of-run summary as JSON, for studies that collect results. Its
// layout is io/summary.schema.json (JSON Schema, draft 2020-12); the format
// is versioned by its "format" and "version" members.
#include <string>

#include "io/io_text.h"
#include "solver/run_snapshot.h"

namespace aerostep::io {

// A [min, max] range of the fluid cells' finite values; none when every
// fluid cell is non-finite.
struct ValueRange {
    bool any = false;
    double min = 0, max = 0;
};

struct RunSummary {
    ParamValues params;
    int Jt = 0;
    double Time = 0;
    double dt = 0;       // the last time step
    double seconds = 0;  // wall-clock time of the run
    ValueRange density, pressure;
    int fluidCells = 0;
    int nonFiniteCells = 0;  // fluid cells whose density or pressure is not finite
    int status = 0;          // the exit status of the tool
    std::string failure;     // the failure message, "" when none
};

// Method's name in the command line's spelling (godunov, lax-wendroff,
// harten), "" for an unknown value.
const char* MethodKey(int method);

std::string SummaryJson(const RunSummary& summary);

// Writes the JSON atomically. Returns "" or a one-line error naming the file.
std::string WriteJsonSummary(const std::string& path, const RunSummary& summary,
                             Lang lang = Lang::English, const std::string& name = {});

}  // namespace aerostep::io
