#include "solver/team_choice.h"

#include <algorithm>
#include <limits>

namespace aerostep {

void TeamChoice::StartTrial() {
    m_trial = kTrialSteps;
    m_best = std::numeric_limits<double>::infinity();
    m_spent = 0.0;
}

void TeamChoice::Took(double seconds) {
    if (!(seconds >= 0.0 && seconds < 1e9)) return;  // no clock reading to judge by
    if (m_first) {
        m_first = false;
        m_time[kAlone] = seconds;
        m_way = kTeam;
        return;
    }
    if (m_trial == 0) {
        // A slow mean of steps taken at most twice the mean: one late step
        // (a core lost for a moment) is no load; a lasting one doubles the
        // mean in a dozen steps.
        double& t = m_time[m_way];
        t = t > 0.0 ? 0.9375 * t + 0.0625 * std::min(seconds, 2 * t) : seconds;
        ++m_since;
        const bool due = m_since >= m_interval;
        // The team is tried every so often; the thread alone only once the
        // team has become clearly slower than it was.
        if (due && (m_way == kAlone || t > 1.25 * m_time[kAlone])) StartTrial();
        return;
    }
    m_best = std::min(m_best, seconds);
    m_spent += seconds;
    if (m_spent > 2 * kTrialSteps * m_time[m_way]) m_trial = 1;
    if (--m_trial > 0) return;
    m_since = 0;
    const int other = 1 - m_way;
    m_time[other] = m_best;
    if (m_best < 0.9 * m_time[m_way]) {
        m_way = other;
        m_interval = kFirstInterval;
    } else {
        m_interval = std::min(2 * m_interval, kLongestInterval);
    }
}

}  // namespace aerostep
