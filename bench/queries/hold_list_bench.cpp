// The holdings page at a large customer's size, from canned replies and product records of a
// stand-in main window: what a quote of a held product costs with 500 rows (from the quote to
// its close rate shown), the same while 0, 50 or 500 products without a position are quoted
// too, a refill of 10,000 rows (with the longest time the user-interface thread left a prober
// unanswered meanwhile), and one repaint of the visible rows. A quote is timed from the quote
// to its rate shown, and its processor time counts every thread (the price worker too).
// Run with QT_QPA_PLATFORM=offscreen on the plain build. Targets: a quote below 1 ms and flat
// in the other products, the refill below 1 s with no stall over 100 ms, a repaint below
// 16 ms.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <json/value.h>

#include "bench/ui/paint_probe.h"
#include "bench/ui/worker_fill_probe.h"
#include "platform/ui/core/ui_thread.h"
#include "qrx_client/foundation/config/price_text.h"
#include "qrx_client/orders/order_frame.h"
#include "qrx_client/queries/pages/hold_list_dlg.h"

namespace {

const char* const kProducts[] = {"EURUSD", "GBPUSD", "XAUCNY", "XAGCNY", "USDJPY"};

// The products' records as the quote parser keeps them.
class record_frame final : public order_frame {
public:
    record_frame() { set_order_frame(this); }
    ~record_frame() { set_order_frame(nullptr); }
    void set(const std::string& code, double sell, double buy, int decimals) {
        std::lock_guard lock(mutex_);
        quotes_[code] = product_quote{customer_prices{.sell = sell, .buy = buy}, decimals};
    }
    bool check_trade_ready(std::string&) override { return true; }
    std::optional<product_quote> quote_of(const std::string& code) override {
        std::lock_guard lock(mutex_);
        const auto it = quotes_.find(code);
        return it == quotes_.end() ? std::nullopt : std::optional<product_quote>(it->second);
    }
    double available_funds(const std::string&) override { return 0; }
    void add_log(int, const std::string&) override {}
    void select_tab(const std::string&) override {}
    void end_session(const std::string&) override {}

private:
    std::mutex mutex_;
    std::map<std::string, product_quote> quotes_;
};

// A page whose query answers `rows` positions of the products in turn.
class canned_page : public CHoldListDlg {
public:
    explicit canned_page(int rows) : rows_(rows) {}

protected:
    bool query(int, Json::Value& reply) override {
        reply = Json::Value(Json::objectValue);
        reply["jsontype"] = "1";
        Json::Value& all = reply["array"];
        all = Json::Value(Json::arrayValue);
        for (int i = 0; i < rows_; ++i) {
            const std::string code = kProducts[i % 5];
            Json::Value r(Json::objectValue);
            r["HYH"] = std::to_string(100000 + i);
            r["CJSJ"] = "2024-01-05 09:30:00";
            r["DYHB"] = code.substr(0, 3);
            r["DEHB"] = code.substr(3);
            r["MMFX"] = i % 2 == 0 ? "买" : "卖";
            r["HYJG"] = code == "XAUCNY" ? "451.20" : code == "USDJPY" ? "148.10" : "1.0901";
            r["PPZSJG"] = "0";
            r["PPYLJG"] = "0";
            r["JYSS"] = std::to_string(1 + i % 5);
            r["ZYBZJ"] = "1090.10";
            r["ZQLX"] = "0.00";
            r["GDLSH"] = "null";
            all.append(r);
        }
        return true;
    }

private:
    const int rows_;
};

struct hold_window {
    record_frame records;
    ui::CWnd frame;
    canned_page page;
    explicit hold_window(int rows) : page(rows) {
        records.set("EURUSD", 1.0920, 1.0923, 4);
        records.set("GBPUSD", 1.2650, 1.2653, 4);
        records.set("XAUCNY", 452.00, 452.50, 2);
        records.set("XAGCNY", 5.8200, 5.8300, 4);
        records.set("USDJPY", 148.50, 148.53, 2);
        frame.CreateEx(0, "bench", ui::WS_POPUP | ui::WS_VISIBLE, ui::CRect(0, 0, 1400, 400),
                       nullptr, 0);
        page.create_page(frame);
        page.MoveWindow(0, 0, 1400, 400);
        page.ShowWindow(ui::SW_SHOW);
    }
    void refill() {
        page.refresh();
        ui::wait_serving([&] { return !page.is_loading(); }, 60000);
    }
    // The first row of the dollar root: a EURUSD position.
    std::string first_close_rate() {
        CCustomTreeChildCtrl& tree = page.tree().GetTreeCtrl();
        return page.tree().GetItemText(tree.GetChildItem(page.root_item(1)), 5);
    }
    // A EURUSD quote with a new price, through the relay's test; returns once the first row
    // shows it.
    void quote(int n) {
        const double sell = 1.0800 + (n % 2000) / 10000.0;
        records.set("EURUSD", sell, sell + 0.0003, 4);
        if (page.has_pair("EURUSD")) {
            page.update_price("EURUSD", sell, sell + 0.0003, 4);
        }
        const std::string shown = fixed_point_text(sell, 4);
        ui::wait_serving([&] { return first_close_rate() == shown; }, 10000);
    }
};

void BM_QuoteWith500Rows(benchmark::State& state) {
    hold_window w(500);
    w.refill();
    bench_ui::show_painted(w.frame.GetQWidget());
    const int others = static_cast<int>(state.range(0));
    std::vector<std::string> codes;
    for (int i = 0; i < others; ++i) {
        codes.push_back("Q" + std::to_string(1000 + i) + "USD");
    }
    int n = 0;
    double total_ms = 0;
    double worst_ms = 0;
    // The quote's cost on every thread: the price worker's round and the user-interface
    // thread's update and repaint.
    const std::clock_t cpu_start = std::clock();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The other products' quotes stop at the relay's test.
        for (const std::string& code : codes) {
            if (w.page.has_pair(code.c_str())) {
                w.page.update_price(code.c_str(), 1.0, 1.1, 4);
            }
        }
        w.quote(++n);
        const double ms = std::chrono::duration<double, std::milli>(
                              std::chrono::steady_clock::now() - start)
                              .count();
        total_ms += ms;
        worst_ms = std::max(worst_ms, ms);
    }
    const double cpu_ms = 1000.0 * static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    std::printf("a quote of a held product with 500 rows, %d other products quoted: mean %.3f ms, "
                "worst %.3f ms, from the quote to its rate shown; %.3f ms of processor time "
                "(target 1 ms)\n",
                others, n > 0 ? total_ms / n : 0.0, worst_ms, n > 0 ? cpu_ms / n : 0.0);
}
BENCHMARK(BM_QuoteWith500Rows)
    ->Arg(0)
    ->Arg(50)
    ->Arg(500)
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_Refill10000Rows(benchmark::State& state) {
    hold_window w(10000);
    w.refill();
    bench_ui::show_painted(w.frame.GetQWidget());
    const bench_ui::fill_figures worst =
        bench_ui::worst_fill_from_worker(state, "refill_s", [&](int) {
            w.page.refresh();
            while (w.page.is_loading()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    std::printf("refill of 10000 positions: %.3f s, UI thread unserved at most %.1f ms "
                "(targets 1 s, 100 ms)\n",
                worst.seconds, worst.longest_wait_ms);
}
BENCHMARK(BM_Refill10000Rows)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HoldingsRepaint(benchmark::State& state) {
    hold_window w(10000);
    w.refill();
    bench_ui::paint_probe probe;
    const double worst = probe.worst_paint_ms(state, w.page.tree().GetTreeCtrl().GetQWidget());
    std::printf("repaint of the visible rows of 10000 positions: worst %.2f ms (target 16 ms)\n",
                worst);
}
BENCHMARK(BM_HoldingsRepaint)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
