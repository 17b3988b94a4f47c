#pragma once

// The end-of-run summary as JSON, for studies that collect results. Its
// layout is io/summary.schema.json (JSON Schema, draft 2020-12); the format
// is versioned by its "format" and "version" members.
#include <optional>
#include <string>
#include <vector>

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
    // In a comparison, the scheme's own computing time: its wall time less
    // what it waited for the others; not written for a run alone.
    std::optional<double> computingSeconds;
    ValueRange density, pressure;
    int fluidCells = 0;
    int nonFiniteCells = 0;  // fluid cells whose density or pressure is not finite
    int status = 0;          // the exit status of the tool
    std::string failure;     // the failure message, "" when none
};

// One pair of a comparison at its last common output instant: the L1 (mean
// of |A - B| over the interior fluid cells) and largest differences.
struct PairSummary {
    int a = 0, b = 0;    // the two methods
    bool valid = false;  // whether the two have met at an output instant
    int Jt[2] = {0, 0};
    double Time[2] = {0, 0};
    double densityL1 = 0, densityMax = 0, pressureL1 = 0, pressureMax = 0;
};

// A comparison of schemes: the tool's status and failure, the parameters
// they share, each scheme's own summary and the pairs' differences.
struct ComparisonSummary {
    int status = 0;
    std::string failure;
    ParamValues params;
    std::vector<RunSummary> schemes;
    std::vector<PairSummary> pairs;
};

// Method's name in the command line's spelling (godunov, lax-wendroff,
// harten), "" for an unknown value.
const char* MethodKey(int method);

std::string SummaryJson(const RunSummary& summary);
// The same format with the member "comparison" in place of the run's
// members; each scheme's object is its SummaryJson.
std::string ComparisonJson(const ComparisonSummary& summary);

// Writes the JSON atomically. Returns "" or a one-line error naming the file.
std::string WriteJsonSummary(const std::string& path, const RunSummary& summary,
                             Lang lang = Lang::English, const std::string& name = {});
std::string WriteJsonComparison(const std::string& path, const ComparisonSummary& summary,
                                Lang lang = Lang::English, const std::string& name = {});

}  // namespace aerostep::io
