#pragma once

// Milliseconds since a moment of the steady clock, as the probes time what they watch.

#include <chrono>

namespace bench_ui {

inline double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace bench_ui
