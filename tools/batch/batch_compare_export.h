#pragma once

// The files of aerostep-batch --compare besides the dumps and the pictures:
// --save, --vtk and --csv once per scheme, named as the dumps are
// (SchemeFileName), and one JSON summary (--json) of the whole comparison.
#include <string>
#include <vector>

#include "solver/comparison.h"
#include "tools/batch/batch_compare.h"
#include "tools/batch/batch_export.h"

namespace aerostep::batch {

// Why an option of `exports` does not go with --compare, or "".
std::string CompareExportRefusal(const ExportOptions& exports);

// Checks the place of every scheme's file. Returns an error text naming the
// argument and the file, or "".
std::string CheckSchemeExportPlaces(const ExportOptions& exports, const std::vector<int>& methods);

// Writes scheme k's --save, --vtk and --csv files from its final state.
// Returns an error text naming the argument and the file, or "".
std::string WriteSchemeExports(const ExportOptions& exports, const Comparison& c, int k);

// Writes the --json summary, when asked for: each scheme as its solo run
// would say it (status 3 and its message when it failed, else 0), each pair's
// differences as the table gives them, and the tool's `status` and `failure`.
// Returns an error text naming the argument, or "".
std::string WriteCompareJson(const ExportOptions& exports, const Comparison& c,
                             const CompareOutcome& outcome, int status, const std::string& failure);

}  // namespace aerostep::batch
