#pragma once

namespace aerostep {

// The one adaptive rule beside the thread policy. A team whose wavefront
// waits member on member can take longer the more members it has: every
// hand-over between cores lies on its path, and a member whose core other
// programs have taken stalls the rest. So now and then two steps run on the
// policy's members, then on each halving (for 15: 8, 4, 2) as long as the
// halving is no slower than the fastest before it, and then on one member;
// the fastest goes on until the next trial, and the trials grow rarer while
// the same number keeps winning. More members are thus not kept when fewer
// are faster, and one member is always weighed against them. Only the
// number of members changes, never the bits. The caller reports the seconds
// of every step it asked Members for.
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
    int m_policy = 0;
    int m_chosen = 0;  // the members the last trial found fastest
    int m_wait = kFirstWait;
    int m_interval = kFirstWait;
    // The trial under way: the members it tries now (0 when none is), the
    // steps they have taken, and the fastest of its numbers so far with its
    // fastest step; the fastest step of the number being tried.
    int m_trying = 0;
    int m_steps = 0;
    int m_best = 0;
    double m_bestSeconds = 0.0;
    double m_seconds = 0.0;
};

}  // namespace aerostep
