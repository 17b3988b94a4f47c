#pragma once

// Chooses, step by step, between a solver's whole team and its solver
// thread alone, by the times the steps take: beside a competing load on
// every core a team of sweeps separated by waits for each other can run
// slower than one thread (a Harten step of 16 threads took 1.5 times one
// thread's on a loaded 15-core machine). The bits are the same either way.
//
// The first step is taken alone, for its time; then the team. The way taken
// is timed with a moving mean, and the other way is tried for a few steps,
// judged by its fastest one: the solver thread alone once the team has
// become clearly slower than one thread was, the team every so often while
// the thread is alone (a load may have gone). A trial that loses puts the
// next one off twice as long, and a trial ends early once it has cost twice
// its steps of the way taken, so that trying costs little.
namespace aerostep {

class TeamChoice {
  public:
    // Whether the next step takes the team.
    bool Team() const { return (m_trial > 0) != (m_way == kTeam); }
    // The seconds the step just taken took.
    void Took(double seconds);
    // The first step again, all timing forgotten (a new team size).
    void Reset() { *this = TeamChoice(); }

    static constexpr int kTrialSteps = 4;
    static constexpr int kFirstInterval = 16;
    static constexpr int kLongestInterval = 1024;

  private:
    static constexpr int kTeam = 0, kAlone = 1;
    void StartTrial();
    int m_way = kAlone;
    bool m_first = true;              // the first step, alone, is still to come
    double m_time[2] = {0.0, 0.0};    // each way's step time in seconds, 0: not known
    int m_trial = 0;                  // steps left of a trial of the other way
    double m_best = 0.0;              // the trial's fastest step
    double m_spent = 0.0;             // the trial's seconds so far
    int m_since = 0;                  // steps of the way taken since the last trial
    int m_interval = kFirstInterval;  // steps of the way taken between two trials
};

}  // namespace aerostep
