#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "solver/flow_state.h"

namespace aerostep::batch {

struct BatchOptions {
    int method = LaxWendroff;
    std::vector<std::pair<std::string, double>> sets;  // FlowParams field, value
    std::optional<int> steps;                          // stop after this many steps
    std::string dumpFile;
    bool quiet = false;
    // Options of other parts of the tool (pictures), passed on unparsed.
    std::vector<std::pair<std::string, std::string>> extra;
};

struct ParseResult {
    std::optional<BatchOptions> options;
    std::string error;  // one line naming the argument, when options is empty
    bool help = false;
};

// Parses the command line. `extraOptions` names further options that take one
// value each, `extraFlags` further options without a value; both are collected
// in BatchOptions::extra (a flag with an empty value).
ParseResult ParseBatchOptions(const std::vector<std::string>& args,
                              const std::vector<std::string>& extraOptions = {},
                              const std::vector<std::string>& extraFlags = {});

// Stores the --set values into params, after the grid and the gas have been
// checked against the limits the parameters dialog keeps. Returns an error
// text, or an empty string.
std::string ApplySettings(const BatchOptions& options, FlowParams& params);

// A whole text that is one finite number, in any locale.
std::optional<double> ParseNumber(const std::string& text);

const char* UsageText();

}  // namespace aerostep::batch
