// The rate ranges of pending orders as tables: the open band's side, the limit slot, the
// combined order's take-profit and stop-loss ranges of a buy and a sell with their label
// texts, and the range messages.

#include "qrx_client/orders/order_ranges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/orders/trade_checks.h"

namespace {

// 4 decimals, distances 200 and 10, the product's customer prices buy 1.2350 and sell 1.2340
// as its quote check read them, and its spread 0.0003: twice (12350 - 12340 - 3) = 14 points
// move a stop-loss.
class OrderRanges : public ::testing::Test {
protected:
    void SetUp() override {
        get_cfg_mgr().update([](cfg_values& v) {
            v.pending_spread_max = 200;
            v.pending_spread_min = 10;
            v.product_table["EURUSD"] = {"0.0003", "100000", "0"};
        });
    }

    const customer_prices quote{1.2340, 1.2350};
};

void expect_range(const rate_range& range, double low, double high, const std::string& what) {
    EXPECT_DOUBLE_EQ(range.low, low) << what;
    EXPECT_DOUBLE_EQ(range.high, high) << what;
}

TEST_F(OrderRanges, ABuyAndASellOpenedAt12300) {
    struct side_case {
        bool buy;
        double reference;
        rate_range open_band;
        const char* kind;
        const char* take_profit;
        const char* stop_loss;
    };
    const std::vector<side_case> cases{
        {true, 1.2350, {1.2150, 1.2340}, "0", "[ 1.2310 , 1.2500 ]", "[ 1.2086 , 1.2276 ]"},
        {false, 1.2340, {1.2140, 1.2330}, "1", "[ 1.2100 , 1.2290 ]", "[ 1.2324 , 1.2514 ]"},
    };
    for (const side_case& c : cases) {
        const std::string what = c.buy ? "buy" : "sell";
        expect_range(open_band_side("EURUSD", c.reference, 1.2300, 4), c.open_band.low,
                     c.open_band.high, what);
        EXPECT_EQ(is_limit_trigger(1.2300, c.reference, c.buy) ? "0" : "1", std::string(c.kind))
            << what;
        const auto ranges = combo_condition_ranges("EURUSD", 1.2300, quote, c.buy, 4);
        ASSERT_TRUE(ranges) << what;
        EXPECT_EQ(range_text(ranges->take_profit.low, ranges->take_profit.high, 4), c.take_profit)
            << what;
        EXPECT_EQ(range_text(ranges->stop_loss.low, ranges->stop_loss.high, 4), c.stop_loss)
            << what;
    }
    // The limits themselves, as a typed rate reads them.
    const condition_ranges buy = combo_ranges_at("EURUSD", 1.2300, quote, true, 4);
    expect_range(buy.take_profit, 1.2310, 1.2500, "buy take-profit");
    expect_range(buy.stop_loss, 1.2086, 1.2276, "buy stop-loss");
    EXPECT_TRUE(buy.take_profit.holds(1.2310));
    EXPECT_TRUE(buy.take_profit.holds(1.2500));
    EXPECT_FALSE(buy.take_profit.holds(1.2309));
    EXPECT_FALSE(buy.stop_loss.holds(1.2277));
    // Another reading of the product, 20 points wide: twice (12360 - 12340 - 3) = 34 points.
    const condition_ranges wider =
        combo_ranges_at("EURUSD", 1.2300, customer_prices{1.2340, 1.2360}, true, 4);
    expect_range(wider.take_profit, 1.2310, 1.2500, "buy take-profit of the wider quote");
    expect_range(wider.stop_loss, 1.2066, 1.2256, "buy stop-loss of the wider quote");
}

TEST_F(OrderRanges, AnOpenRateOutsideItsSideOfTheBandHasNoRanges) {
    const std::vector<double> outside{1.2149, 1.2341, 1.2350, 1.2359, 1.2551};
    for (double rate : outside) {
        EXPECT_FALSE(combo_condition_ranges("EURUSD", rate, quote, true, 4)) << rate;
    }
    for (double rate : {1.2150, 1.2340, 1.2360, 1.2550}) {
        EXPECT_TRUE(combo_condition_ranges("EURUSD", rate, quote, true, 4)) << rate;
    }
}

TEST_F(OrderRanges, TextsShowTheProductsDecimals) {
    EXPECT_EQ(range_text(0, 0, 4), "[ 0.0000 , 0.0000 ]");
    EXPECT_EQ(range_text(0, 0, 5), "[ 0.00000 , 0.00000 ]");
    EXPECT_EQ(range_text(452.5, 460, 2), "[ 452.50 , 460.00 ]");
    EXPECT_EQ(range_message("0809", 1.231, 1.25, 4),
              "KPA.0809:平仓止盈汇率区间为[1.2310,1.2500]，请正确填写止盈汇率！");
    EXPECT_EQ(range_message("1005", 1.2086, 1.2276, 4),
              "KPA.1005:平仓止损汇率区间为[1.2086,1.2276]，请正确填写止损汇率！");
}

}  // namespace
