/*
 * Turns the one set of export options into files per scheme, plus a single JSON summary of the
 * whole comparison. Checking and writing both get their names from SchemeExports, so the places
 * tested before the run are those written after it. Errors come back as text, and an empty string
 * means success.
 */
#include "tools/batch/batch_compare_export.h"

#include "io/json_summary.h"
#include "platform/atomic_file.h"

namespace aerostep::batch {

namespace {

// The options of scheme `method`: its own --save, --vtk and --csv, nothing else.
ExportOptions SchemeExports(const ExportOptions& exports, int method) {
    // Starts from defaults, so --json stays unset here and the writer of one scheme is not asked
    // for the shared summary.
    ExportOptions o;
    // An option not given must stay empty: SchemeFileName would turn "" into ".godunov" and so ask
    // for a file nobody wanted.
    for (auto [from, to] : {std::pair{&exports.save, &o.save}, std::pair{&exports.vtk, &o.vtk},
                            std::pair{&exports.csv, &o.csv}})
        if (!from->empty()) *to = SchemeFileName(*from, method);
    o.schlierenK = exports.schlierenK;
    return o;
}

}  // namespace

// With both options given, only the --restore text is returned.
std::string CompareExportRefusal(const ExportOptions& exports) {
    if (!exports.restore.empty())
        return "--restore does not go with --compare: a run file holds one scheme's run, and "
               "the schemes of a comparison start together from the initial state";
    if (!exports.vtkEvery.empty())
        return "--vtk-every does not go with --compare: the schemes meet only at their common "
               "output instants; write each scheme's series by a run of its own (--method)";
    return {};
}

// Goes scheme by scheme and stops at the first place that is refused.
std::string CheckSchemeExportPlaces(const ExportOptions& exports, const std::vector<int>& methods) {
    for (int m : methods) {
        const ExportOptions o = SchemeExports(exports, m);
        const std::pair<const char*, const std::string*> files[] = {
            {"--save", &o.save}, {"--vtk", &o.vtk}, {"--csv", &o.csv}};
        for (const auto& [option, path] : files) {
            if (path->empty()) continue;
            if (const std::string e = CheckAtomicFilePlace(*path); !e.empty())
                return std::string(option) + " " + QuoteArgument(*path) + ": " + e;
        }
    }
    return {};
}

// Reads the live state, so call it once the runs have ended.
std::string WriteSchemeExports(const ExportOptions& exports, const Comparison& c, int k) {
    ExportWriter writer(SchemeExports(exports, c.Method(k)));
    return writer.WriteFinal(c.State(k), c.LastDt(k));
}

// Needs one message, seconds and computing entry per scheme, as BatchComparison::Run leaves them;
// they are indexed without a check.
std::string WriteCompareJson(const ExportOptions& exports, const Comparison& c,
                             const CompareOutcome& outcome, int status,
                             const std::string& failure) {
    if (exports.json.empty()) return {};
    io::ComparisonSummary s;
    s.status = status;
    s.failure = failure;
    // One FlowParams was given for all schemes, so the first one's parameters speak for the
    // comparison.
    s.params = LoadParams(c.State(0).params);
    for (int k = 0; k < c.Count(); ++k) {
        const std::string& message = outcome.message[k];
        // Each scheme has its own status beside the tool's: if only the second of three failed,
        // they read 0, 3, 0.
        s.schemes.push_back(RunSummaryOf(c.State(k), c.LastDt(k), outcome.seconds[k],
                                         message.empty() ? 0 : 3, message));
        s.schemes.back().computingSeconds = outcome.computing[k];
    }
    for (int a = 0; a < c.Count(); ++a)
        for (int b = a + 1; b < c.Count(); ++b) {
            const PairDifference p = c.Difference(a, b);
            io::PairSummary q;
            q.a = c.Method(a);
            q.b = c.Method(b);
            // The numbers below are copied whether or not the pair is valid; this flag tells a
            // reader if they count.
            q.valid = p.valid;
            for (int i = 0; i < 2; ++i) q.Jt[i] = p.Jt[i], q.Time[i] = p.Time[i];
            q.densityL1 = p.d.rhoL1;
            q.densityMax = p.d.rhoMax;
            q.pressureL1 = p.d.pL1;
            q.pressureMax = p.d.pMax;
            s.pairs.push_back(q);
        }
    return io::WriteJsonComparison(exports.json, s, io::Lang::English,
                                   "--json " + QuoteArgument(exports.json));
}

}  // namespace aerostep::batch
