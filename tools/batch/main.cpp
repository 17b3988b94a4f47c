// aerostep-batch: the flow solver without the window, for runs from the
// command line and for checks of the solver.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/memory_info.h"
#include "tools/batch/batch_compare.h"
#include "tools/batch/batch_compare_export.h"
#include "tools/batch/batch_export.h"
#include "tools/batch/batch_history.h"
#include "tools/batch/batch_options.h"
#include "tools/batch/batch_probes.h"
#include "tools/batch/batch_run.h"
#ifdef AEROSTEP_BATCH_PICTURES
#include "tools/batch/batch_compare_pictures.h"
#include "tools/batch/batch_pictures.h"
#include "tools/batch/batch_profiles.h"
#endif
#ifdef AEROSTEP_MOVIES
#include "tools/batch/batch_movie.h"
#endif
#include <unistd.h>

using namespace aerostep;
using namespace aerostep::batch;

namespace {

// Prints the message under the tool's name and hands `status` back unchanged, so a caller can
// report and leave in one `return Error(...)`. Callers that only want the line printed may ignore
// the result.
int Error(const std::string& message, int status) {
    std::fprintf(stderr, "aerostep-batch: %s\n", message.c_str());
    return status;
}

// What an interrupted run says of the movie it was recording: set before
// the run, written by the signal handler while g_movieNoticeLength > 0.
char g_movieNotice[256];
// Of this type because the signal handler may read it at any moment of the main code. It also
// bounds the text: g_movieNotice carries no terminator, and 0 means there is nothing to say.
volatile std::sig_atomic_t g_movieNoticeLength = 0;

#ifdef AEROSTEP_MOVIES
void SetMovieNotice(const std::string& text) {
    // The length goes to 0 before the text changes and is set again only when the copy is
    // complete, so a signal in between finds no notice instead of a half-written one.
    g_movieNoticeLength = 0;
    // Text beyond the 256 bytes of the buffer is cut off.
    const std::size_t n = std::min(text.size(), sizeof g_movieNotice);
    std::memcpy(g_movieNotice, text.data(), n);
    g_movieNoticeLength = static_cast<std::sig_atomic_t>(n);
}
#endif

// An interrupted run removes the output file it was writing, then ends as the
// signal would have ended it; the files from before stay as they were.
void OnSignal(int signal) {
    // Has to come before the raise below, which ends the process.
    RemovePendingAtomicFiles();
    if (g_movieNoticeLength > 0) [[maybe_unused]]
        const auto n = write(2, g_movieNotice, g_movieNoticeLength);
    // With the default action back in place, the raised signal ends the process, so the caller
    // sees a death by that signal and not an ordinary exit status. The signal is blocked while its
    // handler runs, so it takes effect as the handler returns.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void RemoveTemporariesOnSignals() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace

// Checks everything first, then runs, then writes. Anything refused before the run ends with
// status 2, a solver failure with 3, an output that fails after the run with 1, and success or the
// help text with 0. With --compare the work goes to CompareMain, and nothing below that branch is
// reached.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Each module names the options it understands. ParseBatchOptions accepts them by these lists
    // and passes them on in options.extra, where the module's own parser reads them later; an
    // option missing here would not get that far.
    std::vector<std::string> valueOptions = ExportValueOptions(), flagOptions;
    for (const std::string& o : InstrumentValueOptions()) valueOptions.push_back(o);
    for (const std::string& o : CompareValueOptions()) valueOptions.push_back(o);
    for (const std::string& o : HistoryValueOptions()) valueOptions.push_back(o);
#ifdef AEROSTEP_BATCH_PICTURES
    for (const std::string& o : PictureValueOptions()) valueOptions.push_back(o);
    flagOptions = PictureFlagOptions();
#endif
    const ParseResult parsed = ParseBatchOptions(args, valueOptions, flagOptions);
    if (parsed.help) {
        std::fputs(UsageText(), stdout);
        std::fputs(ExportUsageText(), stdout);
        std::fputs(InstrumentUsageText(), stdout);
        std::fputs(HistoryUsageText(), stdout);
#ifdef AEROSTEP_BATCH_PICTURES
        std::fputs(PictureUsageText(), stdout);
#endif
        std::fputs(CompareUsageText(), stdout);
        return 0;
    }
    if (!parsed.options) return Error(parsed.error, 2);
    const BatchOptions& options = *parsed.options;

    // Every argument and every output place is checked before the run, so
    // that a mistake costs no computing and no file.
    auto state = std::make_unique<FlowState>();
    ExportOptions exportOptions;
    if (const std::string e = ParseExportOptions(options.extra, exportOptions); !e.empty())
        return Error(e, 2);
    // CompareList gives a null pointer when --compare was not given, so it serves as the test for
    // that mode throughout.
    if (CompareList(options.extra))
        if (const std::string e = CompareExportRefusal(exportOptions); !e.empty())
            return Error(e, 2);
    std::unique_ptr<RunSnapshot> start;
    // The order matters: the snapshot is loaded first, --set is applied to the parameters after
    // that, and FinishRestore then sees the parameters as the run will use them. Without a restore
    // `start` stays null and RunBatch begins from the initial state.
    if (!exportOptions.restore.empty()) {
        start = std::make_unique<RunSnapshot>();
        const std::string e = LoadRestore(exportOptions, options, state->params, *start);
        if (!e.empty()) return Error(e, 2);
    }
    const std::string error = ApplySettings(options, state->params);
    if (!error.empty()) return Error("--set: " + error, 2);
    if (start) FinishRestore(options, state->params, *start);
    InstrumentOptions instruments;
    // Taken only after the settings are applied, since the probes, profile lines and profile views
    // are checked against this grid.
    const ChannelGrid grid = ChannelGridOf(state->params);
    if (const std::string e = ParseInstrumentOptions(options.extra, instruments); !e.empty())
        return Error(e, 2);
    if (const std::string e = CheckInstruments(instruments, grid); !e.empty()) return Error(e, 2);
#ifndef AEROSTEP_BATCH_PICTURES
    // The code that writes profiles is compiled only with the Qt parts, so without this refusal
    // the option would be accepted and produce nothing.
    if (!instruments.profiles.empty())
        return Error("--profile needs aerostep-batch built with the Qt parts", 2);
#endif
    // The comparison returns before the probe and profile files are written, so these options
    // would otherwise be dropped silently.
    if (CompareList(options.extra) &&
        (!instruments.probes.empty() || !instruments.profiles.empty()))
        return Error("--probe and --profile do not go with --compare", 2);
    std::string historyFile;
    if (const std::string e = ParseHistoryOption(options.extra, historyFile); !e.empty())
        return Error(e, 2);
    if (CompareList(options.extra) && !historyFile.empty())
        return Error("--history does not go with --compare", 2);
#ifdef AEROSTEP_BATCH_PICTURES
    PictureOptions pictureOptions;
    const std::string pictureError = ParsePictureOptions(options.extra, pictureOptions);
    if (!pictureError.empty()) return Error(pictureError, 2);
    if (const std::string e = CheckProfileViews(pictureOptions, grid); !e.empty())
        return Error(e, 2);
    if (CompareList(options.extra))
        for (const PictureView& v : pictureOptions.views)
            if (v.schlieren) return Error("--views schlieren does not go with --compare", 2);
#ifndef AEROSTEP_MOVIES
    if (!pictureOptions.movie.empty())
        return Error("--movie needs aerostep-batch built with FFmpeg's libraries", 2);
#endif
    if (!pictureOptions.movie.empty() && CompareList(options.extra))
        return Error("--movie does not go with --compare", 2);
    if (!pictureOptions.movie.empty())
        if (const std::string e = CheckAtomicFilePlace(pictureOptions.movie); !e.empty())
            return Error("--movie " + QuoteArgument(pictureOptions.movie) + ": " + e, 2);
#endif
    // The memory the run will take, against what the machine has, before
    // anything of the grid is allocated.
    {
        // One run unless a comparison asks for more: a list of three methods gives 3. A list that
        // does not parse leaves 1 here, and its error is reported when the comparison parses it
        // again.
        int runs = 1;
        if (const std::string* list = CompareList(options.extra)) {
            std::vector<int> methods;
            if (ParseCompareList(*list, methods).empty()) runs = static_cast<int>(methods.size());
        }
        bool pictures = false;
#ifdef AEROSTEP_BATCH_PICTURES
        pictures = !pictureOptions.dir.empty() || !pictureOptions.movie.empty();
#endif
        if (const std::string e =
                CheckGridMemory(state->params, options.threads, runs, pictures, AvailableMemory());
            !e.empty())
            return Error(e, 2);
    }
    // Empty when no dump is asked for or its place is usable, otherwise the full error text. It is
    // a lambda because it is asked again after each step that may create directories: with the
    // same name for the dump and the picture directory, the first check can pass and the next one
    // fail.
    auto dumpPlace = [&]() -> std::string {
        if (options.dumpFile.empty()) return {};
        const std::string place = CheckAtomicFilePlace(options.dumpFile);
        return place.empty() ? place : "--dump " + QuoteArgument(options.dumpFile) + ": " + place;
    };
    if (const std::string place = dumpPlace(); !place.empty()) return Error(place, 2);
#ifdef AEROSTEP_BATCH_PICTURES
    if (!pictureOptions.dir.empty()) {
        if (const std::string place = PreparePictureDirectory(pictureOptions.dir); !place.empty())
            return Error(place, 2);
        // Once more: the picture directory may just have taken the dump's name.
        if (const std::string place = dumpPlace(); !place.empty()) return Error(place, 2);
    }
#endif
    // After the pictures' directory, which may have taken an output's name.
    if (const std::string e = PrepareExportPlaces(exportOptions); !e.empty()) return Error(e, 2);
    if (const std::string place = PrepareInstrumentDirectory(instruments); !place.empty())
        return Error(place, 2);
    // The last look, after the export places and the instrument directory have been prepared.
    if (const std::string place = dumpPlace(); !place.empty()) return Error(place, 2);
    RemoveTemporariesOnSignals();
    ExportWriter exports(exportOptions);

    // Schemes side by side: their own run, table, dumps and pictures.
    if (const std::string* list = CompareList(options.extra)) {
        std::vector<int> methods;
        if (const std::string e = ParseCompareList(*list, methods); !e.empty()) return Error(e, 2);
        ComparePictureHooks hooks;
#ifdef AEROSTEP_BATCH_PICTURES
        // Declared before the writer, so that the writer is destroyed first and the application
        // object outlives it.
        std::unique_ptr<OffscreenApplication> app;
        std::unique_ptr<ComparePictureWriter> writer;
        if (!pictureOptions.dir.empty()) {
            app = std::make_unique<OffscreenApplication>(options.quiet);
            writer = std::make_unique<ComparePictureWriter>(pictureOptions);
            hooks.write = [&](const Comparison& c, std::uint64_t instant) {
                return writer->Write(c, instant);
            };
            hooks.error = [&] { return writer->Error(); };
            hooks.every = pictureOptions.every;
        }
#endif
        return CompareMain(options, state->params, methods, hooks, exportOptions);
    }

    std::unique_ptr<ProbeSet> probes;
    std::vector<int> probeIds;
    // The ids are collected in the order of instruments.probes, which WriteProbeFiles relies on to
    // match each history with its file name.
    if (!instruments.probes.empty()) {
        probes = std::make_unique<ProbeSet>();
        for (const ProbeRequest& p : instruments.probes) probeIds.push_back(probes->Add(p.x, p.y));
    }

    std::unique_ptr<RunHistory> history;
    if (!historyFile.empty()) history = std::make_unique<RunHistory>();

    std::function<void()> onPictures;
#ifdef AEROSTEP_BATCH_PICTURES
    std::unique_ptr<OffscreenApplication> app;
    std::unique_ptr<PictureWriter> pictures;
    // A plain bool is enough: the solver thread sets it during the run, and this thread reads it
    // only after RunBatch has joined that thread.
    bool picturesFailed = false;
    if (!pictureOptions.dir.empty() || !pictureOptions.movie.empty())
        app = std::make_unique<OffscreenApplication>(options.quiet);
    if (!pictureOptions.dir.empty()) {
        pictures = std::make_unique<PictureWriter>(pictureOptions);
        // At every output instant, on the solver thread between two steps.
        if (pictureOptions.every) onPictures = [&] { picturesFailed |= !pictures->Write(*state); };
    }
#endif
#ifdef AEROSTEP_MOVIES
    // A frame at every output instant; the encoder works on its own thread.
    std::unique_ptr<MovieRecorder> movie;
    bool movieFailed = false;
    if (!pictureOptions.movie.empty()) {
        movie = std::make_unique<MovieRecorder>(pictureOptions);
        // Opened before the run, so that a movie that cannot be started costs no computing.
        if (const std::string e = movie->Open(); !e.empty()) return Error(e, 2);
        SetMovieNotice("aerostep-batch: interrupted: the movie " +
                       QuoteArgument(pictureOptions.movie) +
                       " is not written; the file of that name is left as it was\n");
        // The earlier hook is captured by value, before the assignment. Captured by reference,
        // onPictures would be this very lambda and call itself without end. The copy is empty when
        // no pictures are due during the run, hence the test before the call. After the first
        // failed frame no more are added.
        onPictures = [&, pictureHook = onPictures] {
            if (pictureHook) pictureHook();
            if (!movieFailed) movieFailed = !movie->AddFrame(*state);
        };
    }
#endif

    // Blocks until the solver thread is joined, so the state, probes and history can be read below
    // without locks. Probes and history are null when not asked for, and then nothing is recorded.
    const BatchOutcome outcome = RunBatch(options, *state, stderr, onPictures, start.get(),
                                          exports.OutputHook(), probes.get(), history.get());
    if (outcome.status != 0) std::fprintf(stderr, "%s\n", outcome.message.c_str());
    WriteSummary(*state, outcome, stdout);
    // The JSON summary, last, with the status the tool ends with.
    const auto finish = [&](int status, const std::string& failure) {
        // A JSON file that cannot be written turns status 0 into 1, but does not hide an earlier
        // failure: 3 stays 3.
        const std::string e = exports.WriteJson(*state, outcome, status, failure);
        return e.empty() || status != 0 ? status : Error(e, 1);
    };
    const auto fail = [&](const std::string& message) {
        return finish(Error(message, 1), message);
    };
    // A failed run leaves the files of earlier runs as they are.
#ifdef AEROSTEP_MOVIES
    if (movie && outcome.status != 0) {
        movie->Abort();
        Error("--movie " + QuoteArgument(pictureOptions.movie) +
                  ": not written, the run failed; the file of that name is left as it was",
              0);
    }
#endif
    if (outcome.status != 0) return finish(outcome.status, outcome.message);
#ifdef AEROSTEP_MOVIES
    if (movie) {
        // Cleared before Finish, because from then on the movie may already be in place and the
        // notice would be untrue.
        g_movieNoticeLength = 0;
        const std::string e = movie->Finish();
        if (!e.empty()) return fail(e);
    }
#endif
#ifdef AEROSTEP_BATCH_PICTURES
    // After a failed write during the run, the final picture is not attempted.
    if (pictures && (picturesFailed || !pictures->Write(*state))) return fail(pictures->Error());
#endif
    // Each step runs only if the one before succeeded, so Commit is not reached after a failed
    // WriteDump. In that case the AtomicFile itself may have no error text, and "write failed"
    // stands in.
    if (!options.dumpFile.empty()) {
        AtomicFile dump;
        if (!dump.Open(options.dumpFile) || !WriteDump(*state, outcome.lastDt, dump.Stream()) ||
            !dump.Commit())
            return fail("--dump " + QuoteArgument(options.dumpFile) + ": " +
                        (dump.Error().empty() ? "write failed" : dump.Error()));
    }
    // From here on the first output that fails ends the tool with 1; those already written stay,
    // and the later ones are skipped.
    if (const std::string e = exports.FinishSeries(); !e.empty()) return fail(e);
    if (const std::string e = exports.WriteFinal(*state, outcome.lastDt); !e.empty())
        return fail(e);
    if (history) {
        if (const std::string e = WriteHistoryFile(historyFile, *history); !e.empty())
            return fail(e);
        // Only a remark, the status is unchanged: with a capacity of 1000 and Jt at 1500, the file
        // holds the last 1000 of 1500 steps. Jt is atomic, so load() is needed to pass a plain int
        // to fprintf.
        if (!options.quiet && state->Jt > history->Capacity())
            std::fprintf(stderr,
                         "aerostep-batch: --history: the file holds the last %d of %d steps\n",
                         history->Capacity(), state->Jt.load());
    }
    if (probes) {
        if (const std::string e = WriteProbeFiles(instruments, *probes, probeIds); !e.empty())
            return fail(e);
        if (!options.quiet && state->Jt > probes->Capacity())
            std::fprintf(stderr,
                         "aerostep-batch: --probe: the files hold the last %d of %d steps\n",
                         probes->Capacity(), state->Jt.load());
    }
#ifdef AEROSTEP_BATCH_PICTURES
    if (const std::string e = WriteProfileFiles(instruments, *state); !e.empty()) return fail(e);
#endif
    // The status is 0 here, since a failed run has returned above; only the JSON summary can still
    // turn it into 1.
    return finish(outcome.status, {});
}
