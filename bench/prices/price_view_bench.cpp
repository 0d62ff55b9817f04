// Quotes to the screen: pushed texts go into the quote parser's queue at 1,000 quotes a
// second, spread over the shown products, one record a text as the push channel hands them
// over; the parser writes the stores and the price view's tiles, and the tiles repaint.
// Printed figures:
//   - QuoteToRepaint: p50 and p99 of the time from a quote's enqueue until its tile starts
//     repainting (target: p99 below 20 ms), and meanwhile the user-interface thread's input
//     latency, a posted mouse move's trip to a tile (target: below 50 ms);
//   - ParserRecords: the records the parser applies a second on one core, tiles included
//     (items_per_second).
// Run with QT_QPA_PLATFORM=offscreen on the plain build: build/plain/bin/price_view_bench.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/ui/elapsed.h"
#include "bench/ui/percentile.h"
#include "platform/ui/core/ui_thread.h"
#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/prices/pushed_quote_parser.h"
#include "qrx_client/prices/view_advaced_price.h"
#include "tests/mktstore/plugin_library.h"

namespace {

using bench_ui::ms_since;
using bench_ui::percentile;
using clock_type = std::chrono::steady_clock;
using namespace std::chrono_literals;

const char* const products[] = {"XAUCNY", "XAGCNY", "EURUSD", "USDJPY",
                                "GBPUSD", "AUDUSD", "USDCHF", "USDCAD"};
constexpr int product_count = 8;

mktstore_test::plugin_library& plugin() {
    static auto* library = new mktstore_test::plugin_library;
    return *library;
}

vex::mkst::interface_base* create(unsigned type_id) {
    void* out = nullptr;
    return plugin().root()->query_by_id(&out, type_id)
               ? static_cast<vex::mkst::interface_base*>(out)
               : nullptr;
}

class bench_host final : public price_panel_host {
public:
    explicit bench_host(product_stores& stores) : stores_(stores) {}
    std::vector<vex::mkst::istock_mgr*> stock_list() override {
        return stores_.listed_by_showorder();
    }
    vex::mkst::istock_mgr* find_stock(const std::string& code) override {
        return stores_.find(code.c_str());
    }

private:
    product_stores& stores_;
};

// The parser's updates go on to the price view, as the main frame hands them over.
class view_listener final : public pushed_quote_listener {
public:
    void on_instant_rates(const std::string&, const std::string&, const std::string&) override {}
    void on_bottom_quote(const std::string&, double, double, int) override {}
    void on_quotes_updated(const std::vector<std::string>& codes) override {
        if (auto quotes = current_price_quotes()) {
            quotes->update_quotes(codes);
        }
    }
    void on_trading_date_moved_on(int) override {}
};

std::string pushed_text(int product, int step) {
    const double base = 100 + product * 10;
    const double sell = base + (step % 97) * 0.01;
    char text[160];
    std::snprintf(text, sizeof text, "20261214%s|%.2f|%.2f|%.2f|%.2f|%d^", products[product], sell,
                  sell + 0.5, base + 2, base - 1, step % 3);
    return text;
}

// Everything the measurements share: the stores, the view in a window, the parser.
struct price_bench {
    product_stores stores;
    cfg_mgr settings;
    view_listener listener;
    std::atomic<bool> logged_in{true};
    bench_host host{stores};
    ui::CWnd frame;
    view_advaced_price* view = nullptr;
    std::unique_ptr<pushed_quote_parser> parser;

    price_bench() {
        std::string codes;
        for (int i = 0; i < product_count; ++i) {
            auto* store =
                static_cast<vex::mkst::istock_mgr*>(create(vex::mkst::MKST_TYPE_STOCK_MGR));
            store->set_code(i, products[i]);
            vex::mkst::istock_t* r = store->get_stock();
            r->listed = true;
            r->type = 1;
            r->showorder = i;
            stores.insert(products[i], store);
            codes += std::string(products[i]) + "|";
        }
        settings.load_product_codes(codes);
        frame.CreateEx(0, "bench", ui::WS_POPUP | ui::WS_VISIBLE, ui::CRect(0, 0, 1000, 600),
                       nullptr, 0);
        view = new view_advaced_price(host);
        view->Create("", ui::WS_CHILD | ui::WS_VISIBLE, ui::CRect(0, 0, 825, 368), &frame, 1);
        frame.SendMessageToDescendants(ui::WM_INITIALUPDATE);
        parser =
            std::make_unique<pushed_quote_parser>(stores, create, settings, listener, logged_in);
    }
    ~price_bench() {
        parser.reset();
        frame.DestroyWindow();
    }
};

// Watches the tiles' paint events and the probe's mouse moves on the user-interface thread.
class screen_watch final : public QObject {
public:
    screen_watch(view_advaced_price& view) {
        for (dlg_ad_price* tile : view.tiles()) {
            tiles_[tile->GetQWidget()] = tile->code();
        }
        probe_target = view.tiles().front()->GetQWidget();
        qApp->installEventFilter(this);
    }
    ~screen_watch() override { qApp->removeEventFilter(this); }

    // A quote of `code` was queued now; the first unpainted one counts.
    void queued(const std::string& code) {
        std::lock_guard<std::mutex> hold(mutex_);
        pending_.emplace(code, clock_type::now());
    }
    std::vector<double> latencies() {
        std::lock_guard<std::mutex> hold(mutex_);
        return latencies_;
    }

    QWidget* probe_target = nullptr;
    std::atomic<bool> probe_arrived{false};

protected:
    bool eventFilter(QObject* receiver, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            const auto tile = tiles_.find(receiver);
            if (tile != tiles_.end()) {
                std::lock_guard<std::mutex> hold(mutex_);
                const auto pending = pending_.find(tile->second);
                if (pending != pending_.end()) {
                    latencies_.push_back(ms_since(pending->second));
                    pending_.erase(pending);
                }
            }
        } else if (e->type() == QEvent::MouseMove && receiver == probe_target) {
            probe_arrived = true;
        }
        return false;
    }

private:
    std::map<QObject*, std::string> tiles_;
    std::mutex mutex_;
    std::map<std::string, clock_type::time_point> pending_;
    std::vector<double> latencies_;
};

void BM_QuoteToRepaint(benchmark::State& state) {
    price_bench bench;
    bench.parser->start();
    constexpr auto duration = 5s;
    for (auto _ : state) {
        screen_watch watch(*bench.view);
        std::atomic<bool> stop{false};
        std::vector<double> input;
        std::thread feeder([&] {
            auto next = clock_type::now();
            for (int step = 0; !stop; ++step) {
                const int product = step % product_count;
                watch.queued(products[product]);
                bench.parser->enqueue_pushed_message(pushed_text(product, step));
                next += 1ms;
                std::this_thread::sleep_until(next);
            }
        });
        // Qt makes the default mouse on first use, as a child of the application: the prober
        // takes the one made here, on the user-interface thread.
        const QPointingDevice* mouse = QPointingDevice::primaryPointingDevice();
        std::thread prober([&] {
            while (!stop) {
                watch.probe_arrived = false;
                const auto sent = clock_type::now();
                QCoreApplication::postEvent(
                    watch.probe_target,
                    new QMouseEvent(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton,
                                    Qt::NoButton, Qt::NoModifier, mouse));
                while (!watch.probe_arrived && !stop) {
                    std::this_thread::sleep_for(50us);
                }
                input.push_back(ms_since(sent));
                std::this_thread::sleep_for(10ms);
            }
        });
        const auto end = clock_type::now() + duration;
        ui::wait_serving([&] { return clock_type::now() >= end; },
                         static_cast<int>(std::chrono::milliseconds(duration).count()) + 1000);
        stop = true;
        ui::wait_serving([] { return false; }, 50);
        feeder.join();
        prober.join();
        const std::vector<double> repaint = watch.latencies();
        state.counters["repaints"] = static_cast<double>(repaint.size());
        state.counters["p50_ms"] = percentile(repaint, 0.50);
        state.counters["p99_ms"] = percentile(repaint, 0.99);
        state.counters["input_p50_ms"] = percentile(input, 0.50);
        state.counters["input_p99_ms"] = percentile(input, 0.99);
        state.counters["input_max_ms"] = percentile(input, 1.0);
    }
}
BENCHMARK(BM_QuoteToRepaint)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ParserRecords(benchmark::State& state) {
    price_bench bench;
    std::vector<std::string> texts;
    for (int step = 0; step < 1000; ++step) {
        texts.push_back(pushed_text(step % product_count, step));
    }
    std::size_t i = 0;
    for (auto _ : state) {
        bench.parser->parse_pushed_message(texts[i]);
        i = (i + 1) % texts.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParserRecords)->Unit(benchmark::kMicrosecond);

}  // namespace
