#include "solver/data.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/cpu_state.h"
#include "solver/probes.h"
#include "solver/run_history.h"

namespace aerostep {

int NextOutIndex(double Lt, int Nout, double time, int current) {
    constexpr int kLast = std::numeric_limits<int>::max() - 1;
    if (current >= kLast) return current;
    int k = current + 1;
    if (!(Lt > 0) || Nout <= 0 || !std::isfinite(time)) return k;
    // Start near the answer so that a long-passed instant costs no long loop.
    const double estimate = std::floor(time / Lt * Nout);
    if (estimate >= kLast) return kLast;
    if (estimate > k) k = static_cast<int>(estimate);
    while (k < kLast && (Lt * k) / Nout <= time) ++k;
    return k;
}

int FirstOutIndexAfter(double Lt, int Nout, double time, int current) {
    if (!(Lt > 0) || Nout <= 0 || !std::isfinite(time)) return current;
    return NextOutIndex(Lt, Nout, time, 0);
}

int ParseThreads(const char* text) {
    if (text == nullptr) return 0;
    while (*text == ' ' || *text == '\t') ++text;
    if (*text < '0' || *text > '9') return 0;
    errno = 0;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    while (*end == ' ' || *end == '\t') ++end;
    if (errno != 0 || *end != '\0' || n < 1 || n > kMaxThreads) return 0;
    return static_cast<int>(n);
}

int ThreadsFromEnvironment() {
    return ParseThreads(std::getenv("AEROSTEP_THREADS"));
}

Data::Data(FlowState& state, SolverControl& control, FrameLink& frame)
    : m_state(state), m_control(control), m_frame(frame) {
    m_scan.push_back(std::make_unique<ScanWork>());
    m_scanParts.assign(kScanPartsPerMember, ScanPart{});
    SizeWork(UsesLaxWendroff());
}

Data::~Data() {
    Shutdown();
}

void Data::SetThreads(int threads) {
    if (threads <= 0) {
        // The machine's threads, but no more than the lines of the longest
        // sweep of the grid: a member without a line would only wait.
        const int lines = std::max(m_state.params.Nx.load(), m_state.params.Ny.load());
        threads = std::min(static_cast<int>(std::thread::hardware_concurrency()), lines);
    }
    threads = std::clamp(threads, 1, kMaxThreads);
    m_team.Resize(threads);
    m_pace.Restart();
    // Every member's work arrays now, none during a step.
    while (static_cast<int>(m_scan.size()) < threads)
        m_scan.push_back(std::make_unique<ScanWork>());
    m_scan.resize(static_cast<size_t>(threads));
    m_scanParts.assign(static_cast<size_t>(threads * kScanPartsPerMember), ScanPart{});
    SizeWork(UsesLaxWendroff());
}

void Data::SizeWork(bool lwTeam) {
    const GridExtent& e = m_state.field.extent;
    const int threads = static_cast<int>(m_scan.size());
    for (auto& w : m_scan)
        if (w->speed.size() != static_cast<size_t>(e.stride)) w->speed.assign(e.stride, 0.0);
    // The team arrays of the Godunov and Harten steps (the frame's undo ring,
    // each member's line arrays) or of the Lax-Wendroff sweeps, whichever
    // runs.
    const int frameMembers = lwTeam ? 1 : threads;
    m_lines.Size(frameMembers, e);
    m_godunov.Size(frameMembers, e.LongestLine());
    m_harten.Size(frameMembers, e.LongestLine());
    m_lw.Size(lwTeam ? threads : 1, e);
    m_workExtent = e;
    m_lwTeam = lwTeam;
}

void Data::FitWorkToGrid(bool lwTeam) {
    if (!(m_state.field.extent == m_workExtent) || lwTeam != m_lwTeam) SizeWork(lwTeam);
}

void Data::SetHistory(RunHistory* history) {
    m_history = history;
    if (history) history->Restart(m_state);
}

void Data::Resume() {
    if (!m_thread.joinable()) m_thread = std::thread([this] { SolverLoop(); });
}

void Data::Shutdown() {
    m_control.Request(m_control.Quit, 1);
    if (m_thread.joinable()) m_thread.join();
}

void Data::SolverLoop() {
    // A thread started after the GUI libraries' set-up inherits dirty upper
    // vector registers, which slows the maths library's exp, log and pow.
    ClearUpperVectorState();
    m_gate.Enter();
    while (m_control.Quit == 0) Pass();
    m_gate.Leave();
}

void Data::Pass() {
    FlowState& s = m_state;
    SolverControl& c = m_control;

    // 0. Between two steps: hand the state over when another thread asks.
    m_gate.Checkpoint();
    m_stateReplaced = false;
    if (m_restartProbes) {
        FitWorkToGrid(UsesLaxWendroff());
        if (m_probes) m_probes->Restart();
        if (m_history) m_history->Restart(s);
        m_restartProbes = false;
    }

    // 1. Reset.
    bool wasReset = false;
    if (c.ResetRequest != 0) {
        s.Reinitialise();
        FitWorkToGrid(UsesLaxWendroff());
        if (m_probes) m_probes->Restart();
        if (m_history) m_history->Restart(s);
        c.ResetRequest = 0;
        c.PauseUnlessRequested();
        wasReset = true;
    }

    // 2. Refresh.
    bool wasRefresh = false;
    if (c.RefreshRequest != 0) {
        m_frame.UpdateAllPictures();
        c.RefreshRequest = 0;
        c.ResetEventUnlessWanted();  // paused: wait again after the redraw
        wasRefresh = true;
    }

    // 3. Redraw after a refresh, a reset or while paused.
    if (wasRefresh || wasReset || c.Running == 0) {
        m_frame.UpdateCaption();
        c.m_notifyPending = 0;
        m_frame.UpdateAllPictures();
    }

    // 4. Wait for Start (or for a command that needs one more step). A reset
    // that woke the thread would discard the step anyway, and after a halt
    // the step would only fail again, so it goes straight to the reset.
    // A state loaded meanwhile (a run restored, the solver paused) is not
    // stepped: the pass starts again from the flags as they are now.
    m_gate.WaitOutside(c.RunEvent);
    if (m_stateReplaced) return;
    if (c.Quit != 0 || c.ResetRequest != 0) return;

    // 5.-14. One time step; a failure halts the run and abandons the step.
    const double before = s.Time;
    if (!TimeStep()) return;
    if (m_probes) m_probes->Record(s);
    if (m_history) m_history->Record(s, m_dt, &m_team, HistoryMembers(m_history->Cells()));

    // 15. Notify, one message in flight at most.
    if (c.m_notifyPending == 0) {
        c.m_notifyPending = 1;
        m_frame.PostNotification();
    }

    // 16. Output instant. An instant already passed counts as due, and taking
    // it skips every instant at or before Time, so none is lost for good and
    // there is at most one redraw per step. A new Lt or Nout, set while the
    // run waited or during this step, moves the instants: the next one is the
    // first of the new ones after the Time the step began at.
    const double Lt = s.params.Lt;
    const int Nout = s.params.Nout;
    if (Lt != s.OutLt || Nout != s.OutNout) {
        s.OutIndex = FirstOutIndexAfter(Lt, Nout, before, s.OutIndex);
        s.OutLt = Lt;
        s.OutNout = Nout;
    }
    const double time = s.Time;
    const double T = (Lt * s.OutIndex) / Nout;
    bool drawn = false;
    if (T <= time && c.m_refreshBusy == 0) {
        if (!RefreshGhostLayers()) return;
        s.OutIndex = NextOutIndex(Lt, Nout, time, s.OutIndex);
        if (c.Running != 0) {
            m_frame.UpdateAllPictures();
            drawn = true;
        }
    }

    // 17. End of run: pause, and show the state the run ends with unless
    // step 16 has just drawn it. After Pause is shown, so that a comparison
    // takes this drawing for no output instant.
    if (s.params.Lt < s.Time) {
        c.PauseUnlessRequested();
        m_frame.ShowPausePressed();
        if (!drawn) m_frame.UpdateAllPictures();
        m_gate.WaitOutside(c.RunEvent);
    }
}

RiemannGas Data::Gas() const {
    return {m_state.params.G.load(), m_state.gc};
}

double Data::CellCost(int method) {
    // Nanoseconds of one thread per fluid cell and step on the default
    // problem (solver_bench TimeStep/*/threads:1).
    switch (method) {
        case Godunov:
            return 360.0;
        case Harten:
            return 40.0;
        default:
            return 24.0;
    }
}

int Data::MembersFor(int method, long cells) const {
    const double work = static_cast<double>(std::max(cells, 0L)) * CellCost(method);
    const double members = m_memberWork > 0 ? work / m_memberWork : kMaxThreads;
    return std::clamp(static_cast<int>(std::min<double>(members, kMaxThreads)), 1, m_team.Size());
}

int Data::HistoryMembers(long cells) const {
    if (m_memberWork <= 0) return m_stepMembers;
    const double work = static_cast<double>(std::max(cells, 0L)) * kHistoryCellCost;
    const double members = std::min<double>(work / m_memberWork, kMaxThreads);
    return std::clamp(static_cast<int>(members), std::min(kHistoryMembers, m_stepMembers),
                      m_stepMembers);
}

bool Data::TimeStep() {
    FlowState& s = m_state;
    // The work arrays follow a grid that a reset or a load brought in (the
    // loop fits them there already; a caller that steps without the loop
    // has them fitted here, before the step's work).
    FitWorkToGrid(UsesLaxWendroff());
    if (s.Jt >= kMaxJt) {
        ReportStepCountLimit();
        Halt(m_failText);
        return false;
    }
    // The step's members follow from its work; the team keeps its size.
    const long cells = static_cast<long>(s.XLast - 1) * (s.YLast - 1) -
                       static_cast<long>(s.XFront - 1) * (s.YTop - 1);
    const int method = s.params.method;
    const int policy = MembersFor(method, cells);
    // The cores of the frame's drawing in flight are left to it.
    const int free = std::max(1, m_team.Size() - m_frame.CoresInUse());
    if (method != LaxWendroff || m_memberWork <= 0) {
        m_pace.Restart();
        m_stepMembers = std::min(policy, free);
        return TimeStepOn(method);
    }
    if (free < policy) {
        // Not timed: the pace weighs the team on cores that are all its own.
        m_stepMembers = std::min(m_pace.Chosen(policy), free);
        return TimeStepOn(method);
    }
    m_stepMembers = m_pace.Members(policy);
    const auto start = std::chrono::steady_clock::now();
    const bool stepped = TimeStepOn(method);
    m_pace.Took(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return stepped;
}

bool Data::TimeStepOn(int method) {
    FlowState& s = m_state;
    const ScopedUse use(m_team, m_stepMembers);
    s.Jt += 1;
    FillInflow();
    if (m_team.Size() > 1 && (method == Godunov || method == Harten)) return TeamTimeStep(method);
    // An unsound state or a step that would not advance Time halts the run
    // before anything is advanced: the arrays stay as the last step left them.
    if (!ComputeTimeStep() || !Free_X()) {
        Halt(m_failText);
        return false;
    }
    if (s.params.method == Harten) HartenOutletReset();
    ReflectStepFront();

    // x sweeps of block A (in front of the step, below its top) and block B
    // (above the step's top, whole length).
    if (!SweepXBlocks(s.params.method)) {
        Halt(m_failText);
        return false;
    }

    ReflectCeiling();
    ReflectFloor();
    ReflectStepTop();

    // y sweeps of block C (in front of the step, whole height) and block D
    // (above the step).
    if (!SweepYBlocks(s.params.method)) {
        Halt(m_failText);
        return false;
    }

    s.Time = s.Time + m_dt;
    return true;
}

bool Data::SweepX(int xLo, int xHi, int yLo, int yHi) {
    switch (m_state.params.method.load()) {
        case Godunov:
            return God_X(xLo, xHi, yLo, yHi);
        case LaxWendroff:
            LW_X(xLo, xHi, yLo, yHi);
            return true;
        case Harten:
            return HarX(xLo, xHi, yLo, yHi);
        default:
            return true;
    }
}

bool Data::SweepXBlocks(int method, SweepStart* start) {
    const FlowState& s = m_state;
    // Godunov's and Harten's blocks share one run of the team: the rows of
    // block A come first, as the first block's sweep would advance them.
    if (method == Godunov || method == Harten) {
        const SweepBlocks b{2, s.YTop, s.YLast, {2, 2}, {s.XFront, s.XLast}};
        return method == Godunov ? m_godunov.Sweep(true, b, m_dtdx, start)
                                 : m_harten.SweepX(b, m_dtdx, start);
    }
    return SweepX(2, s.XFront, 2, s.YTop) && SweepX(2, s.XLast, s.YTop + 1, s.YLast);
}

bool Data::SweepYBlocks(int method, SweepStart* start) {
    const FlowState& s = m_state;
    if (method == Godunov || method == Harten) {
        const SweepBlocks b{2, s.XFront, s.XLast, {2, s.YTop + 1}, {s.YLast, s.YLast}};
        return method == Godunov ? m_godunov.Sweep(false, b, m_dtdy, start)
                                 : m_harten.SweepY(b, m_dtdy, start);
    }
    return SweepY(2, s.XFront, 2, s.YLast) && SweepY(s.XFront + 1, s.XLast, s.YTop + 1, s.YLast);
}

bool Data::SweepY(int xLo, int xHi, int yLo, int yHi) {
    switch (m_state.params.method.load()) {
        case Godunov:
            return God_Y(xLo, xHi, yLo, yHi);
        case LaxWendroff:
            LW_Y(xLo, xHi, yLo, yHi);
            return true;
        case Harten:
            return HarY(xLo, xHi, yLo, yHi);
        default:
            return true;
    }
}

namespace {

// The density of a cell is a finite positive number, and its pressure a
// finite number above pFloor. The comparisons are false for NaN; & instead of
// && keeps the scan branch-free.
inline bool Sound(double rho, double p, double pFloor) {
    constexpr double kMax = std::numeric_limits<double>::max();
    return (rho > 0) & (rho <= kMax) & (p > pFloor) & (p <= kMax);
}

// Godunov's Riemann solver and Harten's sound speeds need a positive
// pressure. Lax-Wendroff needs none: its default run passes through negative
// pressures at the foot of the step's face in its first steps and recovers,
// so for it only a pressure that is not a finite number is unsound.
inline double PressureFloor(int method) {
    return method == LaxWendroff ? -std::numeric_limits<double>::infinity() : 0.0;
}

// First fluid row of interior column x: the step's solid cells below it only
// hold ghost copies or the initial state, and no sweep advances them.
inline int FirstFluidRow(const FlowState& s, int x) {
    return x > s.XFront ? s.YTop + 1 : 2;
}

// Name of the scheme for a message, in parentheses, or nothing.
std::string SchemeOfMessage(int method) {
    const std::string name = MethodName(method);
    return name.empty() ? std::string() : " (" + name + ")";
}

}  // namespace

// The step on the team, in two runs. The x run: every member scans its
// columns; the last to finish takes the time step from all the scans and
// fills the ghost cells the rows read (Free_X, the Harten outlet, the step's
// front), or ends the run on a failure before any row is advanced; then the
// rows. The y run: each member fills the walls' ghost cells of its columns
// just before it advances them.
struct Data::StepStart final : SweepStart {
    StepStart(Data& data, int method) : d(data), method(method) {}
    int Shares(int size) override { return parts = size * kScanPartsPerMember; }
    void Share(int member, int part, int first, int last) override {
        d.ScanShare(member, part, {first, last}, method);
    }
    bool Settle() override {
        if (!d.TimeStepFromScan(parts, method) || !d.Free_X()) return false;
        if (method == Harten) d.HartenOutletReset();
        d.ReflectStepFront();
        return true;
    }
    void Lines(int first, int last) override { d.ReflectColumns(first, last); }

    Data& d;
    const int method;
    int parts = 1;  // set before the run
};

bool Data::TeamTimeStep(int method) {
    FlowState& s = m_state;
    StepStart start(*this, method);
    // An unsound state or a step that would not advance Time halts the run
    // before anything is advanced, as the serial step does.
    if (!SweepXBlocks(method, &start)) {
        Halt(m_failText);
        return false;
    }
    // The floor's columns beyond the last interior one belong to no y sweep.
    ReflectColumns(s.XLast + 1, s.XFront + 2);
    if (!SweepYBlocks(method, &start)) {
        Halt(m_failText);
        return false;
    }
    s.Time = s.Time + m_dt;
    return true;
}

void Data::ScanShare(int member, int part, WorkerTeam::Range columns, int method) {
    ScanColumns(*m_scan[member], m_scanParts[part], columns.first, columns.last,
                PressureFloor(method));
}

bool Data::ComputeTimeStep() {
    // Largest signal speed |q| + c over the interior cells, the step's solid
    // cells included, and whether a fluid cell is unsound; whatever CFL is, so
    // that a broken state never goes on with the previous step. The members
    // scan contiguous parts of the columns; the maximum does not depend on
    // the order, and a NaN speed is never taken.
    const int method = m_state.params.method;
    const int members = m_team.Size();
    m_team.Run([&](int member, int size) {
        ScanShare(member, member, WorkerTeam::Part(2, m_state.XLast, member, size), method);
    });
    return TimeStepFromScan(members, method);
}

bool Data::TimeStepFromScan(int parts, int method) {
    const FlowState& s = m_state;
    const double CFL = s.params.CFL;
    double smax = 0.0;
    int unsound = 0;
    for (int k = 0; k < parts; ++k) {
        const ScanPart& w = m_scanParts[static_cast<size_t>(k)];
        if (w.smax >= smax) smax = w.smax;
        unsound |= w.unsound;
    }
    // With CFL <= 0, or when nothing moves and nothing carries sound (the
    // step would be infinite), the previous step is kept.
    if (CFL > 0 && smax > 0) m_dt = s.Hmin * CFL / smax;
    m_dtdx = m_dt / s.Dx;
    m_dtdy = m_dt / s.Dy;

    if (unsound) {
        ReportUnsoundCell(method);
        return false;
    }
    // A step lost in rounding against Time, or against the time a signal
    // takes to cross a cell (the run would need more than 2^53 steps to get
    // that far), lets the run count steps forever.
    const double crossing = smax > 0 ? s.Hmin / smax : 0.0;
    if (!(s.Time + m_dt > s.Time) || crossing + m_dt == crossing) {
        ReportStalledStep();
        return false;
    }
    return true;
}

void Data::ScanColumns(ScanWork& w, ScanPart& part, int xLo, int xHi, double pFloor) const {
    const FlowState& s = m_state;
    const FlowField& f = s.field;
    const double Gm1 = s.gc.Gm1;
    const double k = Gm1 * s.params.G;
    double smax = 0.0;
    int unsound = 0;
    double* const speed = w.speed.data();
    // Columns outer, as the arrays are laid out.
    for (int x = xLo; x <= xHi; ++x) {
        const double* rho = f.rho.data() + f.Idx(x, 0);
        const double* rhoU = f.rhoU.data() + f.Idx(x, 0);
        const double* rhoV = f.rhoV.data() + f.Idx(x, 0);
        const double* energy = f.energy.data() + f.Idx(x, 0);
        const int yFluid = FirstFluidRow(s, x);
        for (int y = 2; y <= s.YLast; ++y) {
            const double u = rhoU[y] / rho[y];
            const double v = rhoV[y] / rho[y];
            const double q2 = u * u + v * v;
            const double e = energy[y] / rho[y] - q2 / 2;  // specific internal energy
            const double c2 = e * k;
            speed[y] = std::sqrt(q2) + std::sqrt(c2 > 0 ? c2 : 0.0);
            unsound |= (y >= yFluid) & !Sound(rho[y], rho[y] * e * Gm1, pFloor);
        }
        for (int y = 2; y <= s.YLast; ++y)
            if (speed[y] >= smax) smax = speed[y];
    }
    part.smax = smax;
    part.unsound = unsound;
}

bool Data::ReportUnsoundCell(int method) {
    const FlowState& s = m_state;
    const FlowField& f = s.field;
    const double Gm1 = s.gc.Gm1;
    const double pFloor = PressureFloor(method);
    const bool lw = method == LaxWendroff;
    // The first unsound fluid cell, columns outer, from the same values as the
    // scan, so that the cell does not depend on how the scan visits them.
    for (int x = 2; x <= s.XLast; ++x)
        for (int y = FirstFluidRow(s, x); y <= s.YLast; ++y) {
            const int i = f.Idx(x, y);
            const double rho = f.rho[i];
            const double u = f.rhoU[i] / rho;
            const double v = f.rhoV[i] / rho;
            const double q2 = u * u + v * v;
            const double e = f.energy[i] / rho - q2 / 2;
            const double p = rho * e * Gm1;
            if (Sound(rho, p, pFloor)) continue;
            char text[768];
            std::snprintf(
                text, sizeof text,
                "Ошибка в ComputeTimeStep%s: %s:\nJt=%i x=%i y=%i R=%g P=%g\n\n"
                "Возможно следует уменьшить параметр Куранта, Фридрихса и Леви (CFL)%s "
                "и нажать кнопку \"Установка начального состояния расчета\"",
                SchemeOfMessage(method).c_str(),
                lw ? "плотность не является конечным положительным числом или давление "
                     "не является конечным числом"
                   : "плотность или давление не является конечным положительным числом",
                s.Jt.load(), x, y, rho, p,
                lw ? " или увеличить коэффициент искусственной вязкости (ViscosityCoef)" : "");
            m_fmt = text;
            SetFailure(m_fmt);
            return true;
        }
    return false;
}

void Data::ReportStalledStep() {
    const FlowState& s = m_state;
    char text[768];
    std::snprintf(text, sizeof text,
                  "Ошибка в ComputeTimeStep%s: шаг по времени слишком мал, время расчета Time "
                  "не продвигается:\nJt=%i Time=%g dt=%g\n\n"
                  "Следует увеличить параметр Куранта, Фридрихса и Леви (CFL) и продолжить расчет "
                  "или нажать кнопку \"Установка начального состояния расчета\"",
                  SchemeOfMessage(s.params.method).c_str(), s.Jt.load(), s.Time.load(), m_dt);
    m_fmt = text;
    SetFailure(m_fmt);
}

void Data::ReportStepCountLimit() {
    char text[256];
    std::snprintf(text, sizeof text,
                  "Ошибка в ComputeTimeStep%s: достигнуто наибольшее число шагов расчета "
                  "Jt=%i\n\nСледует нажать кнопку \"Установка начального состояния расчета\"",
                  SchemeOfMessage(m_state.params.method).c_str(), m_state.Jt.load());
    m_fmt = text;
    SetFailure(m_fmt);
}

void Data::Halt(const std::string& text) {
    m_frame.ShowMessage(text);
    m_control.PauseUnlessRequested();
    m_frame.ShowPausePressed();
}

}  // namespace aerostep
