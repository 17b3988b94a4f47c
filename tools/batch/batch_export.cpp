/*
 * Parses the export options of a batch run, checks their places before the run, loads a run file
 * to start from and writes the results. SeriesWriter passes snapshots from the solver thread
 * through a queue to a thread of its own; a fixed pool of buffers goes round between m_free and
 * m_queue under one mutex. ExportWriter owns that writer, if a series was asked for, and one more
 * snapshot for the final files. A restore needs LoadRestore before the settings are applied and
 * FinishRestore after them. Failures are handed on as texts, and an empty text means success.
 */
#include "tools/batch/batch_export.h"

#include <filesystem>

#include "io/csv_writer.h"
#include "io/json_summary.h"
#include "io/run_file.h"
#include "platform/atomic_file.h"

namespace aerostep::batch {

std::vector<std::string> ExportValueOptions() {
    return {"--save", "--restore", "--vtk", "--vtk-every", "--csv", "--json", "--schlieren-k"};
}

const char* ExportUsageText() {
    return "  --save FILE     write the run file (the complete state) into FILE at the end\n"
           "  --restore FILE  start from the run file FILE instead of the initial state;\n"
           "                  --set may change CFL Lt Nout ViscosityCoef only, --method the\n"
           "                  scheme; --steps counts the steps from there\n"
           "  --vtk FILE      write the final state as VTK image data (.vti) into FILE\n"
           "  --vtk-every DIR write a VTK series into DIR (created if missing) at every\n"
           "                  output instant, flow-Jt<Jt>.vti and the collection flow.pvd\n"
           "  --csv FILE      write the final state's interior cells as CSV into FILE\n"
           "  --json FILE     write the summary as JSON into FILE, also after a failure\n"
           "  --schlieren-k K contrast of the schlieren field of --vtk, --csv and the\n"
           "                  schlieren pictures, exp(-K |grad rho| / max |grad rho|),\n"
           "                  0.1 ... 1000, default 15\n";
}

std::string ParseExportOptions(const std::vector<std::pair<std::string, std::string>>& extra,
                               ExportOptions& out) {
    // Filled on the side and moved to `out` at the very end, so an error leaves the caller's
    // options as they were.
    ExportOptions o;
    if (std::string e = ParseSchlierenK(extra, o.schlierenK); !e.empty()) return e;
    for (const auto& [name, value] : extra) {
        std::string* target = name == "--save"        ? &o.save
                              : name == "--restore"   ? &o.restore
                              : name == "--vtk"       ? &o.vtk
                              : name == "--vtk-every" ? &o.vtkEvery
                              : name == "--csv"       ? &o.csv
                              : name == "--json"      ? &o.json
                                                      : nullptr;
        // `extra` also carries options of other modules, and --schlieren-k, read above. These have
        // no target here and are passed over, not refused.
        if (!target) continue;
        // An empty path stands for "not asked for", so an empty value must be refused here or the
        // option would be dropped without a word.
        if (value.empty())
            return name + (name == "--vtk-every" ? " needs a directory" : " needs a file name");
        *target = value;
    }
    out = std::move(o);
    return {};
}

std::string ParseSchlierenK(const std::vector<std::pair<std::string, std::string>>& extra,
                            double& k) {
    for (const auto& [name, value] : extra) {
        if (name != "--schlieren-k") continue;
        const ParsedNumber n = ParseNumber(value);
        // Both bounds are accepted. When the option is repeated the last value wins, but an
        // earlier bad one is still an error, as each is checked in turn.
        if (n.status != ParsedNumber::Ok || !(n.value >= kMinSchlierenK) ||
            !(n.value <= kMaxSchlierenK))
            return "--schlieren-k " + QuoteArgument(value) + ": expected a number 0.1 ... 1000";
        k = n.value;
    }
    return {};
}

// The names accepted by --set less CFL, Lt, Nout and ViscosityCoef. A name added to the --set
// table is allowed with --restore unless it is listed here too.
bool IsResetOnlyParameter(const std::string& name) {
    for (const char* n : {"Lx", "Ly", "Nx", "Ny", "Mx", "My", "Uo", "Po", "Ro", "G"})
        if (name == n) return true;
    return false;
}

std::string LoadRestore(const ExportOptions& exports, const BatchOptions& options,
                        FlowParams& params, RunSnapshot& start) {
    if (options.refine != 1)
        return "--refine: acts only through a reset, which --restore skips (the run file holds "
               "its grid)";
    // Reads into `start` at once, so a --set refused further down leaves `start` filled but
    // `params` untouched.
    const std::string error = io::ReadRunFile(exports.restore, start, io::Lang::English,
                                              "--restore " + QuoteArgument(exports.restore));
    if (!error.empty()) return error;
    for (const auto& [name, value] : options.sets)
        if (IsResetOnlyParameter(name))
            return "--set " + name +
                   ": acts only through a reset, which --restore skips (it may change CFL Lt "
                   "Nout ViscosityCoef)";
    // The file's parameters take the place of the defaults, so ApplySettings checks and overrides
    // them: with CFL=0.3 set, Lt and the grid stay those of the file.
    StoreParams(start.params, params);
    return {};
}

void FinishRestore(const BatchOptions& options, const FlowParams& params, RunSnapshot& start) {
    // Taken out before the next line overwrites it. ApplySettings stores options.method even when
    // it is just the default, so a godunov file restored without --method would otherwise go on as
    // lax-wendroff.
    const int method = start.params.method;
    start.params = LoadParams(params);
    if (!options.methodGiven) start.params.method = method;
}

std::string PrepareExportPlaces(const ExportOptions& o) {
    if (!o.vtkEvery.empty()) {
        const std::string quoted = "--vtk-every " + QuoteArgument(o.vtkEvery);
        // With an error_code the calls report instead of throwing; a directory that already exists
        // is no error.
        std::error_code ec;
        std::filesystem::create_directories(o.vtkEvery, ec);
        if (ec) return quoted + ": cannot create the directory: " + ec.message();
        if (!std::filesystem::is_directory(o.vtkEvery, ec)) return quoted + ": not a directory";
        // Built for the path of its collection file; the series that writes is the one in
        // SeriesWriter.
        const io::VtkSeries series(o.vtkEvery);
        if (std::string e = CheckAtomicFilePlace(series.CollectionPath()); !e.empty())
            return quoted + ": " + e;
    }
    // --restore is missing here because it is read, not written.
    const std::pair<const char*, const std::string*> files[] = {
        {"--save", &o.save}, {"--vtk", &o.vtk}, {"--csv", &o.csv}, {"--json", &o.json}};
    for (const auto& [option, path] : files) {
        if (path->empty()) continue;
        if (std::string e = CheckAtomicFilePlace(*path); !e.empty())
            return std::string(option) + " " + QuoteArgument(*path) + ": " + e;
    }
    return {};
}

SeriesWriter::SeriesWriter(const std::string& dir, const std::string& option, double schlierenK)
    : m_series(dir, io::Lang::English, schlierenK), m_option(option) {
    // The pool is filled before the thread starts, as m_free is touched here without the lock.
    for (int k = 0; k < kBuffers; ++k) m_free.push_back(std::make_unique<RunSnapshot>());
    m_thread = std::thread([this] { Loop(); });
}

// A thread still joinable at destruction would end the program, so it is joined here. A failure
// met in this call goes unreported; call Finish first to get it.
SeriesWriter::~SeriesWriter() {
    Finish();
}

// Must not be called after Finish: nothing would empty the queue any more, and once the buffers
// ran out the wait would not end.
void SeriesWriter::Add(const FlowState& state, double dt) {
    std::unique_lock lock(m_mutex);
    if (!m_error.empty() || state.Jt == m_lastJt) return;
    m_cv.wait(lock, [this] { return !m_free.empty(); });
    std::unique_ptr<RunSnapshot> buffer = std::move(m_free.back());
    m_free.pop_back();
    m_lastJt = state.Jt;
    // The buffer is now in neither list and belongs to this thread alone, so the copy needs no
    // lock and the writing thread can hand back its own buffer meanwhile.
    lock.unlock();
    // The copy is the solver thread's only cost; the state does not change
    // meanwhile, as this runs between two of its steps.
    TakeSnapshot(state, dt, *buffer);
    lock.lock();
    m_queue.push_back(std::move(buffer));
    // One condition variable serves both directions, free buffers and queued ones, hence
    // notify_all here and in Loop.
    m_cv.notify_all();
}

void SeriesWriter::Loop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_cv.wait(lock, [this] { return m_done || !m_queue.empty(); });
        if (m_queue.empty()) return;  // done, and everything written
        std::unique_ptr<RunSnapshot> buffer = std::move(m_queue.front());
        m_queue.pop_front();
        // After a failure the queue is still emptied, without writing, so that the buffers return
        // to m_free and a solver thread waiting in Add gets on.
        const bool failed = !m_error.empty();
        lock.unlock();
        const std::string error = failed ? std::string() : m_series.Add(*buffer);
        lock.lock();
        // The first failure is kept; it also makes later calls of Add return at once.
        if (!error.empty() && m_error.empty()) m_error = m_option + ": " + error;
        m_free.push_back(std::move(buffer));
        m_cv.notify_all();
    }
}

// May be called repeatedly: the second call finds no thread to join and returns the same text. The
// destructor relies on this after FinishSeries.
std::string SeriesWriter::Finish() {
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock, so the change cannot fall between Loop's test and its going to
        // sleep, which would lose the wake-up.
        m_done = true;
    }
    m_cv.notify_all();
    if (m_thread.joinable()) m_thread.join();
    std::lock_guard lock(m_mutex);
    return m_error;
}

ExportWriter::ExportWriter(ExportOptions options)
    : m_options(std::move(options)), m_snapshot(std::make_unique<RunSnapshot>()) {
    // Reads m_options, not the parameter, which has been moved from by now.
    if (!m_options.vtkEvery.empty())
        m_series = std::make_unique<SeriesWriter>(
            m_options.vtkEvery, "--vtk-every " + QuoteArgument(m_options.vtkEvery),
            m_options.schlierenK);
}

// The hook holds `this`, so the ExportWriter must outlive it. Test it before the call: calling an
// empty std::function throws.
std::function<void(const FlowState&, double)> ExportWriter::OutputHook() {
    if (!m_series) return {};
    return [this](const FlowState& state, double dt) { m_series->Add(state, dt); };
}

std::string ExportWriter::FinishSeries() {
    return m_series ? m_series->Finish() : std::string();
}

std::string ExportWriter::WriteFinal(const FlowState& state, double lastDt) {
    if (m_options.save.empty() && m_options.vtk.empty() && m_options.csv.empty()) return {};
    // One snapshot serves all three files, so they show the same state. The first failure ends the
    // writing: files before it stay, those after it are not written.
    TakeSnapshot(state, lastDt, *m_snapshot);
    const auto name = [](const char* option, const std::string& path) {
        return std::string(option) + " " + QuoteArgument(path);
    };
    if (!m_options.save.empty())
        if (std::string e = io::WriteRunFile(m_options.save, *m_snapshot, io::Lang::English,
                                             name("--save", m_options.save));
            !e.empty())
            return e;
    if (!m_options.vtk.empty())
        if (std::string e = io::WriteVtkFile(m_options.vtk, *m_snapshot, io::Lang::English,
                                             name("--vtk", m_options.vtk), m_options.schlierenK);
            !e.empty())
            return e;
    if (!m_options.csv.empty())
        if (std::string e = io::WriteCsvFile(m_options.csv, *m_snapshot, io::Lang::English,
                                             name("--csv", m_options.csv), m_options.schlierenK);
            !e.empty())
            return e;
    return {};
}

io::RunSummary RunSummaryOf(const FlowState& state, double lastDt, double seconds, int status,
                            const std::string& failure) {
    io::RunSummary s;
    s.params = LoadParams(state.params);
    s.Jt = state.Jt;
    s.Time = state.Time;
    s.dt = lastDt;
    s.seconds = seconds;
    const FluidRanges r = FluidRangesOf(state);
    // True when at least one cell is finite. With 100 cells and 100 non-finite ones, or with no
    // cells at all, the ranges are marked as having no values.
    const bool any = r.nonFinite < r.cells;
    s.density = {any, r.rhoMin, r.rhoMax};
    s.pressure = {any, r.pMin, r.pMax};
    s.fluidCells = r.cells;
    s.nonFiniteCells = r.nonFinite;
    s.status = status;
    s.failure = failure;
    return s;
}

std::string ExportWriter::WriteJson(const FlowState& state, const BatchOutcome& outcome, int status,
                                    const std::string& failure) {
    if (m_options.json.empty()) return {};
    return io::WriteJsonSummary(
        m_options.json, RunSummaryOf(state, outcome.lastDt, outcome.seconds, status, failure),
        io::Lang::English, "--json " + QuoteArgument(m_options.json));
}

}  // namespace aerostep::batch
