// How long one repaint of a window's visible content takes: its widget painted into a picture
// of its size, as a repaint of the window paints it, without a screen grab's copies. Shared by
// the benchmarks that time repaints.
#pragma once

#include <benchmark/benchmark.h>

#include <QImage>
#include <functional>

class QWidget;

namespace bench_ui {

class paint_probe {
public:
    // Milliseconds of one paint of `widget` into the picture (kept from one paint to the next).
    double paint_ms(QWidget* widget);
    // `change` (untimed when empty) and then one paint per iteration of `state`, both timed;
    // returns the worst milliseconds, also the counter "worst_ms".
    double worst_paint_ms(benchmark::State& state, QWidget* widget,
                          const std::function<void()>& change = {});

private:
    QImage canvas_;
};

}  // namespace bench_ui
