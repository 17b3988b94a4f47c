#include "solver/team_pace.h"

#include <algorithm>
#include <limits>

namespace aerostep {

int TeamPace::Tried() const {
    int members = m_policy;
    for (int k = m_trial / kTrialSteps; k > 0 && members > 1; --k) members = (members + 1) / 2;
    return members;
}

int TeamPace::Members(int policy) {
    if (policy != m_policy) {
        Restart();
        m_policy = policy;
        m_chosen = policy;
    }
    if (policy <= 1) return 1;
    if (m_trial < 0 && m_wait <= 0) {
        m_trial = 0;
        m_best = policy;
        m_bestSeconds = m_seconds = std::numeric_limits<double>::infinity();
    }
    return m_trial >= 0 ? Tried() : m_chosen;
}

void TeamPace::Took(double seconds) {
    if (m_policy <= 1) return;
    if (m_trial < 0) {
        --m_wait;
        return;
    }
    const int tried = Tried();
    m_seconds = std::min(m_seconds, seconds);
    if (++m_trial % kTrialSteps != 0) return;
    // The number tried is done: the fewer members win a tie.
    if (m_seconds <= m_bestSeconds) {
        m_best = tried;
        m_bestSeconds = m_seconds;
    }
    m_seconds = std::numeric_limits<double>::infinity();
    if (tried > 1) return;
    m_interval = m_best == m_chosen ? std::min(2 * m_interval, kLongestWait) : kFirstWait;
    m_chosen = m_best;
    m_wait = m_interval;
    m_trial = -1;
}

void TeamPace::Restart() {
    *this = TeamPace{};
}

}  // namespace aerostep
