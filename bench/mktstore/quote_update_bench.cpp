// One million quote updates spread over 20 product stores, each applied the way the quote
// parser applies a pushed record: under the store's lock, the prices and high/low written, a
// new minute point appended, the minute list emptied when it holds 1,000 points.
// Prints the updates per second as items_per_second.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "include/interface/istock_mgr.h"
#include "tests/mktstore/plugin_library.h"

namespace {

using namespace vex::mkst;

constexpr int kStores = 20;
constexpr int kUpdates = 1000000;
constexpr unsigned kMinuteLimit = 1000;

void apply_quote(istock_mgr* mgr, double sell, double buy) {
    mgr->lock();
    istock_t* s = mgr->get_stock();
    s->priceDecimal = 2;
    s->buy_price[0] = buy;
    s->sell_price[0] = sell;
    s->hasprice = 1;
    s->new_price = static_cast<float>(sell);
    s->high = sell + 3;
    s->low = sell - 2;
    s->quote_date = 20090501;
    s->trend = 1;
    void* out = nullptr;
    if (mktstore_test::plugin().root()->query_by_id(&out, MKST_TYPE_MINUTE)) {
        auto* point = static_cast<iminute_t*>(out);
        point->code->assign(s->code->c_str());
        point->price = s->new_price;
        minute_list* minutes = mgr->get_minute_list();
        if (minutes->size() == kMinuteLimit) {
            mgr->clear_minutes(false);
        }
        minutes->push_back(point);
    }
    mgr->unlock();
}

void BM_QuoteUpdates(benchmark::State& state) {
    std::vector<istock_mgr*> stores;
    for (int i = 0; i < kStores; ++i) {
        void* out = nullptr;
        if (!mktstore_test::plugin().root()->query_by_id(&out, MKST_TYPE_STOCK_MGR)) {
            state.SkipWithError("the plug-in did not create a store");
            return;
        }
        char code[24];
        std::snprintf(code, sizeof code, "XAU%03dCNY", i);
        stores.push_back(static_cast<istock_mgr*>(out));
        stores.back()->set_code(i, code);
    }
    int n = 0;
    for (auto _ : state) {
        const double sell = 342.0 + (n % 100) * 0.01;
        apply_quote(stores[static_cast<std::size_t>(n % kStores)], sell, sell + 1.6);
        ++n;
    }
    state.SetItemsProcessed(n);
    for (istock_mgr* mgr : stores) {
        mgr->release();
    }
}

BENCHMARK(BM_QuoteUpdates)->Iterations(kUpdates)->Unit(benchmark::kNanosecond);

}  // namespace
