/*
 * Reads --history, formats the recorded steps as CSV and writes them in one go. WriteHistoryFile
 * takes a copy of the history, has HistoryCsv build the whole text in memory and commits it
 * through an AtomicFile.
 */
#include "tools/batch/batch_history.h"

#include "platform/atomic_file.h"
#include "tools/batch/batch_options.h"
#include "tools/batch/batch_run.h"

namespace aerostep::batch {

std::vector<std::string> HistoryValueOptions() {
    return {"--history"};
}

const char* HistoryUsageText() {
    return "  --history FILE  write the run's history as CSV, one row per time step:\n"
           "                  Jt,Time,dt,residual_l1,residual_max,mass,energy\n"
           "                  (the last 100000 steps)\n";
}

std::string ParseHistoryOption(const std::vector<std::pair<std::string, std::string>>& extra,
                               std::string& file) {
    for (const auto& [name, value] : extra) {
        if (name != "--history") continue;
        if (value.empty()) return "--history needs a file";
        // Checked while parsing, so a bad place is reported before the run and not after it.
        if (const std::string place = CheckAtomicFilePlace(value); !place.empty())
            return "--history " + QuoteArgument(value) + ": " + place;
        file = value;
    }
    return {};
}

std::string HistoryCsv(const std::vector<HistoryRow>& rows) {
    std::string out = "Jt,Time,dt,residual_l1,residual_max,mass,energy\n";
    for (const HistoryRow& r : rows) {
        out += std::to_string(r.Jt);
        // The order must match the header's columns after Jt. Without rows the result is the
        // header alone.
        for (double v : {r.Time, r.dt, r.residualL1, r.residualMax, r.mass, r.energy})
            out += ',' + Format17g(v);
        out += '\n';
    }
    return out;
}

std::string WriteHistoryFile(const std::string& file, const RunHistory& history) {
    HistoryCopy copy;
    history.Read(copy);
    const std::string text = HistoryCsv(copy.rows);
    AtomicFile out;
    // The chain stops at the first step that fails, so Commit is reached only after a complete
    // write.
    if (!out.Open(file) || !out.Write(text.data(), text.size()) || !out.Commit())
        return "--history: cannot write " + QuoteArgument(file) +
               (out.Error().empty() ? "" : ": " + out.Error());
    return {};
}

}  // namespace aerostep::batch
