// How long a fill from a worker takes, and how long the user-interface thread leaves the user
// waiting meanwhile: a prober asks the user-interface thread for an answer every millisecond
// while the fill runs. Shared by the benchmarks that fill windows from workers.
#pragma once

#include <functional>

namespace bench_ui {

struct fill_figures {
    double seconds = 0;
    double longest_wait_ms = 0;
};

// Runs `fill` on a worker while the calling (user-interface) thread serves; returns the
// fill's seconds and the prober's longest wait.
fill_figures fill_from_worker(const std::function<void()>& fill);

}  // namespace bench_ui
