// Rates to an open instant-open dialog: a quote thread calls set_rates at 1,000 quotes a
// second for five seconds, each with new texts, while the dialog is on screen.
// Printed figures:
//   - call_us_p50 / call_us_p99 / call_us_max: microseconds one set_rates call takes on the
//     quote thread (it stores the texts and at most posts a wake-up, never waiting for the
//     user-interface thread);
//   - p50_ms / p99_ms: from a set_rates call until the rate label starts repainting, the
//     first call since the label's last paint counting (target: p99 below 20 ms);
//   - repaints: how many label paints the five seconds brought.
// Run with QT_QPA_PLATFORM=offscreen on the plain build: build/plain/bin/instant_open_bench.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/ui/percentile.h"
#include "platform/ui/core/ui_thread.h"
#include "qrx_client/orders/instant_open_dlg.h"

namespace {

using bench_ui::percentile;
using clock_type = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The rate label's paints: each ends the wait of the oldest call not yet painted.
class label_watch final : public QObject {
public:
    explicit label_watch(QWidget* label) : label_(label) { qApp->installEventFilter(this); }
    ~label_watch() override { qApp->removeEventFilter(this); }

    void called(clock_type::time_point at) {
        std::lock_guard hold(mutex_);
        if (!pending_) {
            pending_ = at;
        }
    }
    std::vector<double> latencies() {
        std::lock_guard hold(mutex_);
        return latencies_;
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* e) override {
        if (e->type() == QEvent::Paint && receiver == label_) {
            std::lock_guard hold(mutex_);
            if (pending_) {
                latencies_.push_back(
                    std::chrono::duration<double, std::milli>(clock_type::now() - *pending_)
                        .count());
                pending_.reset();
            }
        }
        return false;
    }

private:
    QWidget* label_;
    std::mutex mutex_;
    std::optional<clock_type::time_point> pending_;
    std::vector<double> latencies_;
};

void BM_RatesToOpenDialog(benchmark::State& state) {
    constexpr auto duration = 5s;
    for (auto _ : state) {
        CInstantOpenDlg dlg(nullptr);
        dlg.product_list = {"EURUSD"};
        dlg.preset_rates("1.2500", "1.2502");
        dlg.lots_text = "1";
        dlg.points_text = "0";
        // Modal for a thread of its own, so that this thread serves the window meanwhile.
        std::atomic<bool> ended{false};
        std::thread runner([&] {
            dlg.DoModal();
            ended = true;
        });
        ui::wait_serving(
            [&] {
                return ui::IsWindow(dlg.GetSafeHwnd()) && dlg.GetQWidget()->isVisible();
            },
            10000);
        label_watch watch(dlg.GetDlgItem(CInstantOpenDlg::IDC_RATE)->GetQWidget());
        std::atomic<bool> stop{false};
        std::vector<double> calls;
        std::thread quotes([&] {
            auto next = clock_type::now();
            for (int step = 0; !stop; ++step) {
                const std::string sell = "1.2" + std::to_string(1000 + step % 9000);
                const std::string buy = "1.3" + std::to_string(1000 + step % 9000);
                const auto start = clock_type::now();
                dlg.set_rates(sell, buy);
                const auto done = clock_type::now();
                watch.called(start);
                calls.push_back(std::chrono::duration<double, std::micro>(done - start).count());
                next += 1ms;
                std::this_thread::sleep_until(next);
            }
        });
        const auto end = clock_type::now() + duration;
        ui::wait_serving([&] { return clock_type::now() >= end; },
                         static_cast<int>(std::chrono::milliseconds(duration).count()) + 1000);
        stop = true;
        quotes.join();
        dlg.EndDialog(ui::IDCANCEL);
        ui::wait_serving([&] { return ended.load(); }, 10000);
        runner.join();
        const std::vector<double> repaint = watch.latencies();
        state.counters["quotes"] = static_cast<double>(calls.size());
        state.counters["call_us_p50"] = percentile(calls, 0.50);
        state.counters["call_us_p99"] = percentile(calls, 0.99);
        state.counters["call_us_max"] = percentile(calls, 1.0);
        state.counters["repaints"] = static_cast<double>(repaint.size());
        state.counters["p50_ms"] = percentile(repaint, 0.50);
        state.counters["p99_ms"] = percentile(repaint, 0.99);
    }
}
BENCHMARK(BM_RatesToOpenDialog)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
