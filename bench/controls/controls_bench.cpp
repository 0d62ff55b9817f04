// Long lists stay interactive: inserting 10,000 report rows (and tree rows) and sorting them
// through the comparison callback, each followed by the repaint the user waits for.
// Run with QT_QPA_PLATFORM=offscreen on the plain build.

#include <benchmark/benchmark.h>

#include <QWidget>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "platform/ui/controls/list_ctrl.h"
#include "platform/ui/controls/tree_ctrl.h"

namespace {

using namespace ui;

constexpr int kRows = 10000;
constexpr int kColumns = 6;

// A visible list of kColumns columns in a window of its own (the tree goes in the same window).
struct list_window {
    CWnd frame;
    CListCtrl list;
    list_window() {
        frame.CreateEx(0, "bench", WS_POPUP | WS_VISIBLE, RECT{0, 0, 900, 600}, nullptr, 0);
        list.CreateEx(0, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, RECT{0, 0, 900, 600}, &frame, 1);
        list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES);
        for (int c = 0; c < kColumns; ++c) {
            list.InsertColumn(c, "column " + std::to_string(c), c == 0 ? LVCFMT_LEFT : LVCFMT_RIGHT,
                              140);
        }
    }
    void fill() {
        std::mt19937 random(7);
        for (int r = 0; r < kRows; ++r) {
            list.InsertItem(r, "XAUCNY" + std::to_string(r));
            for (int c = 1; c < kColumns; ++c) {
                list.SetItemText(r, c, std::to_string(random() % 100000) + ".25");
            }
            list.SetItemData(r, static_cast<DWORD_PTR>(random()));
        }
    }
    // The first paint after the change, as the user sees it.
    void paint() { list.GetQWidget()->repaint(); }
};

int by_data(LPARAM a, LPARAM b, LPARAM) { return a < b ? -1 : a > b ? 1 : 0; }

// As the sortable list compares: the texts of one column, looked up through the list.
CListCtrl* sorted_list = nullptr;
int by_column_text(LPARAM a, LPARAM b, LPARAM column) {
    // The item data holds the row's index before the sort.
    const std::string x = sorted_list->GetItemText(static_cast<int>(a), static_cast<int>(column));
    const std::string y = sorted_list->GetItemText(static_cast<int>(b), static_cast<int>(column));
    return x.compare(y);
}

// Times `work` (after an untimed `prepare`) in each iteration and prints the mean.
template <class Prepare, class Work>
void measure(benchmark::State& state, const char* what, Prepare prepare, Work work) {
    double total = 0;
    for (auto _ : state) {
        list_window w;
        prepare(w);
        const auto start = std::chrono::steady_clock::now();
        work(w);
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
    }
    const double ms = total / static_cast<double>(state.iterations());
    state.counters["ms"] = ms;
    std::printf("%s: %.1f ms\n", what, ms);
}

void nothing(list_window&) {}

void BM_ListInsert10000(benchmark::State& state) {
    measure(state, "insert 10000 rows x 6 columns and paint", nothing, [](list_window& w) {
        w.fill();
        w.paint();
    });
}
BENCHMARK(BM_ListInsert10000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListSortByData10000(benchmark::State& state) {
    measure(
        state, "sort 10000 rows by item data and paint", [](list_window& w) { w.fill(); },
        [](list_window& w) {
            w.list.SortItems(&by_data, 0);
            w.paint();
        });
}
BENCHMARK(BM_ListSortByData10000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListSortByText10000(benchmark::State& state) {
    measure(
        state, "sort 10000 rows by a column's text read through the list and paint",
        [](list_window& w) {
            w.fill();
            for (int r = 0; r < kRows; ++r) {
                w.list.SetItemData(r, static_cast<DWORD_PTR>(r));
            }
            sorted_list = &w.list;
        },
        [](list_window& w) {
            w.list.SortItems(&by_column_text, 3);
            w.paint();
        });
}
BENCHMARK(BM_ListSortByText10000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TreeInsert10000(benchmark::State& state) {
    measure(state, "insert 10000 tree rows under one root, expand and paint", nothing,
            [](list_window& w) {
                CTreeCtrl tree;
                tree.CreateEx(0, "", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT,
                              RECT{0, 0, 900, 600}, &w.frame, 2);
                HTREEITEM root = tree.InsertItem("\xC8\xCB\xC3\xF1\xB1\xD2\xD5\xCB\xBB\xA7");
                for (int r = 0; r < kRows; ++r) {
                    tree.InsertItem("XAUCNY\t" + std::to_string(r) + "\t1.00\t", root);
                }
                tree.Expand(root, TVE_EXPAND);
                tree.GetQWidget()->repaint();
            });
}
BENCHMARK(BM_TreeInsert10000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
