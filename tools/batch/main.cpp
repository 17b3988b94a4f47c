// aerostep-batch: the flow solver without the window, for runs from the
// command line and for checks of the solver.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/batch/batch_options.h"
#include "tools/batch/batch_run.h"
#ifdef AEROSTEP_BATCH_PICTURES
#include "tools/batch/batch_pictures.h"
#endif

using namespace aerostep;
using namespace aerostep::batch;

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
#ifdef AEROSTEP_BATCH_PICTURES
    const ParseResult parsed = ParseBatchOptions(args, PictureValueOptions(), PictureFlagOptions());
#else
    const ParseResult parsed = ParseBatchOptions(args);
#endif
    if (parsed.help) {
        std::fputs(UsageText(), stdout);
#ifdef AEROSTEP_BATCH_PICTURES
        std::fputs(PictureUsageText(), stdout);
#endif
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

    std::function<void()> onPictures;
#ifdef AEROSTEP_BATCH_PICTURES
    PictureOptions pictureOptions;
    const std::string pictureError = ParsePictureOptions(options.extra, pictureOptions);
    if (!pictureError.empty()) {
        std::fprintf(stderr, "aerostep-batch: %s\n", pictureError.c_str());
        return 2;
    }
    std::unique_ptr<QGuiApplication> app;
    std::unique_ptr<PictureWriter> pictures;
    bool picturesFailed = false;
    if (!pictureOptions.dir.empty()) {
        app = MakeOffscreenApplication(argc, argv);
        pictures = std::make_unique<PictureWriter>(pictureOptions);
        // At every output instant, on the solver thread between two steps.
        if (pictureOptions.every) onPictures = [&] { picturesFailed |= !pictures->Write(*state); };
    }
#endif

    const BatchOutcome outcome = RunBatch(options, *state, stderr, onPictures);
    if (outcome.status != 0) std::fprintf(stderr, "%s\n", outcome.message.c_str());
    WriteSummary(*state, outcome, stdout);
#ifdef AEROSTEP_BATCH_PICTURES
    if (pictures && (picturesFailed || !pictures->Write(*state))) {
        std::fprintf(stderr, "aerostep-batch: %s\n", pictures->Error().c_str());
        return outcome.status != 0 ? outcome.status : 1;
    }
#endif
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
