// The wait indicator's last end_wait from a worker: from the call until it returns with the
// window gone (the target is 100 ms), and the same on the user-interface thread.
// Run with QT_QPA_PLATFORM=offscreen on the plain build.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/ui/core/ui_thread.h"
#include "platform/ui/core/wnd.h"
#include "qrx_client/controls/dialogs/wait_indicator.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Times the wait indicator's end_wait from a worker thread and from the user-interface thread,
// each time after begin_wait has shown it over an owner window. The indicator is found as any
// visible top-level widget whose opacity is within 0.005 of 182/255. In the worker case this
// thread keeps serving events until the worker's call returns, so an end_wait that passes work to
// the user-interface thread can finish. Manual time records only the end_wait call itself.
bool indicator_shown() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && std::abs(w->windowOpacity() - 182.0 / 255.0) < 0.005) {
            return true;
        }
    }
    return false;
}

struct owner_window {
    ui::CWnd wnd;
    owner_window() {
        wnd.CreateEx(0, "bench", ui::WS_POPUP | ui::WS_VISIBLE, ui::RECT{0, 0, 400, 300}, nullptr,
                     0);
    }
    ~owner_window() { wnd.DestroyWindow(); }
};

void BM_EndWaitFromWorker(benchmark::State& state) {
    owner_window owner;
    for (auto _ : state) {
        begin_wait(&owner.wnd);
        // Waiting until the indicator is visible keeps its appearing out of the timed span.
        ui::wait_serving(indicator_shown, 5000);
        std::atomic<bool> done{false};
        clock_type::duration took{};
        std::thread worker([&] {
            const auto start = clock_type::now();
            end_wait();
            took = clock_type::now() - start;
            done = true;
        });
        // Serving here, rather than joining at once, lets the worker's end_wait progress.
        ui::wait_serving([&] { return done.load(); }, 5000);
        worker.join();
        // took is read only after join, so the worker's write to it has finished.
        state.SetIterationTime(std::chrono::duration<double>(took).count());
    }
}
BENCHMARK(BM_EndWaitFromWorker)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_EndWaitOnUiThread(benchmark::State& state) {
    owner_window owner;
    for (auto _ : state) {
        begin_wait(&owner.wnd);
        ui::wait_serving(indicator_shown, 5000);
        const auto start = clock_type::now();
        end_wait();
        state.SetIterationTime(std::chrono::duration<double>(clock_type::now() - start).count());
    }
}
BENCHMARK(BM_EndWaitOnUiThread)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
