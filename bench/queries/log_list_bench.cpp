// The operation log at a busy session's size: 10,000 entries written by four threads until all
// are shown (with the longest time the user-interface thread left a prober unanswered
// meanwhile), and one repaint of the visible rows of the full log.
// Run with QT_QPA_PLATFORM=offscreen on the plain build. Targets: all shown below 1 s, the
// longest stall below 100 ms, a repaint below 16 ms.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/ui/paint_probe.h"
#include "bench/ui/worker_fill_probe.h"
#include "platform/ui/core/ui_thread.h"
#include "qrx_client/queries/pages/log_list_dlg.h"

namespace {

constexpr int kWriters = 4;
constexpr int kEntries = 10000;

struct log_window {
    ui::CWnd frame;
    CLogListDlg page;
    log_window() {
        frame.CreateEx(0, "bench", ui::WS_POPUP | ui::WS_VISIBLE, ui::CRect(0, 0, 820, 400),
                       nullptr, 0);
        page.create_page(frame);
        page.MoveWindow(0, 0, 820, 400);
        page.ShowWindow(ui::SW_SHOW);
    }
    // Four writers share the entries; returns once the log shows all of them.
    void write_all(int round) {
        const unsigned expected = page.tree().GetTreeCtrl().GetCount() + kEntries;
        std::vector<std::thread> writers;
        for (int w = 0; w < kWriters; ++w) {
            writers.emplace_back([this, w, round] {
                for (int i = w; i < kEntries; i += kWriters) {
                    page.add_entry(i % 2, ("即时开仓（round " + std::to_string(round) + " entry " +
                                           std::to_string(i) + "）")
                                              .c_str());
                }
            });
        }
        for (std::thread& t : writers) {
            t.join();
        }
        while (page.tree().GetTreeCtrl().GetCount() < expected) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

void BM_LogEntriesFromFourWriters(benchmark::State& state) {
    log_window w;
    // A session's log is on screen, with an entry or two, before a busy spell begins.
    w.page.add_entry(1, "登录成功");
    ui::wait_serving([&] { return w.page.waiting_entries() == 0; }, 2000);
    bench_ui::show_painted(w.frame.GetQWidget());
    const bench_ui::fill_figures worst = bench_ui::worst_fill_from_worker(
        state, "all_shown_s", [&](int round) { w.write_all(round); });
    std::printf(
        "%d log entries from %d writers, all shown: %.3f s, UI thread unserved at most "
        "%.1f ms (targets 1 s, 100 ms)\n",
        kEntries, kWriters, worst.seconds, worst.longest_wait_ms);
}
BENCHMARK(BM_LogEntriesFromFourWriters)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_LogRepaint(benchmark::State& state) {
    log_window w;
    bench_ui::fill_from_worker([&] { w.write_all(1); });
    bench_ui::paint_probe probe;
    const double worst = probe.worst_paint_ms(state, w.page.tree().GetTreeCtrl().GetQWidget());
    std::printf("repaint of the visible rows of %d entries: worst %.2f ms (target 16 ms)\n",
                kEntries, worst);
}
BENCHMARK(BM_LogRepaint)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
