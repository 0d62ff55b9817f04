// The column tree and the sortable list at their largest: 10,000 rows of 8 columns with button
// cells under two account roots refilled from a worker, replacing the 10,000 rows shown (with
// the longest time the user-interface thread left a prober unanswered), one repaint of the visible
// rows after a cell changed, and a title click that sorts a 10,000-row sortable list. Run with
// QT_QPA_PLATFORM=offscreen on the plain build.

#include <benchmark/benchmark.h>

#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "bench/ui/elapsed.h"
#include "bench/ui/paint_probe.h"
#include "bench/ui/worker_fill_probe.h"
#include "platform/ui/controls/control_notify.h"
#include "platform/ui/core/ui_thread.h"
#include "qrx_client/controls/lists/column_tree_ctrl.h"
#include "qrx_client/controls/lists/sort_list_ctrl.h"

namespace {

using namespace ui;
using bench_ui::ms_since;
using clock_type = std::chrono::steady_clock;

constexpr int kRows = 10000;
constexpr int kColumns = 8;
// "平仓" in GBK: the close-price button cells.
const std::string kClose = "\xC6\xBD\xB2\xD6";

// A visible column tree with two roots and kColumns columns.
struct tree_window {
    CWnd frame;
    CColumnTreeCtrl host;
    HTREEITEM roots[2] = {};
    tree_window() {
        frame.CreateEx(0, "bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 600), nullptr, 0);
        host.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 900, 600), &frame, 1);
        for (int c = 0; c < kColumns; ++c) {
            host.InsertColumn(c, "column " + std::to_string(c), c == 0 ? HDF_LEFT : HDF_RIGHT, 105,
                              40, -1);
        }
        host.GetTreeCtrl().ModifyStyle(0, TVS_FULLROWSELECT | TVS_LINESATROOT | TVS_HASBUTTONS);
        roots[0] = host.GetTreeCtrl().InsertItem("CNY\t\t\t\t\t\t\t\t");
        roots[1] = host.GetTreeCtrl().InsertItem("USD\t\t\t\t\t\t\t\t");
    }
    // What a page's worker does: clear both roots, insert the rows with their button cells.
    void refill(int round) {
        CCustomTreeChildCtrl& tree = host.GetTreeCtrl();
        tree.LockWindowUpdate();
        for (HTREEITEM root : roots) {
            host.DeleteChildItems(root, FALSE);
        }
        for (int r = 0; r < kRows; ++r) {
            std::string text = "XAUCNY" + std::to_string(r);
            for (int c = 1; c < kColumns - 2; ++c) {
                text += "\t" + std::to_string(300 + (r * c + round) % 100) + ".25";
            }
            text += "\t" + kClose + "\t" + kClose + "\t";
            const HTREEITEM row = tree.InsertItem(text, roots[r % 2]);
            host.SetButtonCell(row, kColumns - 2, TRUE);
            host.SetButtonCell(row, kColumns - 1, TRUE);
        }
        tree.UnlockWindowUpdate();
        for (HTREEITEM root : roots) {
            tree.Expand(root, TVE_EXPAND);
        }
    }
};

void BM_ColumnTreeRefillFromWorker(benchmark::State& state) {
    tree_window w;
    // Shown with its rows before the first measured refill, which then replaces them all.
    w.refill(0);
    bench_ui::show_painted(w.frame.GetQWidget());
    const bench_ui::fill_figures worst =
        bench_ui::worst_fill_from_worker(state, "refill_s", [&](int round) { w.refill(round); });
    std::printf(
        "refill of %d rows x %d columns from a worker: %.3f s, UI thread unserved at most "
        "%.1f ms\n",
        kRows, kColumns, worst.seconds, worst.longest_wait_ms);
}
BENCHMARK(BM_ColumnTreeRefillFromWorker)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ColumnTreeRepaintAfterACellChange(benchmark::State& state) {
    tree_window w;
    w.refill(0);
    const HTREEITEM row = w.host.GetTreeCtrl().GetChildItem(w.roots[0]);
    int tick = 0;
    bench_ui::paint_probe probe;
    const double worst = probe.worst_paint_ms(state, w.host.GetTreeCtrl().GetQWidget(), [&] {
        w.host.SetItemText(row, 3, std::to_string(++tick) + ".5");
    });
    std::printf("repaint of the visible rows after a cell change: worst %.2f ms\n", worst);
}
BENCHMARK(BM_ColumnTreeRepaintAfterACellChange)
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SortListTitleClick(benchmark::State& state) {
    CWnd frame;
    frame.CreateEx(0, "bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 600), nullptr, 0);
    CSortListCtrl list;
    list.CreateEx(0, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 900, 600), &frame, 1);
    list.InsertColumn(0, "code", LVCFMT_LEFT, 120);
    list.InsertColumn(1, "price", LVCFMT_RIGHT, 120);
    list.SetColumnType(1, SORT_REAL);
    std::mt19937 random(11);
    for (int r = 0; r < kRows; ++r) {
        list.InsertItem(r, "XAUCNY" + std::to_string(random() % 100000));
        list.SetItemText(r, 1, std::to_string(random() % 100000) + ".25");
    }
    double worst = 0;
    int column = 0;
    for (auto _ : state) {
        NMLISTVIEW click;
        click.iSubItem = column;
        column = 1 - column;
        const auto start = clock_type::now();
        notify_parent(list, click.hdr, LVN_COLUMNCLICK);
        list.GetQWidget()->repaint();
        worst = std::max(worst, ms_since(start));
    }
    state.counters["worst_ms"] = worst;
    std::printf("title click sorting %d rows, with the repaint: worst %.1f ms\n", kRows, worst);
}
BENCHMARK(BM_SortListTitleClick)->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
