// Many stores created, filled, cleared and released: every element they were given is
// released exactly once (the sanitized build's leak check covers the plug-in's own memory).

#include <gtest/gtest.h>

#include <vector>

#include "include/interface/istock_mgr.h"
#include "tests/mktstore/plugin_library.h"
#include "tests/mktstore/probe_record.h"

namespace {

using namespace vex::mkst;
using mktstore_test::plugin;
using mktstore_test::probe_record;
using vex::tt::object_holder;

// Gives the store one element of each kind made by the plug-in and `probes` of the test's.
void fill(istock_mgr* mgr, int n, int* deletions) {
    // n becomes the record's market, so each store's record differs from the others.
    mgr->set_code(n, "XAUCNY");
    mgr->get_stock()->name->assign("a product name longer than any short-text buffer");
    // Periods 2 to 8 are the seven distinct K-line lists; each gets one plug-in record and one
    // probe, so 7 probes come from this loop.
    for (unsigned period = 2; period <= 8; ++period) {
        void* kdata = nullptr;
        ASSERT_TRUE(plugin().root()->query_by_id(&kdata, MKST_TYPE_KDATA));
        static_cast<ikdata_t*>(kdata)->code->assign("XAUCNY-KLINE-CODE-LONG-ENOUGH");
        mgr->get_kdata_list(period)->push_back(static_cast<ikdata_t*>(kdata));
        mgr->get_kdata_list(period)->push_back(new probe_record<ikdata_t>(deletions));
    }
    void* report = nullptr;
    ASSERT_TRUE(plugin().root()->query_by_id(&report, MKST_TYPE_REPORT));
    mgr->get_report_list()->push_back(static_cast<ireport_t*>(report));
    mgr->get_report_list()->push_back(new probe_record<ireport_t>(deletions));
    // Twenty plug-in minute points and one probe: the list holds 21 elements, but only the probe
    // counts a deletion.
    for (int i = 0; i < 20; ++i) {
        void* minute = nullptr;
        ASSERT_TRUE(plugin().root()->query_by_id(&minute, MKST_TYPE_MINUTE));
        mgr->get_minute_list()->push_back(static_cast<iminute_t*>(minute));
    }
    mgr->get_minute_list()->push_back(new probe_record<iminute_t>(deletions));
}

// Each fill adds 9 probes, so clearing all 200 stores must count 1800 deletions, and refilling
// then releasing must reach 3600, whether or not a store's minutes were cleared in between.
TEST(StoreLifetime, CreateFillClearAndReleaseManyStores) {
    constexpr int kStores = 200;
    // Seven K-line probes, one report probe and one minute probe per fill.
    constexpr int kProbesPerFill = 7 + 1 + 1;
    int deletions = 0;
    std::vector<istock_mgr*> stores;
    for (int n = 0; n < kStores; ++n) {
        void* out = nullptr;
        ASSERT_TRUE(plugin().root()->query_by_id(&out, MKST_TYPE_STOCK_MGR));
        stores.push_back(static_cast<istock_mgr*>(out));
        fill(stores.back(), n, &deletions);
    }
    for (istock_mgr* mgr : stores) {
        mgr->clear_all();
    }
    EXPECT_EQ(deletions, kStores * kProbesPerFill);
    for (int n = 0; n < kStores; ++n) {
        fill(stores[static_cast<std::size_t>(n)], n, &deletions);
        // Only even stores have their minutes cleared before release, so the final count checks
        // that cleared and uncleared lists alike give each element back exactly once.
        if (n % 2 == 0) {
            stores[static_cast<std::size_t>(n)]->clear_minutes(true);
        }
    }
    for (istock_mgr* mgr : stores) {
        mgr->release();
    }
    EXPECT_EQ(deletions, 2 * kStores * kProbesPerFill);
}

}  // namespace
