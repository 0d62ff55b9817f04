// The operation log at a busy session's size: 10,000 entries written by four threads until all
// are shown (with the longest time the user-interface thread left a prober unanswered
// meanwhile), and one repaint of the visible rows of the full log.
// Run with QT_QPA_PLATFORM=offscreen on the plain build. Targets: all shown below 1 s, the
// longest stall below 100 ms, a repaint below 16 ms.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/ui/worker_fill_probe.h"
#include "qrx_client/queries/log_list_dlg.h"

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int kWriters = 4;
constexpr int kEntries = 10000;

void application() {
    static int argc = 1;
    static char name[] = "log_list_bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
}

double ms_since(clock_type::time_point start) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

struct log_window {
    ui::CWnd frame;
    CLogListDlg page;
    log_window() {
        application();
        frame.CreateEx(0, "bench", ui::WS_POPUP | ui::WS_VISIBLE, ui::CRect(0, 0, 820, 400),
                       nullptr, 0);
        page.create_page(frame);
        page.MoveWindow(0, 0, 820, 400);
        page.ShowWindow(ui::SW_SHOW);
    }
    // Four writers share the entries; returns once the log shows all of them.
    void write_all(int round) {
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
        const unsigned expected = static_cast<unsigned>(kEntries * round);
        while (page.tree().GetTreeCtrl().GetCount() < expected) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void repaint() {
        QWidget* widget = page.tree().GetTreeCtrl().GetQWidget();
        if (canvas.size() != widget->size()) {
            canvas = QImage(widget->size(), QImage::Format_ARGB32_Premultiplied);
        }
        widget->render(&canvas);
    }
    QImage canvas;
};

void BM_LogEntriesFromFourWriters(benchmark::State& state) {
    log_window w;
    double worst_s = 0;
    double worst_wait = 0;
    int round = 0;
    for (auto _ : state) {
        ++round;
        const bench_ui::fill_figures figures =
            bench_ui::fill_from_worker([&] { w.write_all(round); });
        worst_s = std::max(worst_s, figures.seconds);
        worst_wait = std::max(worst_wait, figures.longest_wait_ms);
    }
    state.counters["all_shown_s"] = worst_s;
    state.counters["longest_unserved_ms"] = worst_wait;
    std::printf(
        "%d log entries from %d writers, all shown: %.3f s, UI thread unserved at most "
        "%.1f ms (targets 1 s, 100 ms)\n",
        kEntries, kWriters, worst_s, worst_wait);
}
BENCHMARK(BM_LogEntriesFromFourWriters)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_LogRepaint(benchmark::State& state) {
    log_window w;
    bench_ui::fill_from_worker([&] { w.write_all(1); });
    w.repaint();
    double worst = 0;
    for (auto _ : state) {
        const auto start = clock_type::now();
        w.repaint();
        worst = std::max(worst, ms_since(start));
    }
    state.counters["worst_ms"] = worst;
    std::printf("repaint of the visible rows of %d entries: worst %.2f ms (target 16 ms)\n",
                kEntries, worst);
}
BENCHMARK(BM_LogRepaint)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
