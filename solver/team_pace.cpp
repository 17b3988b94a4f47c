#include "solver/team_pace.h"

#include <algorithm>
#include <limits>

namespace aerostep {

int TeamPace::Members(int policy) {
    if (policy != m_policy) {
        Restart();
        m_policy = policy;
    }
    if (policy <= 1) return 1;
    if (m_trial < 0 && m_wait <= 0) {
        m_trial = 0;
        m_bestOne = m_bestTeam = std::numeric_limits<double>::infinity();
    }
    if (m_trial >= 0) return m_trial < kTrialSteps ? 1 : policy;
    return m_one ? 1 : policy;
}

void TeamPace::Took(double seconds) {
    if (m_policy <= 1) return;
    if (m_trial < 0) {
        --m_wait;
        return;
    }
    double& best = m_trial < kTrialSteps ? m_bestOne : m_bestTeam;
    best = std::min(best, seconds);
    if (++m_trial < 2 * kTrialSteps) return;
    const bool one = m_bestOne < m_bestTeam;
    m_interval = one == m_one ? std::min(2 * m_interval, kLongestWait) : kFirstWait;
    m_one = one;
    m_wait = m_interval;
    m_trial = -1;
}

void TeamPace::Restart() {
    *this = TeamPace{};
}

}  // namespace aerostep
