#pragma once

// Times pairs of runs, one with and one without the thing measured, in
// alternating order so that drift and caches favour neither; reports the
// median and the mean of (with / without) over the pairs as counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace aerostep::bench {

// timed(with) runs once and returns its seconds.
template <class Timed>
void TimePairs(benchmark::State& st, Timed&& timed) {
    std::vector<double> ratios;
    ratios.reserve(1 << 16);
    bool withFirst = false;
    for (auto _ : st) {
        double with = 0, without = 0;
        if (withFirst) {
            with = timed(true), without = timed(false);
        } else {
            without = timed(false), with = timed(true);
        }
        withFirst = !withFirst;
        ratios.push_back(with / without);
    }
    std::sort(ratios.begin(), ratios.end());
    double sum = 0;
    for (double r : ratios) sum += r;
    st.counters["ratio_median"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
    st.counters["ratio_mean"] = ratios.empty() ? 0.0 : sum / ratios.size();
}

}  // namespace aerostep::bench
