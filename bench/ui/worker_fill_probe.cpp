/*
 * Runs a fill on a worker thread while a second, probing thread sends a message to a one-pixel
 * window about every millisecond and keeps the longest time a send took. The calling thread serves
 * messages until the worker joins and then until the prober joins. worst_fill_from_worker repeats
 * this once per benchmark iteration and keeps the largest fill time and wait.
 */
#include "bench/ui/worker_fill_probe.h"

#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "bench/ui/elapsed.h"
#include "platform/ui/core/ui_thread.h"
#include "platform/ui/core/wnd.h"

namespace bench_ui {
namespace {

using namespace ui;
using clock_type = std::chrono::steady_clock;

constexpr UINT WM_PROBE = WM_USER + 1;

class CProbe : public CWnd {
protected:
    // Answers at once, so a probe's time is how long the send waited to be served.
    LRESULT OnProbe(WPARAM, LPARAM) { return 1; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CProbe, CWnd)
ON_MESSAGE(WM_PROBE, &CProbe::OnProbe)
END_MESSAGE_MAP()

}  // namespace

fill_figures fill_from_worker(const std::function<void()>& fill) {
    CProbe probe;
    probe.CreateEx(0, "probe", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
    const HWND target = probe.GetSafeHwnd();
    std::atomic<bool> filling{true};
    // Written only by the prober and read only after it is joined.
    double longest = 0;
    std::thread prober([&] {
        while (filling) {
            const auto start = clock_type::now();
            SendMessage(target, WM_PROBE);
            longest = std::max(longest, ms_since(start));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const auto start = clock_type::now();
    std::thread worker(fill);
    join_serving(worker);
    const double seconds = ms_since(start) / 1000.0;
    // The prober is stopped only after the fill joins, so it covers the whole fill; its last send
    // may still be in flight, which is why the join also serves.
    filling = false;
    join_serving(prober);
    return {seconds, longest};
}

void show_painted(QWidget* window) {
    wait_serving(
        [window] {
            // windowHandle stays null until the native window exists, so both checks are needed.
            return window->windowHandle() != nullptr && window->windowHandle()->isExposed();
        },
        2000);
    window->repaint();
}

fill_figures worst_fill_from_worker(benchmark::State& state, const char* seconds_counter,
                                    const std::function<void(int round)>& fill) {
    fill_figures worst;
    int round = 0;
    for (auto _ : state) {
        ++round;
        // round counts 1, 2, ... and is passed on, so each round's fill can write distinct
        // entries.
        const fill_figures figures = fill_from_worker([&] { fill(round); });
        worst.seconds = std::max(worst.seconds, figures.seconds);
        worst.longest_wait_ms = std::max(worst.longest_wait_ms, figures.longest_wait_ms);
    }
    state.counters[seconds_counter] = worst.seconds;
    state.counters["longest_unserved_ms"] = worst.longest_wait_ms;
    return worst;
}

}  // namespace bench_ui
