#pragma once

// Probes and profiles of aerostep-batch: --probe X,Y, --profile x=X or
// y=Y, --probe-out DIR. The probes' histories and the profiles' final values
// go into CSV files, one per probe or line.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "solver/grid_geometry.h"
#include "solver/probes.h"

namespace aerostep::batch {

struct ProbeRequest {
    double x = 0.0, y = 0.0;
    std::string text;  // as typed, for messages
};

// A profile line as asked: the axis it runs along and where it crosses the
// other one (Row: "y=Y"; Column: "x=X").
struct ProfileRequest {
    LineAxis axis = LineAxis::Row;
    double at = 0.0;
    std::string text;  // as typed, for messages
};

struct InstrumentOptions {
    std::vector<ProbeRequest> probes;
    std::vector<ProfileRequest> profiles;
    std::string dir = ".";  // where the CSV files go
};

// The instrument options for ParseBatchOptions, and their help lines.
std::vector<std::string> InstrumentValueOptions();
const char* InstrumentUsageText();

// Reads --probe, --profile and --probe-out from the options passed on by
// ParseBatchOptions: the syntax only. Returns an error text naming the
// argument, or "".
std::string ParseInstrumentOptions(const std::vector<std::pair<std::string, std::string>>& extra,
                                   InstrumentOptions& out);
// "x=X" or "y=Y", X and Y numbers; false for anything else.
bool ParseProfileLine(const std::string& text, ProfileRequest& out);

// Checks the probes and lines against the grid the parameters describe (a
// point outside the channel or inside the step, a line outside the channel
// or covered by the step) and that no two of them write the same file.
// Returns an error text naming the argument, or "".
std::string CheckInstruments(const InstrumentOptions& options, const ChannelGrid& grid);

// Creates the output directory if it is missing and checks that it takes
// the files. Returns an error text naming --probe-out, or "".
std::string PrepareInstrumentDirectory(const InstrumentOptions& options);

// A coordinate in a file name: the shortest decimal that reads back to the
// same double (0.5, 1, 1e-05), whatever it was typed as.
std::string FileNameNumber(double v);
// "x<X>" or "y<Y>": a line in file names.
std::string LineTag(const ProfileRequest& line);
// "probe-<X>-<Y>.csv" and "profile-x<X>.csv" / "profile-y<Y>.csv".
std::string ProbeFileName(const ProbeRequest& probe);
std::string ProfileFileName(const ProfileRequest& line);

// The CSV header of the nine quantities, ",R,P,E,M,H,S,U,Ux,Uy" (U for |U|).
const char* QuantityCsvColumns();

// "Jt,Time,R,P,E,M,H,S,U,Ux,Uy", then one line a sample, numbers as %.17g.
// Returns false when the stream failed.
bool WriteProbeCsv(const ProbeHistory& history, std::FILE* out);

// Writes the history of each of options.probes, whose ids in `probes` are
// `ids` (in order), into its file in options.dir. Returns an error text, or "".
std::string WriteProbeFiles(const InstrumentOptions& options, const ProbeSet& probes,
                            const std::vector<int>& ids);

}  // namespace aerostep::batch
