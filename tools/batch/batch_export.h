#pragma once

// Files of aerostep-batch besides the dump and the pictures: the run file
// (--save, --restore), VTK (--vtk, --vtk-every), CSV (--csv) and the JSON
// summary (--json).
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "io/json_summary.h"
#include "io/vtk_writer.h"
#include "solver/run_snapshot.h"
#include "tools/batch/batch_options.h"
#include "tools/batch/batch_run.h"

namespace aerostep::batch {

struct ExportOptions {
    std::string save, restore, vtk, vtkEvery, csv, json;  // empty: not asked for
    double schlierenK = kDefaultSchlierenK;               // --schlieren-k
};

// The options for ParseBatchOptions, each with a value.
std::vector<std::string> ExportValueOptions();
const char* ExportUsageText();

// Reads the options passed on by ParseBatchOptions. Returns an error text
// naming the argument, or "".
std::string ParseExportOptions(const std::vector<std::pair<std::string, std::string>>& extra,
                               ExportOptions& out);

// Reads --schlieren-k into k (left alone without it). Returns an error text
// naming the argument, or "".
std::string ParseSchlierenK(const std::vector<std::pair<std::string, std::string>>& extra,
                            double& k);

// The parameters that act only through a reset, which a restored run does
// not take: --set may not change them with --restore.
bool IsResetOnlyParameter(const std::string& name);

// With --restore: reads the run file into `start` and its parameters into
// `params`, and refuses a --set of a reset-only parameter. Returns an error
// text naming the argument, or "". ApplySettings then applies --set and
// --method; FinishRestore keeps the file's scheme unless --method was given
// and takes the parameters into the snapshot.
std::string LoadRestore(const ExportOptions& exports, const BatchOptions& options,
                        FlowParams& params, RunSnapshot& start);
void FinishRestore(const BatchOptions& options, const FlowParams& params, RunSnapshot& start);

// Checks every output place before the run; creates the --vtk-every
// directory if it is missing. Returns an error text naming the argument, or "".
std::string PrepareExportPlaces(const ExportOptions& exports);

// The JSON summary's members for a run that ended in `state`.
io::RunSummary RunSummaryOf(const FlowState& state, double lastDt, double seconds, int status,
                            const std::string& failure);

// Writes a VTK series on a thread of its own: the solver thread only copies
// the state into a free buffer and goes on computing while the file is
// written. It waits only when every buffer is still waiting to be written.
class SeriesWriter {
  public:
    SeriesWriter(const std::string& dir, const std::string& option,
                 double schlierenK = kDefaultSchlierenK);
    ~SeriesWriter();
    SeriesWriter(const SeriesWriter&) = delete;
    SeriesWriter& operator=(const SeriesWriter&) = delete;

    // Queues the state of an output instant; the same Jt again (a redraw
    // without a step) is not written twice.
    void Add(const FlowState& state, double dt);
    // Writes what is queued and ends the thread. Returns the first failure,
    // naming the option and the file, or "".
    std::string Finish();

  private:
    void Loop();

    static constexpr int kBuffers = 3;
    io::VtkSeries m_series;
    std::string m_option;  // "--vtk-every 'DIR'" for the messages
    std::mutex m_mutex;    // guards everything below
    std::condition_variable m_cv;
    std::vector<std::unique_ptr<RunSnapshot>> m_free;
    std::deque<std::unique_ptr<RunSnapshot>> m_queue;
    int m_lastJt = -1;
    bool m_done = false;
    std::string m_error;
    std::thread m_thread;  // last: started once the rest is ready
};

// Writes the files of a run.
class ExportWriter {
  public:
    explicit ExportWriter(ExportOptions options);

    // For --vtk-every: the hook of RunBatch at each output instant (solver
    // thread), empty without it.
    std::function<void(const FlowState&, double)> OutputHook();
    // Finishes the series; its first failure, "" when none.
    std::string FinishSeries();
    // After a run that did not fail: --save, --vtk and --csv. Returns an
    // error text naming the argument, or "".
    std::string WriteFinal(const FlowState& state, double lastDt);
    // --json, whatever the run's outcome: `status` and `failure` as the tool
    // exits. Returns an error text naming the argument, or "".
    std::string WriteJson(const FlowState& state, const BatchOutcome& outcome, int status,
                          const std::string& failure);

  private:
    ExportOptions m_options;
    std::unique_ptr<SeriesWriter> m_series;
    std::unique_ptr<RunSnapshot> m_snapshot;
};

}  // namespace aerostep::batch
