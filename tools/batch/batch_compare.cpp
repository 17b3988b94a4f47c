/*
 * Runs two or three schemes side by side from one command line and reports on them. CompareMain
 * checks the output places, lets BatchComparison drive the solver threads to their end, prints the
 * table, then writes pictures, dumps and exports, with the JSON summary last. Link is where the
 * threads meet: the solver side reports common instants and stops to it, while the calling thread
 * sleeps until AllStopped. That thread reads the states after Shutdown has joined the solvers.
 * Each scheme's failure text travels in CompareOutcome, where it decides whether the scheme's
 * files are written and which status the tool ends with.
 */
#include "tools/batch/batch_compare.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "io/json_summary.h"
#include "platform/atomic_file.h"
#include "tools/batch/batch_compare_export.h"
#include "tools/batch/batch_run.h"

namespace aerostep::batch {

namespace {

using Clock = std::chrono::steady_clock;

// The schemes ParseCompareList can recognise; one left out here is refused as unknown even if
// SchemeCliName has a name for it.
const int kMethods[] = {Godunov, LaxWendroff, Harten};

}  // namespace

std::vector<std::string> CompareValueOptions() {
    return {"--compare"};
}

const char* CompareUsageText() {
    return "  --compare LIST  run two or three schemes side by side, e.g.\n"
           "                  godunov,harten,lax-wendroff; prints a table of each run and\n"
           "                  of each pair's differences; --dump FILE writes one file per\n"
           "                  scheme (FILE with the scheme's name before its extension),\n"
           "                  and so do --save, --vtk and --csv; --json FILE writes one\n"
           "                  summary of every scheme's run and every pair's differences;\n"
           "                  --png DIR the side-by-side pictures and difference maps;\n"
           "                  --probe, --profile, --restore and --vtk-every do not go with it\n";
}

// The loop runs on after a match, so the last --compare given wins. The result points into `extra`
// and is good only while that vector stays unchanged.
const std::string* CompareList(const std::vector<std::pair<std::string, std::string>>& extra) {
    const std::string* list = nullptr;
    for (const auto& [name, value] : extra)
        if (name == "--compare") list = &value;
    return list;
}

// Parsing, table and file names all go through here, so the name a user types is the one that
// comes back in the output.
const char* SchemeCliName(int method) {
    const char* key = io::MethodKey(method);
    return *key ? key : "unknown";
}

// `methods` is assigned only once the whole list has passed; on an error the caller's vector keeps
// what it held.
std::string ParseCompareList(const std::string& text, std::vector<int>& methods) {
    const std::string quoted = "--compare " + QuoteArgument(text);
    std::vector<int> out;
    std::size_t start = 0;
    // `<=` gives an empty name its own turn: for "godunov," (size 8) start becomes 8 after the
    // comma, the name is "" and is refused as unknown. After a real last name start is size + 1
    // and the loop ends.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string name = text.substr(start, end - start);
        int method = -1;
        for (int m : kMethods)
            if (name == SchemeCliName(m)) method = m;
        if (method < 0)
            return quoted + ": unknown scheme " + QuoteArgument(name) +
                   " (godunov, lax-wendroff, harten)";
        if (std::find(out.begin(), out.end(), method) != out.end())
            return quoted + ": " + name + " is named twice";
        out.push_back(method);
        start = end + 1;
    }
    // How many schemes make a valid list is left to Comparison, so the parser cannot accept a list
    // that the solver's own rule rejects.
    if (!Comparison::ValidMethods(out)) return quoted + ": expected two or three schemes";
    methods = std::move(out);
    return {};
}

std::string SchemeFileName(const std::string& file, int method) {
    // The base name's start is needed to judge the dot: in "out.d/run" base is 6 and the dot is at
    // 3, so the result is "out.d/run.godunov". Only the last extension counts: "run.tar.gz"
    // becomes "run.tar.godunov.gz".
    const std::size_t slash = file.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = file.rfind('.');
    // A dot that starts the name (".txt") or lies in the directory is no extension.
    if (dot == std::string::npos || dot <= base) dot = file.size();
    return file.substr(0, dot) + "." + SchemeCliName(method) + file.substr(dot);
}

// The batch stands in for the comparison window: progress once per common
// instant, the time each scheme stopped, and the end of every run.
class BatchComparison::Link : public ComparisonLink {
  public:
    // A null m_progress is how quiet is remembered. The options are kept by reference and must
    // outlive the link.
    Link(const BatchOptions& options, std::FILE* progress, int count)
        : m_options(options), m_progress(options.quiet ? nullptr : progress), m_stopped(count) {}

    // Must come before Comparison::Start: the callback and the start time are later read without
    // the lock.
    void Begin(const std::function<void(const Comparison&)>& onInstant) {
        m_onInstant = onInstant;
        m_start = Clock::now();
    }
    // The callback gets every common instant; only the progress line is thinned out by time.
    void UpdateAllPictures(const Comparison& c) override {
        if (m_onInstant) m_onInstant(c);
        ShowProgress(c, false);
    }
    // The time since Begin, waits for the other schemes included; Run subtracts those to get the
    // computing time.
    void SchemeStopped(int index) override {
        std::lock_guard lock(m_mutex);
        m_stopped[index] = std::chrono::duration<double>(Clock::now() - m_start).count();
    }
    void AllStopped() override {
        {
            // Set under the lock, or the waiter could test the flag, miss the notification and
            // sleep for good.
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_cv.notify_all();
    }
    void WaitUntilFinished() {
        std::unique_lock lock(m_mutex);
        // The predicate covers both a finish that came before this wait and a spurious wake-up.
        m_cv.wait(lock, [this] { return m_finished; });
    }
    std::vector<double> Seconds() {
        std::lock_guard lock(m_mutex);
        return m_stopped;
    }
    // The slowest run's share of Lt (or of the steps), and each scheme's Time.
    void ShowProgress(const Comparison& c, bool last) {
        if (!m_progress) return;
        const auto now = Clock::now();
        // At most ten updates a second, except the last one, which must show the final times.
        if (!last && now - m_lastProgress < std::chrono::milliseconds(100)) return;
        m_lastProgress = now;
        double share = 100.0;
        std::string times;
        for (int k = 0; k < c.Count(); ++k) {
            const FlowState& s = c.State(k);
            const double Lt = s.params.Lt;
            const int steps = m_options.steps.value_or(-1);
            // With a step limit the share counts steps: 250 of 1000 is 25. Without one it counts
            // time: 0.3 of Lt 1.2 is 25 too. A limit of 0 or an Lt of 0 or less counts as done,
            // which also keeps the divisions away from zero.
            const double one = steps > 0               ? 100.0 * s.Jt / steps
                               : steps == 0 || Lt <= 0 ? 100.0
                                                       : 100.0 * s.Time / Lt;
            share = std::min(share, one);
            char text[96];
            std::snprintf(text, sizeof text, "  %s Time=%.4f", SchemeCliName(c.Method(k)),
                          s.Time.load());
            times += text;
        }
        // The carriage return lets each update overwrite the one before; only the last ends the
        // line. Without a newline the text may stay in the buffer, hence the flush.
        std::fprintf(m_progress, "\r%5.1f%%%s%s", std::min(100.0, share), times.c_str(),
                     last ? "\n" : "");
        std::fflush(m_progress);
    }

  private:
    const BatchOptions& m_options;
    std::FILE* m_progress;
    std::function<void(const Comparison&)> m_onInstant;
    Clock::time_point m_start{}, m_lastProgress{};
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_finished = false;
    std::vector<double> m_stopped;
};

// m_link is declared before m_comparison and so is built first; the Comparison is handed a link
// that already exists.
BatchComparison::BatchComparison(const BatchOptions& options, const FlowParams& params,
                                 const std::vector<int>& methods, std::FILE* progress)
    : m_options(options),
      m_link(std::make_unique<Link>(options, progress, static_cast<int>(methods.size()))),
      m_comparison(std::make_unique<Comparison>(params, methods, *m_link)) {}

// Defined here because unique_ptr needs the full Link type to delete it. The explicit reset keeps
// the order right even if the members are rearranged.
BatchComparison::~BatchComparison() {
    m_comparison.reset();  // joins the solver threads before the link goes
}

// Blocks until every scheme has stopped. Threads, step limit and callback are set before Start, so
// that the runs begin with them in place.
CompareOutcome BatchComparison::Run(const std::function<void(const Comparison&)>& onInstant) {
    Comparison& c = *m_comparison;
    c.SetThreads(m_options.threads);
    if (m_options.steps) c.SetStepLimit(*m_options.steps);
    m_link->Begin(onInstant);
    // As the program starts: Running and RunEvent first, then the threads.
    c.Start();
    c.Resume();
    m_link->WaitUntilFinished();
    c.Shutdown();  // joined: the states are ours to read from here on
    // After the join no solver thread can write to the progress line any more.
    m_link->ShowProgress(c, true);
    CompareOutcome outcome;
    outcome.seconds = m_link->Seconds();
    // A scheme that stopped after 12.0 s and waited 4.5 s computed for 7.5 s. The clamp keeps
    // small disagreements between the two measurements from giving a negative time.
    for (int k = 0; k < c.Count(); ++k)
        outcome.computing.push_back(std::max(0.0, outcome.seconds[k] - c.WaitedSeconds(k)));
    for (int k = 0; k < c.Count(); ++k) {
        std::string message = c.FailureText(k);
        // The next step's scan would halt on what the last step left: a run
        // that ends there has failed all the same.
        Data& data = m_comparison->Solver(k);
        // Asked only when the run left no failure text, so an earlier message is not replaced.
        if (message.empty() && data.ReportUnsoundCell(c.Method(k))) message = data.FailureText();
        if (!message.empty()) {
            message = SolverFailureLine(c.State(k).Jt, message) + "\n" + message;
            outcome.status = 3;
        }
        // Pushed for successful schemes too, as "": readers index this vector by scheme.
        outcome.message.push_back(message);
    }
    return outcome;
}

namespace {

// Bounds in the wrong order mean an empty range. A NaN bound fails the comparison as well and
// prints "none".
std::string Range(double lo, double hi) {
    return lo <= hi ? Format17g(lo) + " .. " + Format17g(hi) : std::string("none");
}

}  // namespace

// The header and row formats repeat the same column widths; change them together.
void WriteCompareTable(const Comparison& c, const CompareOutcome& outcome, std::FILE* out) {
    std::fprintf(out, "%-13s %-7s %-7s %-24s %-8s %-9s %-44s %s\n", "scheme", "status", "Jt",
                 "Time", "seconds", "computing", "density", "pressure");
    for (int k = 0; k < c.Count(); ++k) {
        const FlowState& s = c.State(k);
        const FluidRanges r = FluidRangesOf(s);
        const bool failed =
            k < static_cast<int>(outcome.message.size()) && !outcome.message[k].empty();
        // An outcome with too few entries is accepted here: a missing time prints as 0 and a
        // missing message counts as "done".
        const auto at = [k](const std::vector<double>& v) {
            return k < static_cast<int>(v.size()) ? v[k] : 0.0;
        };
        std::fprintf(out, "%-13s %-7s %-7d %-24s %-8.3f %-9.3f %-44s %s\n",
                     SchemeCliName(c.Method(k)), failed ? "failed" : "done", s.Jt.load(),
                     Format17g(s.Time).c_str(), at(outcome.seconds), at(outcome.computing),
                     Range(r.rhoMin, r.rhoMax).c_str(), Range(r.pMin, r.pMax).c_str());
    }
    std::fprintf(out, "\n%-27s %-17s %-24s %-24s %-24s %s\n", "pair (A - B)", "Jt A, B",
                 "density L1", "density max", "pressure L1", "pressure max");
    // b starts above a, so each pair appears once: three schemes give 0-1, 0-2 and 1-2.
    for (int a = 0; a < c.Count(); ++a)
        for (int b = a + 1; b < c.Count(); ++b) {
            const PairDifference p = c.Difference(a, b);
            const std::string name =
                std::string(SchemeCliName(c.Method(a))) + " - " + SchemeCliName(c.Method(b));
            // The pair keeps its row, so the reader sees that it was considered, but its numbers
            // are not used.
            if (!p.valid) {
                std::fprintf(out, "%-27s none\n", name.c_str());
                continue;
            }
            const std::string jt = std::to_string(p.Jt[0]) + ", " + std::to_string(p.Jt[1]);
            std::fprintf(out, "%-27s %-17s %-24s %-24s %-24s %s\n", name.c_str(), jt.c_str(),
                         Format17g(p.d.rhoL1).c_str(), Format17g(p.d.rhoMax).c_str(),
                         Format17g(p.d.pL1).c_str(), Format17g(p.d.pMax).c_str());
        }
}

// Ends with 2 when a file's place is refused before the run, 1 when writing output fails, 3 when a
// scheme failed, else 0.
int CompareMain(const BatchOptions& options, const FlowParams& params,
                const std::vector<int>& methods, const ComparePictureHooks& pictures,
                const ExportOptions& exports) {
    const auto error = [](const std::string& message, int status) {
        std::fprintf(stderr, "aerostep-batch: %s\n", message.c_str());
        return status;
    };
    // Checked before any computing, so a bad path does not cost a whole run.
    if (!options.dumpFile.empty())
        for (int m : methods) {
            const std::string file = SchemeFileName(options.dumpFile, m);
            if (const std::string place = CheckAtomicFilePlace(file); !place.empty())
                return error("--dump " + QuoteArgument(file) + ": " + place, 2);
        }
    if (const std::string e = CheckSchemeExportPlaces(exports, methods); !e.empty())
        return error(e, 2);
    // Progress goes to stderr, which leaves stdout to the table.
    BatchComparison run(options, params, methods, stderr);
    bool picturesFailed = false;
    std::function<void(const Comparison&)> onInstant;
    if (pictures.write && pictures.every)
        onInstant = [&](const Comparison& c) {
            // Runs on a solver thread. After the first failure no more pictures are tried, but the
            // schemes run on, so the table still comes out; the error is reported after it.
            if (!picturesFailed) picturesFailed = !pictures.write(c, c.Instants());
        };
    const CompareOutcome outcome = run.Run(onInstant);
    const Comparison& c = run.Result();
    std::string firstFailure;
    for (int k = 0; k < c.Count(); ++k)
        if (!outcome.message[k].empty()) {
            const std::string line =
                std::string(SchemeCliName(c.Method(k))) + ": " + outcome.message[k];
            std::fprintf(stderr, "%s\n", line.c_str());
            if (firstFailure.empty()) firstFailure = line;
        }
    WriteCompareTable(c, outcome, stdout);
    std::fflush(stdout);
    // The JSON summary, last, with the status the tool ends with.
    const auto finish = [&](int status, const std::string& failure) {
        // The summary holds the status as it stood before this write; a failed write can only turn
        // a 0 into 1.
        const std::string e = WriteCompareJson(exports, c, outcome, status, failure);
        return e.empty() || status != 0 ? status : error(e, 1);
    };
    // A failed picture, dump or export still gets its JSON summary, with status 1 and this
    // message, even where a scheme had failed with 3.
    const auto fail = [&](const std::string& message) {
        return finish(error(message, 1), message);
    };
    // The files of a scheme that failed are left as they were.
    if (pictures.write && (picturesFailed || !pictures.write(c, 0))) return fail(pictures.error());
    // The first write error ends the loop; files already committed for earlier schemes stay.
    for (int k = 0; k < c.Count(); ++k) {
        if (!outcome.message[k].empty()) continue;
        if (!options.dumpFile.empty()) {
            const std::string file = SchemeFileName(options.dumpFile, c.Method(k));
            AtomicFile dump;
            // Commit comes last in the chain, so a dump that failed halfway is never committed.
            // WriteDump can fail without AtomicFile having an error text, hence the fallback
            // wording.
            if (!dump.Open(file) || !WriteDump(c.State(k), c.LastDt(k), dump.Stream()) ||
                !dump.Commit())
                return fail("--dump " + QuoteArgument(file) + ": " +
                            (dump.Error().empty() ? "write failed" : dump.Error()));
        }
        if (const std::string e = WriteSchemeExports(exports, c, k); !e.empty()) return fail(e);
    }
    return finish(outcome.status, firstFailure);
}

}  // namespace aerostep::batch
