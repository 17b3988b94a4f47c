#pragma once

// aerostep-batch --compare: two or three schemes side by side in lockstep
// (solver/comparison.h), the table of their results and differences, one
// dump per scheme; the other files are batch_compare_export.h's.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "solver/comparison.h"
#include "tools/batch/batch_export.h"
#include "tools/batch/batch_options.h"

namespace aerostep::batch {

// The option for ParseBatchOptions (one value).
std::vector<std::string> CompareValueOptions();
const char* CompareUsageText();

// The --compare value among the options passed on, null when not given.
const std::string* CompareList(const std::vector<std::pair<std::string, std::string>>& extra);

// "godunov,harten,lax-wendroff": two or three distinct schemes. Returns an
// error text naming the argument, or "".
std::string ParseCompareList(const std::string& text, std::vector<int>& methods);

// The command-line name of a scheme: godunov, lax-wendroff, harten.
const char* SchemeCliName(int method);

// The dump file of one scheme: the scheme's name before the extension of the
// file name ("run.txt" -> "run.godunov.txt", "run" -> "run.godunov").
std::string SchemeFileName(const std::string& file, int method);

// What the comparison hands back besides the states.
struct CompareOutcome {
    int status = 0;                    // 0 every scheme done, 3 one or more failed
    std::vector<double> seconds;       // wall time of each scheme until it stopped
    std::vector<double> computing;     // of it, the time it computed (not waiting)
    std::vector<std::string> message;  // each scheme's failure message (as a run's), or ""
};

// Runs the comparison to the end of every run (or options.steps steps each).
// `onInstant` runs at every common output instant, on a solver thread, while
// the states hold still. Progress goes to `progress` unless options.quiet.
class BatchComparison {
  public:
    BatchComparison(const BatchOptions& options, const FlowParams& params,
                    const std::vector<int>& methods, std::FILE* progress);
    ~BatchComparison();

    CompareOutcome Run(const std::function<void(const Comparison&)>& onInstant = {});
    // Valid after Run: every solver thread has ended.
    const Comparison& Result() const { return *m_comparison; }

  private:
    class Link;
    const BatchOptions& m_options;
    std::unique_ptr<Link> m_link;
    std::unique_ptr<Comparison> m_comparison;
};

// The table: per scheme Jt, Time, wall seconds until it stopped and its own
// computing seconds, density and pressure ranges;
// per pair the L1 and maximum differences of density and pressure at their
// last common output instant.
void WriteCompareTable(const Comparison& c, const CompareOutcome& outcome, std::FILE* out);

// Pictures of a comparison: write(c, instant) draws and writes them (instant
// 0 at the end of the runs, else the count of common instants) and returns
// false on failure, error() then saying why.
struct ComparePictureHooks {
    std::function<bool(const Comparison&, std::uint64_t instant)> write;
    std::function<std::string()> error;
    bool every = false;  // also at every common output instant
};

// aerostep-batch --compare from the parsed options and the parameters:
// checks the places of the schemes' files, runs, prints the table on stdout
// and the failures on stderr, writes the dumps, the exports of `exports` and
// the pictures, the JSON summary last. Returns the exit status.
int CompareMain(const BatchOptions& options, const FlowParams& params,
                const std::vector<int>& methods, const ComparePictureHooks& pictures,
                const ExportOptions& exports);

}  // namespace aerostep::batch
