#include "qrx_client/foundation/config/price_band.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "qrx_client/foundation/config/cfg_mgr.h"
#include "tests/foundation/config/record_store.h"

namespace {

using foundation_test::test_store;
using vex::mkst::istock_mgr;
using vex::mkst::istock_t;

template <std::size_t N>
void expect_band(const std::array<double, N>& band, const std::array<double, N>& expected,
                 const std::string& what) {
    for (std::size_t i = 0; i < N; ++i) {
        EXPECT_DOUBLE_EQ(band[i], expected[i]) << what << " element " << i;
    }
}

class PriceBand : public ::testing::Test {
protected:
    void SetUp() override {
        // Ordinary 30/5, gold 200/20, silver 15/3 units.
        get_cfg_mgr().update([](cfg_values& values) {
            values.pending_spread_max = 30;
            values.pending_spread_min = 5;
            values.gold_pending_spread_max = 200;
            values.gold_pending_spread_min = 20;
            values.silver_pending_spread_max = 15;
            values.silver_pending_spread_min = 3;
        });
    }
    void TearDown() override { set_find_stock_hook(nullptr); }
};

struct band_case {
    const char* code;
    double price;
    int digits;
    std::array<double, 4> band;
};

TEST_F(PriceBand, DistancesFollowTheProduct) {
    const band_case cases[] = {
        // Ten times the ordinary distances.
        {"XAUUSD", 1234.5, 1, {1204.5, 1229.5, 1239.5, 1264.5}},
        {"XAUCNY", 250.12, 2, {248.12, 249.92, 250.32, 252.12}},
        {"XAGCNY", 5.123, 3, {5.108, 5.12, 5.126, 5.138}},
        {"EURUSD", 1.3456, 4, {1.3426, 1.3451, 1.3461, 1.3486}},
        // The reference is rounded half up to the decimals first.
        {"USDJPY", 98.12345, 2, {97.82, 98.07, 98.17, 98.42}},
    };
    for (const band_case& c : cases) {
        expect_band(price_band(c.code, c.price, c.digits), c.band, c.code);
    }
}

struct combo_case {
    const char* code;
    double price;
    double spread;
    int digits;
    std::array<double, 8> band;
};

TEST_F(PriceBand, ComboBandsWithoutAStoreUseTheSpread) {
    const combo_case cases[] = {
        {"EURUSD",
         1.3456,
         0.0002,
         4,
         {1.3461, 1.3486, 1.3424, 1.3449, 1.3426, 1.3451, 1.3463, 1.3488}},
        {"XAUUSD",
         1234.5,
         0.5,
         1,
         {1239.5, 1264.5, 1204.0, 1229.0, 1204.5, 1229.5, 1240.0, 1265.0}},
        {"XAUCNY",
         250.12,
         0.3,
         2,
         {250.32, 252.12, 247.82, 249.62, 248.12, 249.92, 250.62, 252.42}},
        {"XAGCNY", 5.123, 0.004, 3, {5.126, 5.138, 5.104, 5.116, 5.108, 5.12, 5.13, 5.142}},
    };
    set_find_stock_hook([](const char*) -> istock_mgr* { return nullptr; });
    for (const combo_case& c : cases) {
        expect_band(combo_price_band(c.code, c.price, c.spread, c.digits), c.band, c.code);
    }
    set_find_stock_hook(nullptr);
    for (const combo_case& c : cases) {
        expect_band(combo_price_band(c.code, c.price, c.spread, c.digits), c.band, c.code);
    }
}

TEST_F(PriceBand, ComboBandsOfAStoredProductUseTwiceItsQuotedSpread) {
    test_store eurusd(1.3460, 1.3450);
    test_store xaucny(250.50, 250.10);
    set_find_stock_hook([&](const char* code) -> istock_mgr* {
        if (std::strcmp(code, "EURUSD") == 0) {
            return &eurusd;
        }
        return std::strcmp(code, "XAUCNY") == 0 ? &xaucny : nullptr;
    });
    // EURUSD: 2 x (13460 - 13450 - 2) = 16 units.
    expect_band(combo_price_band("EURUSD", 1.3456, 0.0002, 4),
                {1.3461, 1.3486, 1.3410, 1.3435, 1.3426, 1.3451, 1.3477, 1.3502}, "EURUSD");
    // XAUCNY: 2 x (25050 - 25010 - 30) = 20 units, with the gold distances.
    expect_band(combo_price_band("XAUCNY", 250.12, 0.3, 2),
                {250.32, 252.12, 247.92, 249.72, 248.12, 249.92, 250.52, 252.32}, "XAUCNY");
}

// A store that notes being read after its owner has let it go.
class watched_store : public test_store {
public:
    using test_store::test_store;

    istock_t* get_stock() override {
        if (gone) {
            read_after_removal = true;
        }
        return test_store::get_stock();
    }

    std::atomic<bool> gone{false};
    std::atomic<bool> read_after_removal{false};
};

// The main frame removes its look-up before it frees the stores: a band computation that had
// already found a store must be done with it by the time the removal returns.
TEST_F(PriceBand, RemovingTheLookUpWaitsForABandStillReadingAStore) {
    watched_store eurusd(1.3460, 1.3450);
    std::atomic<bool> looking_up{false};
    std::atomic<bool> go_on{false};
    set_find_stock_hook([&](const char*) -> istock_mgr* {
        looking_up = true;
        while (!go_on) {
            std::this_thread::yield();
        }
        return &eurusd;
    });
    std::thread band([] { combo_price_band("EURUSD", 1.3456, 0.0002, 4); });
    while (!looking_up) {
        std::this_thread::yield();
    }
    std::thread frame([&eurusd] {
        set_find_stock_hook(nullptr);
        eurusd.gone = true;
    });
    // Give a removal that does not wait the time to finish; one that waits cannot.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (!eurusd.gone && std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
    }
    go_on = true;
    band.join();
    frame.join();
    EXPECT_FALSE(eurusd.read_after_removal);
}

}  // namespace
