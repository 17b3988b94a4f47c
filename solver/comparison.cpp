#include "solver/comparison.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "solver/cell_quantities.h"

namespace aerostep {

namespace {

// Every field of the parameters, each read whole.
void CopyParams(const FlowParams& from, FlowParams& to) {
    to.CFL = from.CFL.load();
    to.Lt = from.Lt.load();
    to.Nout = from.Nout.load();
    to.Lx = from.Lx.load();
    to.Ly = from.Ly.load();
    to.Nx = from.Nx.load();
    to.Ny = from.Ny.load();
    to.Mx = from.Mx.load();
    to.My = from.My.load();
    to.Uo = from.Uo.load();
    to.Po = from.Po.load();
    to.Ro = from.Ro.load();
    to.G = from.G.load();
    to.method = from.method.load();
    to.ViscosityCoef = from.ViscosityCoef.load();
}

// Calls f(x, y) for the interior fluid cells: the step's cells excluded.
template <class F>
void ForFluidCells(const FlowState& s, F&& f) {
    for (int x = 2; x <= s.XLast; ++x)
        for (int y = x > s.XFront ? s.YTop + 1 : 2; y <= s.YLast; ++y) f(s.field.Idx(x, y));
}

double Pressure(double G, const FlowField& f, int i) {
    return CellValuesWithoutEntropy(G, f.rho[i], f.rhoU[i], f.rhoV[i], f.energy[i]).P;
}

}  // namespace

FieldDifference DifferenceOf(const FlowState& a, const FlowState& b) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const double Ga = a.params.G, Gb = b.params.G;
    double rhoSum = 0.0, rhoMax = 0.0, pSum = 0.0, pMax = 0.0;
    bool rhoBad = false, pBad = false;
    long long cells = 0;
    ForFluidCells(a, [&](int i) {
        ++cells;
        const double dRho = std::fabs(a.field.rho[i] - b.field.rho[i]);
        const double dP = std::fabs(Pressure(Ga, a.field, i) - Pressure(Gb, b.field, i));
        rhoBad |= !std::isfinite(dRho);
        pBad |= !std::isfinite(dP);
        rhoSum += dRho;
        pSum += dP;
        rhoMax = std::fmax(rhoMax, dRho);
        pMax = std::fmax(pMax, dP);
    });
    FieldDifference d;
    if (cells == 0) return d;
    d.rhoL1 = rhoBad ? kNaN : rhoSum / static_cast<double>(cells);
    d.rhoMax = rhoBad ? kNaN : rhoMax;
    d.pL1 = pBad ? kNaN : pSum / static_cast<double>(cells);
    d.pMax = pBad ? kNaN : pMax;
    return d;
}

Comparison::Scheme::Scheme(Comparison& c, int index, int m)
    : method(m), state(std::make_unique<FlowState>()), link(c, index) {}

bool Comparison::ValidMethods(const std::vector<int>& methods) {
    const int n = static_cast<int>(methods.size());
    if (n < kMinCompared || n > kMaxCompared) return false;
    for (int k = 0; k < n; ++k) {
        if (methods[k] != Godunov && methods[k] != LaxWendroff && methods[k] != Harten)
            return false;
        for (int j = 0; j < k; ++j)
            if (methods[j] == methods[k]) return false;
    }
    return true;
}

Comparison::Comparison(const FlowParams& params, const std::vector<int>& methods,
                       ComparisonLink& link)
    : m_link(link) {
    for (int k = 0; k < static_cast<int>(methods.size()) && k < kMaxCompared; ++k) {
        auto s = std::make_unique<Scheme>(*this, k, methods[k]);
        CopyParams(params, s->state->params);
        s->state->params.method = methods[k];
        s->state->Reinitialise();
        s->data = std::make_unique<Data>(*s->state, s->control, s->link);
        m_schemes.push_back(std::move(s));
    }
    m_pairs.resize(3);
}

Comparison::~Comparison() {
    Shutdown();
}

void Comparison::SetThreads(int total) {
    if (total <= 0) total = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    // The lockstep goes at the pace of the costliest solver, so each takes the
    // share of the threads that its work per step has of all of theirs (the
    // thread policy's cost per cell): the costliest's rounded up, the others'
    // rounded down (one at least). The cheaper ones keep pace all the same,
    // as the costliest's team is never as fast as its threads, and no
    // thread beyond the total takes a core from the costliest's team.
    double work = 0;
    const Scheme* costliest = m_schemes.front().get();
    for (const auto& s : m_schemes) {
        work += Data::CellCost(s->method);
        if (Data::CellCost(s->method) > Data::CellCost(costliest->method)) costliest = s.get();
    }
    for (const auto& s : m_schemes) {
        const double share = total * Data::CellCost(s->method) / work;
        const double rounded = s.get() == costliest ? std::ceil(share) : std::floor(share);
        s->data->SetThreads(std::max(1, static_cast<int>(rounded)));
    }
}

void Comparison::Resume() {
    for (auto& s : m_schemes) s->data->Resume();
}

void Comparison::WaitForCompletion(std::unique_lock<std::mutex>& lock) {
    m_cv.wait(lock, [this] { return !m_completing; });
}

void Comparison::Start() {
    std::unique_lock lock(m_mutex);
    WaitForCompletion(lock);
    m_pauseRequested = false;
    m_allStoppedShown = false;
    for (auto& s : m_schemes) {
        if (s->failed) continue;
        s->stopped = false;
        StartCommand(s->control);
    }
}

void Comparison::Pause() {
    std::unique_lock lock(m_mutex);
    WaitForCompletion(lock);
    m_pauseRequested = true;
}

void Comparison::Reset() {
    std::unique_lock lock(m_mutex);
    WaitForCompletion(lock);
    // The request goes out under the lock together with the cleared instants:
    // an arrival that finds no request pending has been reset already.
    for (auto& s : m_schemes) {
        s->outIndex = 0;
        s->parked = false;
        s->failed = s->stopped = false;
        s->failure.clear();
        s->waited = 0.0;
        ResetCommand(s->control);
    }
    m_pauseRequested = false;
    m_allStoppedShown = false;
    m_instants = 0;
    for (PairDifference& p : m_pairs) p = {};
    ++m_generation;
    m_cv.notify_all();
}

void Comparison::Shutdown() {
    {
        std::lock_guard lock(m_mutex);
        for (auto& s : m_schemes) s->control.Request(s->control.Quit, 1);
        m_cv.notify_all();
    }
    for (auto& s : m_schemes) s->data->Shutdown();
}

bool Comparison::Running(int i) const {
    std::lock_guard lock(m_mutex);
    return InLockstep(*m_schemes[i]);
}

bool Comparison::Failed(int i) const {
    std::lock_guard lock(m_mutex);
    return m_schemes[i]->failed;
}

std::string Comparison::FailureText(int i) const {
    std::lock_guard lock(m_mutex);
    return m_schemes[i]->failure;
}

int Comparison::PairIndex(int a, int b) const {
    const int lo = std::min(a, b), hi = std::max(a, b);
    return lo == 0 ? hi - 1 : 2;  // (0,1) (0,2) (1,2)
}

PairDifference Comparison::Difference(int a, int b) const {
    std::lock_guard lock(m_mutex);
    if (a == b || a < 0 || b < 0 || a >= Count() || b >= Count()) return {};
    PairDifference p = m_pairs[PairIndex(a, b)];
    if (a > b) {
        std::swap(p.Jt[0], p.Jt[1]);
        std::swap(p.Time[0], p.Time[1]);
    }
    return p;
}

std::uint64_t Comparison::Instants() const {
    std::lock_guard lock(m_mutex);
    return m_instants;
}

double Comparison::WaitedSeconds(int i) const {
    std::lock_guard lock(m_mutex);
    return m_schemes[i]->waited;
}

void Comparison::Arrive(int i) {
    Scheme& s = *m_schemes[i];
    std::unique_lock lock(m_mutex);
    const auto leaving = [&] { return s.control.Quit != 0 || s.control.ResetRequest != 0; };
    if (leaving() || !InLockstep(s)) return;
    if (m_stepLimit >= 0 && s.state->Jt >= m_stepLimit) {
        // The pause after the last step kept the instant that step took from
        // being drawn: it is a common instant all the same, as in a solo run.
        if (s.state->OutIndex > s.outIndex) {
            Park(s, s.state->OutIndex, lock);
            if (leaving() || !InLockstep(s)) return;
        }
        if (s.control.Running != 0) PauseCommand(s.control);
        s.stopped = true;
        const bool all = DroppedOut();
        lock.unlock();
        m_link.SchemeStopped(i);
        if (all) m_link.AllStopped();
        return;
    }
    Park(s, s.state->OutIndex, lock);
}

void Comparison::Park(Scheme& s, int outIndex, std::unique_lock<std::mutex>& lock) {
    const auto leaving = [&] { return s.control.Quit != 0 || s.control.ResetRequest != 0; };
    const auto since = std::chrono::steady_clock::now();
    s.outIndex = outIndex;
    s.parked = true;
    m_cv.notify_all();  // the others decide again with this one here
    const std::uint64_t generation = m_generation;
    for (;;) {
        if (!m_completing) {
            if (m_generation != generation || leaving()) break;
            // Every solver in the lockstep waits here at this instant: the
            // picture. Some solver has passed it already: it is no common
            // instant, go on to the next. Someone is behind: wait.
            bool all = true, ahead = false;
            int lowest = s.outIndex;
            for (const auto& o : m_schemes) {
                if (!InLockstep(*o)) continue;
                all &= o->parked && o->outIndex == s.outIndex;
                ahead |= o->outIndex > s.outIndex;
                lowest = std::min(lowest, o->outIndex);
            }
            if (all) {
                Complete(lock);
                break;
            }
            if (ahead && lowest == s.outIndex) break;
        }
        m_cv.wait(lock);
    }
    s.parked = false;
    // A wait cut short by a reset belongs to the run before it.
    if (!leaving())
        s.waited += std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void Comparison::Complete(std::unique_lock<std::mutex>& lock) {
    m_completing = true;
    ++m_instants;
    const bool pause = m_pauseRequested;
    m_pauseRequested = false;
    std::vector<int> live;
    for (int k = 0; k < Count(); ++k)
        if (InLockstep(*m_schemes[k])) live.push_back(k);
    lock.unlock();

    // Every solver in the lockstep waits in Arrive, every other one has
    // stopped, and the commands wait for the end of this: the states hold still.
    std::vector<std::pair<int, PairDifference>> pairs;
    for (std::size_t a = 0; a < live.size(); ++a)
        for (std::size_t b = a + 1; b < live.size(); ++b) {
            const FlowState& A = *m_schemes[live[a]]->state;
            const FlowState& B = *m_schemes[live[b]]->state;
            // The initial state, before either has stepped, compares nothing.
            if (A.Jt == 0 && B.Jt == 0) continue;
            PairDifference p;
            p.valid = true;
            p.Jt[0] = A.Jt, p.Jt[1] = B.Jt;
            p.Time[0] = A.Time, p.Time[1] = B.Time;
            p.d = DifferenceOf(A, B);
            pairs.emplace_back(PairIndex(live[a], live[b]), p);
        }
    m_link.UpdateAllPictures(*this);

    lock.lock();
    for (const auto& [k, p] : pairs) m_pairs[k] = p;
    // Released: none counts as waiting here any more, even before it wakes.
    for (int k : live) {
        m_schemes[k]->parked = false;
        if (pause) PauseCommand(m_schemes[k]->control);
    }
    m_completing = false;
    ++m_generation;
    m_cv.notify_all();
}

bool Comparison::DroppedOut() {
    m_cv.notify_all();
    if (m_allStoppedShown) return false;
    for (const auto& s : m_schemes)
        if (InLockstep(*s)) return false;
    m_allStoppedShown = true;
    return true;
}

void Comparison::Stepped(int i) {
    Scheme& s = *m_schemes[i];
    s.control.m_notifyPending = 0;
    // The pause after the step limit; the next redraw drops the solver out.
    if (m_stepLimit >= 0 && s.state->Jt >= m_stepLimit) PauseCommand(s.control);
    m_link.SchemeStepped(i);
}

void Comparison::Stopped(int i) {
    Scheme& s = *m_schemes[i];
    std::unique_lock lock(m_mutex);
    // With a reset pending the stop belongs to the run before it.
    if (s.control.ResetRequest != 0) return;
    // The end of the run is the last common instant: the solvers wait for
    // each other there too, so that the last pictures and differences show
    // every run's end, whichever instants their last steps passed.
    if (InLockstep(s) && s.control.Quit == 0) Park(s, kRunEnd, lock);
    if (s.control.ResetRequest != 0) return;
    s.stopped = true;
    const bool all = DroppedOut();
    lock.unlock();
    m_link.SchemeStopped(i);
    if (all) m_link.AllStopped();
}

void Comparison::Fail(int i, const std::string& text) {
    {
        std::lock_guard lock(m_mutex);
        if (m_schemes[i]->control.ResetRequest == 0) {
            m_schemes[i]->failed = true;
            m_schemes[i]->failure = text;
            m_cv.notify_all();
        }
    }
    m_link.SchemeFailed(i, text);
}

}  // namespace aerostep
