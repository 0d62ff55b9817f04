/*
 * Stress-tests cfg_mgr under concurrent writers and readers on the store that get_cfg_mgr returns,
 * reset to defaults first. One thread repeats a full reload for rounds 1 to 500 while the test
 * thread makes 500 separate updates to point. Three readers keep taking snapshots and checking
 * that the values one reload sets together agree, and that lookups on the listed codes and pair
 * names stay valid. Any snapshot that mixes two rounds counts as a fault.
 */
#include "qrx_client/foundation/config/cfg_mgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "qrx_client/foundation/config/price_band.h"

namespace {

// One session check as the quote parser runs it, with every value derived from round.
void reload(cfg_mgr& store, int round) {
    // Every value in one round comes from n: GPDCSX, GPDCXX and DBZDSS all equal round, and the
    // proxy host is proxy plus round, which read_consistently compares.
    const std::string n = std::to_string(round);
    store.prepare_update();
    // Alternates the order of the codes, so a snapshot stays sorted only if loading sorts them.
    store.load_product_codes(round % 2 == 0 ? "XAUCNY|EURUSD|P" + n : "XAGCNY|P" + n + "|USDJPY");
    // Each round adds a new product P<n> with contract size n, so after 500 rounds the table holds
    // 500 entries.
    store.load_product_table(R"({"P)" + n + R"(": "0.)" + n + "|" + n + R"("})");
    store.load_system_params(R"({"GPDCSX": ")" + n + R"(", "GPDCXX": ")" + n + R"(", "DBZDSS": ")" +
                             n + R"("})");
    store.update([&n, round](cfg_values& values) {
        values.proxy_host = "proxy" + n;
        values.proxy_port = round;
    });
}

// Readers see each change whole: the values one reload sets together always agree.
void read_consistently(const cfg_mgr& store, const std::atomic<bool>& done,
                       std::atomic<int>& faults) {
    int reads = 0;
    // Keeps reading until the writers are done and at least 100 reads have been made.
    while (!done.load() || reads < 100) {
        ++reads;
        const auto values = store.values();
        // A proxy_port of 0 is the reset default, where no reload has set the host yet, so the
        // host is not compared.
        if (values->pending_spread_max != values->pending_spread_min ||
            values->pending_spread_max != values->max_lots ||
            (values->proxy_port != 0 &&
             values->proxy_host != "proxy" + std::to_string(values->proxy_port)) ||
            !std::is_sorted(values->product_codes.begin(), values->product_codes.end())) {
            ++faults;
        }
        std::vector<std::string> codes;
        store.get_product_codes(codes);
        for (const std::string& code : codes) {
            store.is_listed_product(code.c_str());
            if (store.get_contract_size(code.c_str()) < 1) {
                ++faults;
            }
        }
        const auto band = price_band("EURUSD", 1.3456, 4);
        if (band[0] > band[1] || band[2] > band[3]) {
            ++faults;
        }
        if (store.pair_display_name("XAUCNY").empty()) {
            ++faults;
        }
    }
}

TEST(CfgMgrConcurrency, ReloadsWhileOtherThreadsReadStayConsistent) {
    cfg_mgr& store = get_cfg_mgr();
    // Resets the shared store so values left by other tests cannot make the first snapshots look
    // inconsistent.
    store.update([](cfg_values& values) { values = cfg_values{}; });
    std::atomic<bool> done{false};
    std::atomic<int> faults{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back(read_consistently, std::cref(store), std::cref(done),
                             std::ref(faults));
    }
    std::thread writer([&store, &done] {
        for (int round = 1; round <= 500; ++round) {
            reload(store, round);
        }
        done = true;
    });
    // A second writer, as the user-interface thread changing the trade settings.
    for (int round = 0; round < 500; ++round) {
        store.update([round](cfg_values& values) { values.point = std::to_string(round); });
    }
    writer.join();
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(faults.load(), 0);
    const auto values = store.values();
    // max_lots 500 and point "499" come from the last round of each writer.
    EXPECT_EQ(values->max_lots, 500);
    EXPECT_EQ(values->point, "499");
    EXPECT_EQ(values->product_table.size(), 500U);
}

}  // namespace
