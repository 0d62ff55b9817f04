/*
 * Checks price_band and combo_price_band against hand-worked tables, using the spread distances
 * the fixture writes into the shared configuration before each test. price_band returns four
 * prices in this order: the reference minus the larger distance, minus the smaller, plus the
 * smaller, plus the larger. The combo form returns four such pairs. expect_band compares them
 * element by element, so a failure names the code and the position.
 */
#include "qrx_client/foundation/config/price_band.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "qrx_client/foundation/config/cfg_mgr.h"

namespace {

// EXPECT_DOUBLE_EQ allows a few units in the last place, so band arithmetic need not land exactly
// on the decimal literal in the table.
template <std::size_t N>
void expect_band(const std::array<double, N>& band, const std::array<double, N>& expected,
                 const std::string& what) {
    for (std::size_t i = 0; i < N; ++i) {
        EXPECT_DOUBLE_EQ(band[i], expected[i]) << what << " element " << i;
    }
}

class PriceBand : public ::testing::Test {
protected:
    // Runs before every test, so each starts from the same distances whatever another test left in
    // the shared configuration; the cases show a unit is one step of the product's last decimal,
    // so 30 units at four decimals is 0.0030.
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
};

struct band_case {
    const char* code;
    double price;
    int digits;
    std::array<double, 4> band;
};

TEST_F(PriceBand, DistancesFollowTheProduct) {
    // XAUCNY at two decimals takes the gold distances (250.12 - 2.00 = 248.12, 250.12 - 0.20 =
    // 249.92), XAGCNY the silver ones (5.123 - 0.015 = 5.108), and EURUSD and USDJPY the ordinary
    // ones.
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

TEST_F(PriceBand, ComboBandsWithoutLivePricesUseTheSpread) {
    // Without live prices the pairs are: above by the plain distances, below moved down by the
    // spread, below plain, and above moved up by the spread. For EURUSD's 2-unit spread, the third
    // element is 1.3456 - 0.0002 - 0.0030 = 1.3424.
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
    for (const combo_case& c : cases) {
        expect_band(combo_price_band(c.code, c.price, c.spread, c.digits, std::nullopt), c.band,
                    c.code);
    }
}

// The prices given are the ones used: the band is built from the quote its caller checked.
TEST_F(PriceBand, ComboBandsAtLivePricesUseTwiceTheirQuotedSpread) {
    // EURUSD: 2 x (13460 - 13450 - 2) = 16 units.
    expect_band(combo_price_band("EURUSD", 1.3456, 0.0002, 4, live_prices{1.3460, 1.3450}),
                {1.3461, 1.3486, 1.3410, 1.3435, 1.3426, 1.3451, 1.3477, 1.3502}, "EURUSD");
    // XAUCNY: 2 x (25050 - 25010 - 30) = 20 units, with the gold distances.
    expect_band(combo_price_band("XAUCNY", 250.12, 0.3, 2, live_prices{250.50, 250.10}),
                {250.32, 252.12, 247.92, 249.72, 248.12, 249.92, 250.52, 252.32}, "XAUCNY");
}

}  // namespace
