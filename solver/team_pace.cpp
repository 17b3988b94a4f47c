#include "solver/team_pace.h"

#include <algorithm>
#include <limits>

namespace aerostep {

int TeamPace::Members(int policy) {
    if (policy != m_policy) {
        Restart();
        m_policy = policy;
        m_chosen = policy;
    }
    if (policy <= 1) return 1;
    if (m_trying == 0 && m_wait <= 0) {
        m_trying = policy;
        m_steps = 0;
        m_best = policy;
        m_bestSeconds = m_seconds = std::numeric_limits<double>::infinity();
    }
    return m_trying > 0 ? m_trying : m_chosen;
}

void TeamPace::Took(double seconds) {
    if (m_policy <= 1) return;
    if (m_trying == 0) {
        --m_wait;
        return;
    }
    m_seconds = std::min(m_seconds, seconds);
    if (++m_steps < kTrialSteps) return;
    // The number tried is done: the fewer members win a tie. The next
    // halving follows while fewer members are no slower, then one member.
    const bool faster = m_seconds <= m_bestSeconds;
    if (faster) {
        m_best = m_trying;
        m_bestSeconds = m_seconds;
    }
    m_seconds = std::numeric_limits<double>::infinity();
    m_steps = 0;
    if (m_trying > 1) {
        m_trying = faster ? (m_trying + 1) / 2 : 1;
        return;
    }
    m_interval = m_best == m_chosen ? std::min(2 * m_interval, kLongestWait) : kFirstWait;
    m_chosen = m_best;
    m_wait = m_interval;
    m_trying = 0;
}

void TeamPace::Restart() {
    *this = TeamPace{};
}

}  // namespace aerostep
