#pragma once

// Two or three schemes side by side: one solver object per scheme, each with
// its own state, control, thread and worker team, all created from one set of
// parameters and run in lockstep by output instant.
//
// Each solver computes its own time steps, exactly as a solo run of its scheme
// does; its FrameLink is a SchemeLink that forwards to the comparison. The
// lockstep lives in the one place where a solver stands still at an output
// instant: its UpdateAllPictures. There a solver waits until every running
// solver has reached the same instant; the last to arrive hands the states to
// the ComparisonLink, and all go on. A solver whose step passes an instant the
// others take goes on without a picture, so the next common instant is
// awaited. The end of the run (Time past Lt) is the last common instant. A
// solver that fails, or ends its run, drops out of the lockstep; the others
// go on.
//
// Locking: m_mutex guards every field of Scheme marked "guarded", the
// differences and the command flags; the states are read by the link only
// while the comparison holds them still (see ComparisonLink). The lock is
// taken before a solver's RunEvent lock, never the other way round.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "solver/data.h"
#include "solver/fluid_ranges.h"

namespace aerostep {

inline constexpr int kMinCompared = 2;
inline constexpr int kMaxCompared = 3;

class Comparison;

// What a comparison asks of its front end (the comparison window,
// aerostep-batch, the tests). Every call comes from a solver thread and must
// not wait for the interface thread.
class ComparisonLink {
  public:
    virtual ~ComparisonLink() = default;
    // Every solver still running stands at the same output instant (or, after
    // a reset or at the start, at the initial state); every state may be read
    // until the call returns, and none changes meanwhile. One call at a time.
    virtual void UpdateAllPictures(const Comparison&) {}
    // Solver `index` took a step (at most one call in flight per solver).
    virtual void SchemeStepped(int /*index*/) {}
    // Solver `index` has failed with `text`; the others go on.
    virtual void SchemeFailed(int /*index*/, const std::string& /*text*/) {}
    // Solver `index` has dropped out: it ended its run, reached the step
    // limit or failed.
    virtual void SchemeStopped(int /*index*/) {}
    // No solver runs any more: each has ended its run, reached the step
    // limit or failed.
    virtual void AllStopped() {}
};

// L1 (the mean over the cells of |A - B|) and maximum differences of density
// and pressure between two schemes, over the interior fluid cells.
struct FieldDifference {
    double rhoL1 = 0.0, rhoMax = 0.0;
    double pL1 = 0.0, pMax = 0.0;
};

// The differences of two states with the same grid; pressure from the cell
// formulas of the pictures (cell_quantities.h). A cell where either value is
// not a finite number makes that quantity's differences NaN.
FieldDifference DifferenceOf(const FlowState& a, const FlowState& b);

// What a pair's differences were at its last common output instant.
struct PairDifference {
    // The two have met at an output instant since the start; the initial
    // state, before either has stepped, does not count.
    bool valid = false;
    int Jt[2] = {0, 0};  // each one's step count there
    double Time[2] = {0.0, 0.0};
    FieldDifference d;
};

class Comparison {
  public:
    // Solvers for `methods` (kMinCompared..kMaxCompared schemes, distinct),
    // every one with the parameters of `params` and its own method; each
    // state is re-initialised. The threads are created suspended (Resume).
    Comparison(const FlowParams& params, const std::vector<int>& methods, ComparisonLink& link);
    Comparison(const Comparison&) = delete;
    Comparison& operator=(const Comparison&) = delete;
    // Ends and joins every solver thread.
    ~Comparison();

    // Whether `methods` can be compared: 2 or 3 distinct known schemes.
    static bool ValidMethods(const std::vector<int>& methods);

    int Count() const { return static_cast<int>(m_schemes.size()); }
    int Method(int i) const { return m_schemes[i]->method; }
    // A solver's state: read it inside the link's UpdateAllPictures, or after
    // Shutdown; its Jt and Time (atomics) at any time.
    const FlowState& State(int i) const { return *m_schemes[i]->state; }
    // A solver and its control, for set-up before Resume and for tests.
    Data& Solver(int i) { return *m_schemes[i]->data; }
    // Solver i's last time step: read it as the state.
    double LastDt(int i) const { return m_schemes[i]->data->m_dt; }
    SolverControl& Control(int i) { return m_schemes[i]->control; }
    const SolverControl& Control(int i) const { return m_schemes[i]->control; }

    // Splits `total` threads (0 or less: the machine's hardware threads)
    // among the solvers' teams in proportion to their work per step
    // (Data::CellCost): the costliest scheme's share rounded up, the others'
    // rounded down, one thread at least each. Before Resume.
    void SetThreads(int total);
    // Each solver pauses and drops out once it has taken `steps` steps
    // (negative: no limit). Before Resume.
    void SetStepLimit(int steps) { m_stepLimit = steps; }

    // Starts the suspended threads.
    void Resume();
    // The comparison's toolbar commands. Start runs every solver that has not
    // failed; Pause takes effect at the next common output instant, so that
    // every solver stops there; Reset re-initialises every solver, failed ones
    // included, and shows the initial state.
    void Start();
    void Pause();
    void Reset();
    // Ends and joins every solver thread.
    void Shutdown();

    // Whether solver i is running in the lockstep (neither failed nor stopped).
    bool Running(int i) const;
    bool Failed(int i) const;
    std::string FailureText(int i) const;
    // Pair (a, b), a != b, at their last common output instant.
    PairDifference Difference(int a, int b) const;
    // The count of lockstep instants since the start or the last reset.
    std::uint64_t Instants() const;
    // The seconds solver i has spent waiting for the others at the common
    // instants (the end of the run included) since the start or the last
    // reset: its wall time less this is its own computing time.
    double WaitedSeconds(int i) const;

  private:
    class SchemeLink final : public FrameLink {
      public:
        SchemeLink(Comparison& c, int index) : m_c(c), m_index(index) {}
        void UpdateCaption() override {}
        void UpdateAllPictures() override { m_c.Arrive(m_index); }
        void PostNotification() override { m_c.Stepped(m_index); }
        void ShowPausePressed() override { m_c.Stopped(m_index); }
        void ShowMessage(const std::string& text) override { m_c.Fail(m_index, text); }

      private:
        Comparison& m_c;
        int m_index;
    };

    struct Scheme {
        Scheme(Comparison& c, int index, int method);
        int method;
        std::unique_ptr<FlowState> state;
        SolverControl control;
        SchemeLink link;
        std::unique_ptr<Data> data;
        // Guarded: OutIndex at the solver's last arrival (0: none since the
        // reset), whether it waits at the lockstep now, and why it dropped out.
        int outIndex = 0;
        bool parked = false;
        bool failed = false;
        bool stopped = false;
        std::string failure;
        double waited = 0.0;  // seconds spent waiting in Park since the reset
        // The solver thread's own: the step limit has paused it.
        bool limitReached = false;
    };

    // The four FrameLink calls of solver i, on its thread.
    void Arrive(int i);
    void Stepped(int i);
    void Stopped(int i);
    void Fail(int i, const std::string& text);
    // Under the lock: solver s waits at instant outIndex (OutIndex after it
    // was taken; kRunEnd at the end of the run) until every solver in the
    // lockstep has reached it, or until one has passed it and s is the
    // last; the last to arrive calls Complete.
    void Park(Scheme& s, int outIndex, std::unique_lock<std::mutex>& lock);
    static constexpr int kRunEnd = 2147483647;

    bool InLockstep(const Scheme& s) const { return !s.failed && !s.stopped; }
    // Under the lock: the lockstep instant of the parked solvers; the link
    // draws, the pairs' differences are taken, and a pending pause applied.
    void Complete(std::unique_lock<std::mutex>& lock);
    // Under the lock: waits until no Complete is under way.
    void WaitForCompletion(std::unique_lock<std::mutex>& lock);
    // Under the lock: a solver dropped out; wakes the waiting ones and, when
    // none runs any more, tells the link (returns true then).
    bool DroppedOut();
    int PairIndex(int a, int b) const;

    ComparisonLink& m_link;
    std::vector<std::unique_ptr<Scheme>> m_schemes;
    int m_stepLimit = -1;

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::uint64_t m_generation = 0;       // guarded: bumped by every instant and reset
    std::uint64_t m_instants = 0;         // guarded
    bool m_completing = false;            // guarded: a Complete has released the lock
    bool m_pauseRequested = false;        // guarded
    bool m_allStoppedShown = false;       // guarded: AllStopped told since the last Start
    std::vector<PairDifference> m_pairs;  // guarded: (0,1), (0,2), (1,2)
};

}  // namespace aerostep
