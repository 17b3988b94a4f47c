// aerostep-batch: the flow solver without the window, for runs from the
// command line and for checks of the solver.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tools/batch/batch_options.h"
#include "tools/batch/batch_run.h"

using namespace aerostep;
using namespace aerostep::batch;

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const ParseResult parsed = ParseBatchOptions(args);
    if (parsed.help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    if (!parsed.options) {
        std::fprintf(stderr, "aerostep-batch: %s\n", parsed.error.c_str());
        return 2;
    }
    const BatchOptions& options = *parsed.options;

    auto state = std::make_unique<FlowState>();
    const std::string error = ApplySettings(options, state->params);
    if (!error.empty()) {
        std::fprintf(stderr, "aerostep-batch: --set: %s\n", error.c_str());
        return 2;
    }
    std::FILE* dump = nullptr;
    if (!options.dumpFile.empty() && !(dump = std::fopen(options.dumpFile.c_str(), "w"))) {
        std::fprintf(stderr, "aerostep-batch: --dump %s: cannot open the file for writing\n",
                     options.dumpFile.c_str());
        return 2;
    }

    const BatchOutcome outcome = RunBatch(options, *state, stderr);
    if (outcome.status != 0) std::fprintf(stderr, "%s\n", outcome.message.c_str());
    WriteSummary(*state, outcome, stdout);
    if (dump) {
        const bool written = WriteDump(*state, outcome.lastDt, dump);
        if (std::fclose(dump) != 0 || !written) {
            std::fprintf(stderr, "aerostep-batch: --dump %s: write failed\n",
                         options.dumpFile.c_str());
            return outcome.status != 0 ? outcome.status : 1;
        }
    }
    return outcome.status;
}
