#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/memory_info.h"
#include "solver/flow_state.h"

namespace aerostep::batch {

struct BatchOptions {
    int method = LaxWendroff;
    bool methodGiven = false;                          // --method was on the command line
    std::vector<std::pair<std::string, double>> sets;  // FlowParams field, value
    std::optional<int> steps;                          // stop after this many steps
    int refine = 1;   // Nx, Ny, Mx and My of the problem multiplied by it
    int threads = 0;  // threads of the solver's worker team; 0: the hardware threads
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

// Stores the --set values into params, with Nx, Ny, Mx and My multiplied by
// --refine, after the grid has been checked against the bounds any grid
// keeps (GridWithinBounds) and the gas against the limits the parameters
// dialog keeps. Returns an error text, or an empty string.
std::string ApplySettings(const BatchOptions& options, FlowParams& params);

// Why `runs` solver objects of the grid of params, each with a team of
// `threads` (0: the hardware threads), do not fit into the memory
// `available`, with a copy of their arrays for the outputs, with `pictures`
// the display data, and under an address-space limit their threads' stacks:
// "" when they fit or the available bytes are 0 (unknown). The line names
// the limit that leaves the least, unless it is the machine's memory.
std::string CheckGridMemory(const FlowParams& params, int threads, int runs, bool pictures,
                            const MemoryBudget& available);

// The largest --refine.
constexpr int kMaxRefine = 16;

// A whole text that is one finite number, in any locale.
struct ParsedNumber {
    enum Status { Ok, NotANumber, OutOfRange } status = NotANumber;
    double value = 0.0;
};
ParsedNumber ParseNumber(const std::string& text);

// An argument quoted for a one-line message: in single quotes, control
// characters, line and paragraph separators, direction marks, bytes that are
// not UTF-8, quotes and backslashes escaped, and cut with "..." after
// kQuotedLength characters.
constexpr int kQuotedLength = 60;
std::string QuoteArgument(const std::string& text);

// The largest --threads value.
constexpr int kMaxThreads = 1024;

const char* UsageText();

}  // namespace aerostep::batch
