// The p-quantile of measured values (p from 0 to 1, nearest rank below), for the benchmarks
// that print latency figures; 0 without values.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace bench_ui {

inline double percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
    return values[at];
}

}  // namespace bench_ui
