#include "solver/team_choice.h"

#include <algorithm>
#include <limits>

namespace aerostep {

int TeamChoice::Members(int size) {
    m_halves = size >= kHalvedFrom;
    switch (Next()) {
        case kAlone:
            return 1;
        case kHalf:
            return size >= kHalvedFrom ? (size + 1) / 2 : size;
        default:
            return size;
    }
}

void TeamChoice::StartTrial(Way way) {
    m_tried = way;
    m_trial = kTrialSteps;
    m_best = std::numeric_limits<double>::infinity();
    m_spent = 0.0;
}

void TeamChoice::Took(double seconds) {
    if (!(seconds >= 0.0 && seconds < 1e9)) return;  // no clock reading to judge by
    if (m_trial == 0) {
        // A slow mean of steps taken at most twice the mean: one late step
        // (a core lost for a moment) is no load; a lasting one doubles the
        // mean in a dozen steps.
        double& t = m_time[m_way];
        t = t > 0.0 ? 0.9375 * t + 0.0625 * std::min(seconds, 2 * t) : seconds;
        if (++m_since < m_interval) return;
        if (m_way != kAlone && (m_time[kAlone] == 0.0 || t > 1.25 * m_time[kAlone]))
            StartTrial(kAlone);
        else if (m_way == kAlone)
            StartTrial(m_time[kHalf] > 0.0 && m_time[kHalf] < m_time[kWhole] ? kHalf : kWhole);
        else if (m_halves)
            StartTrial(m_way == kWhole ? kHalf : kWhole);
        return;
    }
    m_best = std::min(m_best, seconds);
    m_spent += seconds;
    if (m_spent > 2 * kTrialSteps * m_time[m_way]) m_trial = 1;
    if (--m_trial > 0) return;
    m_since = 0;
    m_time[m_tried] = m_best;
    if (m_best < 0.9 * m_time[m_way]) {
        m_way = m_tried;
        m_interval = kFirstInterval;
    } else {
        m_interval = std::min(2 * m_interval, kLongestInterval);
    }
}

}  // namespace aerostep
