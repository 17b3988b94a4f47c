#pragma once

namespace aerostep {

// The one adaptive rule beside the thread policy. A team whose wavefront
// waits member on member can take longer the more members it has: every
// hand-over between cores lies on its path, and a member whose core other
// programs have taken stalls the rest. So now and then two steps run on each
// of the policy's members and its halvings down to one (for 15: 15, 8, 4, 2,
// 1), and the fastest goes on until the next trial; the trials grow rarer
// while the same number keeps winning. Fewer members are thus never kept
// slower than more. Only the number of members changes, never the bits. The
// caller reports the seconds of every step it asked Members for.
class TeamPace {
  public:
    // Steps between trials: the first, and the most while one side keeps winning.
    static constexpr int kFirstWait = 16;
    static constexpr int kLongestWait = 1024;
    // Steps of each number of members in a trial; the fastest of its steps counts.
    static constexpr int kTrialSteps = 2;

    // The members of the next step, `policy` being those its work gives.
    // A new policy (a new scheme or grid, another team) starts anew.
    int Members(int policy);
    // The members the last trial chose for `policy`, without starting a
    // trial: for a step that is not to be timed.
    int Chosen(int policy) const { return policy == m_policy ? m_chosen : policy; }
    // The seconds the step Members was last asked for took.
    void Took(double seconds);
    // Forgets the trials: the next steps run on the policy's members.
    void Restart();

  private:
    // The number of members the trial under way tries: the policy's, then
    // each halving (rounded up) down to one.
    int Tried() const;

    int m_policy = 0;
    int m_chosen = 0;  // the members the last trial found fastest
    int m_wait = kFirstWait;
    int m_interval = kFirstWait;
    // Steps of the trial under way, kTrialSteps for each number of members
    // it tries; -1 when none is.
    int m_trial = -1;
    int m_best = 0;  // the fastest number of members of the trial so far
    double m_bestSeconds = 0.0;
    double m_seconds = 0.0;  // the fastest step of the number being tried
};

}  // namespace aerostep
