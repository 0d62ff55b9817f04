#pragma once

// The timers running on a control's window, as the event dispatcher holds them.

#include <QAbstractEventDispatcher>
#include <QWidget>
#include <vector>

namespace controls_test {

// Their intervals in milliseconds.
inline std::vector<int> timer_intervals(QWidget* widget) {
    std::vector<int> intervals;
    for (const auto& timer : QAbstractEventDispatcher::instance()->registeredTimers(widget)) {
        intervals.push_back(timer.interval);
    }
    return intervals;
}

}  // namespace controls_test
