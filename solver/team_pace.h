#pragma once

namespace aerostep {

// The one adaptive rule beside the thread policy. A team whose cores other
// programs have taken can take a step far longer than one thread alone (its
// members wait on each other while they wait for a core). So now and then two
// steps run on one member and two on the team the policy gives, and the
// faster of the two goes on until the next trial; the trials grow rarer while
// the same side keeps winning. Only the number of members changes, never the
// bits. The caller reports the seconds of every step it asked Members for.
class TeamPace {
  public:
    // Steps between trials: the first, and the most while one side keeps winning.
    static constexpr int kFirstWait = 16;
    static constexpr int kLongestWait = 1024;
    // Steps of each side in a trial; the faster of each side's steps counts.
    static constexpr int kTrialSteps = 2;

    // The members of the next step, `policy` being those its work gives.
    // A new policy (a new scheme or grid, another team) starts anew.
    int Members(int policy);
    // The members the last trial chose for `policy`, without starting a
    // trial: for a step that is not to be timed.
    int Chosen(int policy) const { return policy == m_policy && m_one ? 1 : policy; }
    // The seconds the step Members was last asked for took.
    void Took(double seconds);
    // Forgets the trials: the next steps run on the policy's members.
    void Restart();

  private:
    int m_policy = 0;
    bool m_one = false;  // the last trial found one member faster
    int m_wait = kFirstWait;
    int m_interval = kFirstWait;
    // Steps of the trial under way: 0 .. kTrialSteps - 1 on one member, then
    // the team's; -1 when none is.
    int m_trial = -1;
    double m_bestOne = 0.0, m_bestTeam = 0.0;
};

}  // namespace aerostep
