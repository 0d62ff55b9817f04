// Filling a visible list and a visible tree from a worker, row by row through the window
// calls (each a round trip to the user-interface thread), with and without
// LockWindowUpdate (the targets: under 1 s a fill, the user-interface thread never unserved
// for more than 50 ms). Besides the fill time it records the longest time the user-interface
// thread left a prober's message unanswered: how long the user would wait for an answer.
// call_us is a fill's time per window call; the same number of bare round trips into the
// same visible list, measured alongside, gives the floor every row-by-row fill stands on.
// Run with QT_QPA_PLATFORM=offscreen on the plain build.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "bench/ui/worker_fill_probe.h"
#include "platform/ui/controls/list_ctrl.h"
#include "platform/ui/controls/tree_ctrl.h"
#include "platform/ui/core/wnd.h"

namespace {

using namespace ui;

constexpr int kRows = 10000;

using bench_ui::fill_figures;
using bench_ui::fill_from_worker;

std::unique_ptr<CWnd> visible_frame() {
    auto frame = std::make_unique<CWnd>();
    frame->CreateEx(0, "frame", WS_POPUP | WS_VISIBLE, CRect(0, 0, 640, 480), nullptr, 0);
    return frame;
}

// Each iteration makes a fresh view in a visible frame and fills it from a worker, locked
// with LockWindowUpdate when the benchmark's argument says so; the worst figures count.
template <class View>
void measure_fills(benchmark::State& state, int calls_per_row,
                   const std::function<void(View&, CWnd&)>& create,
                   const std::function<void(View&)>& fill) {
    const bool locked = state.range(0) != 0;
    auto frame = visible_frame();
    fill_figures worst;
    for (auto _ : state) {
        View view;
        create(view, *frame);
        bench_ui::show_painted(frame->GetQWidget());
        const fill_figures figures = fill_from_worker([&] {
            if (locked) {
                view.LockWindowUpdate();
            }
            fill(view);
            if (locked) {
                view.UnlockWindowUpdate();
            }
        });
        worst.seconds = std::max(worst.seconds, figures.seconds);
        worst.longest_wait_ms = std::max(worst.longest_wait_ms, figures.longest_wait_ms);
        view.DestroyWindow();
    }
    state.counters["fill_s"] = worst.seconds;
    state.counters["longest_unserved_ms"] = worst.longest_wait_ms;
    state.counters["call_us"] = worst.seconds * 1e6 / (kRows * calls_per_row);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void create_list(CListCtrl& list, CWnd& frame) {
    list.CreateEx(0, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 640, 480), &frame, 1);
    list.InsertColumn(0, "code", LVCFMT_LEFT, 120);
    list.InsertColumn(1, "price", LVCFMT_RIGHT, 120);
    list.InsertColumn(2, "amount", LVCFMT_RIGHT, 120);
}

void BM_ListFillFromWorker(benchmark::State& state) {
    measure_fills<CListCtrl>(state, 3, create_list, [](CListCtrl& list) {
        for (int row = 0; row < kRows; ++row) {
            const int at = list.InsertItem(row, "XAUCNY" + std::to_string(row));
            list.SetItemText(at, 1, std::to_string(300 + row % 100) + ".25");
            list.SetItemText(at, 2, std::to_string(row * 10));
        }
    });
}
BENCHMARK(BM_ListFillFromWorker)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("locked")
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_TreeFillFromWorker(benchmark::State& state) {
    measure_fills<CTreeCtrl>(
        state, 2,
        [](CTreeCtrl& tree, CWnd& frame) {
            tree.CreateEx(0, "", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT,
                          CRect(0, 0, 640, 480), &frame, 1);
        },
        [](CTreeCtrl& tree) {
            // Two account roots, as the holdings pages have, with the rows under them.
            const HTREEITEM roots[] = {tree.InsertItem("CNY"), tree.InsertItem("USD")};
            for (int row = 0; row < kRows; ++row) {
                const HTREEITEM item =
                    tree.InsertItem("XAUCNY" + std::to_string(row), roots[row % 2]);
                tree.SetItemText(item, "XAUCNY " + std::to_string(row));
                if (row < 2) {
                    tree.Expand(roots[row], TVE_EXPAND);  // the rows after arrive in view
                }
            }
        });
}
BENCHMARK(BM_TreeFillFromWorker)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("locked")
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// As many round trips as the list's fill makes, each a question that changes nothing.
void BM_BareRoundTripsFromWorker(benchmark::State& state) {
    measure_fills<CListCtrl>(state, 3, create_list, [](CListCtrl& list) {
        for (int call = 0; call < kRows * 3; ++call) {
            benchmark::DoNotOptimize(list.GetItemCount());
        }
    });
}
BENCHMARK(BM_BareRoundTripsFromWorker)
    ->Arg(0)
    ->ArgName("locked")
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
