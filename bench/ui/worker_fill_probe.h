// How long a fill from a worker takes, and how long the user-interface thread leaves the user
// waiting meanwhile: a prober asks the user-interface thread for an answer every millisecond
// while the fill runs. Shared by the benchmarks that fill windows from workers.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>

class QWidget;

namespace bench_ui {

struct fill_figures {
    double seconds = 0;
    double longest_wait_ms = 0;
};

// Runs `fill` on a worker while the calling (user-interface) thread serves; returns the
// fill's seconds and the prober's longest wait.
fill_figures fill_from_worker(const std::function<void()>& fill);

// Serves the user-interface thread until `window` is on screen, then paints it whole once:
// what is measured after leaves out a first paint's one-time costs (fonts looked up,
// pictures loaded), which a running program has paid long before.
void show_painted(QWidget* window);

// One fill_from_worker per iteration of `state`, `fill` told the round (1, 2, ...); returns
// the worst seconds and wait of the rounds, which also become the counters
// `seconds_counter` and "longest_unserved_ms".
fill_figures worst_fill_from_worker(benchmark::State& state, const char* seconds_counter,
                                    const std::function<void(int round)>& fill);

}  // namespace bench_ui
