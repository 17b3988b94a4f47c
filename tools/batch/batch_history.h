#pragma once

// The run's history of aerostep-batch (--history FILE.csv): one row per time
// step, written once the run is done.
#include <string>
#include <utility>
#include <vector>

#include "solver/run_history.h"

namespace aerostep::batch {

// The options for ParseBatchOptions (each with a value) and their help.
std::vector<std::string> HistoryValueOptions();
const char* HistoryUsageText();

// Reads --history from the options passed on by ParseBatchOptions and checks
// that the file can be written there. Returns an error text naming the
// argument, or "".
std::string ParseHistoryOption(const std::vector<std::pair<std::string, std::string>>& extra,
                               std::string& file);

// The CSV: the header "Jt,Time,dt,residual_l1,residual_max,mass,energy",
// then the rows, every number as Format17g writes it.
std::string HistoryCsv(const std::vector<HistoryRow>& rows);

// Writes the history atomically. Returns an error text naming the file, or "".
std::string WriteHistoryFile(const std::string& file, const RunHistory& history);

}  // namespace aerostep::batch
