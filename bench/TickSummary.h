// Mean, median and 99th percentile of per-iteration figures, for the GUI
// benchmarks that time each tick themselves.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavorin::bench {

struct Summary {
    double mean = 0;
    double median = 0;
    double p99 = 0;
};

inline Summary Summarise(std::vector<double> values)
{
    Summary summary;
    if (values.empty()) {
        return summary;
    }
    std::sort(values.begin(), values.end());
    double sum = 0;
    for (const double value : values) {
        sum += value;
    }
    summary.mean = sum / static_cast<double>(values.size());
    summary.median = values[values.size() / 2];
    summary.p99 = values[std::min(values.size() - 1, static_cast<std::size_t>(std::ceil(0.99 * values.size())) - 1)];
    return summary;
}

}  // namespace tavorin::bench
