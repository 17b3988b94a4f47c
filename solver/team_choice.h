#pragma once

// Chooses, step by step, how many of a solver's team members take the next
// step: the whole team, half of it, or the solver thread alone, by the times
// the steps take. Beside a competing load on every core a team of sweeps
// that wait for each other can run slower than one thread (a Harten step of
// 16 threads took 1.5 times one thread's on a loaded 15-core machine), and
// where the cores are shared with other machines' guests a half team can
// beat the whole one (Harten: 228 against 300 microseconds a step on 8 and
// 15 threads of a 15-core virtual machine). The bits are the same for every
// count.
//
// The whole team takes the first steps. The way taken is timed with a
// moving mean, and another way is tried for a few steps, judged by its
// fastest one: the thread alone once early, for its time (a first, cold
// step would be no measure), and again only once the way taken has become
// clearly slower than one thread was; the half and the whole team by turns
// every so often. A trial that loses puts the next one off twice as long,
// and a trial ends early once it has cost twice its steps of the way taken,
// so that trying costs little.
namespace aerostep {

class TeamChoice {
  public:
    // The members of the next step of a team of `size` (at least 1).
    int Members(int size);
    // The seconds the step just taken took.
    void Took(double seconds);
    // All timing forgotten, the whole team again (a new team, a new scheme).
    void Reset() { *this = TeamChoice(); }

    static constexpr int kTrialSteps = 4;
    static constexpr int kFirstInterval = 16;
    static constexpr int kLongestInterval = 1024;
    // The half team is a way of its own from this team size on.
    static constexpr int kHalvedFrom = 4;

  private:
    enum Way { kWhole, kHalf, kAlone, kWays };
    Way Next() const { return m_trial > 0 ? m_tried : m_way; }
    void StartTrial(Way way);
    Way m_way = kWhole;
    double m_time[kWays] = {0.0, 0.0, 0.0};  // each way's step time in seconds, 0: not known
    Way m_tried = kWhole;                   // the way of the trial under way
    int m_trial = 0;                        // steps left of that trial
    double m_best = 0.0;                    // the trial's fastest step
    double m_spent = 0.0;                   // the trial's seconds so far
    int m_since = 0;                        // steps of the way taken since the last trial
    int m_interval = kFirstInterval;        // steps of the way taken between two trials
    bool m_halves = false;                  // the last Members call could halve the team
};

}  // namespace aerostep
