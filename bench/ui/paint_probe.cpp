/*
 * Times repaints by rendering a widget into an image that the probe keeps. paint_ms paints once
 * and makes a new image only when the widget's size has changed. worst_paint_ms first paints once
 * untimed, then times each iteration's change together with its paint and keeps the largest.
 */
#include "bench/ui/paint_probe.h"

#include <QWidget>
#include <algorithm>
#include <chrono>

#include "bench/ui/elapsed.h"

namespace bench_ui {
namespace {

using clock_type = std::chrono::steady_clock;

}  // namespace

double paint_probe::paint_ms(QWidget* widget) {
    const auto start = clock_type::now();
    // Only the first paint at a new size pays for making the image.
    if (canvas_.size() != widget->size()) {
        canvas_ = QImage(widget->size(), QImage::Format_ARGB32_Premultiplied);
    }
    widget->render(&canvas_);
    return ms_since(start);
}

double paint_probe::worst_paint_ms(benchmark::State& state, QWidget* widget,
                                   const std::function<void()>& change) {
    paint_ms(widget);  // the first paint lays out and makes the picture
    double worst = 0;
    for (auto _ : state) {
        const auto start = clock_type::now();
        if (change) {
            change();
        }
        paint_ms(widget);
        worst = std::max(worst, ms_since(start));
    }
    state.counters["worst_ms"] = worst;
    return worst;
}

}  // namespace bench_ui
