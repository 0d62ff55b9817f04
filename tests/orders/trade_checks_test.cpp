// The trade dialogs' shared checks as tables: each input, the check's verdict and the exact
// prefixed message with its number or product filled in.

#include "qrx_client/orders/trade_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qrx_client/foundation/config/cfg_mgr.h"
#include "tests/orders/scripted_frame.h"

namespace {

using orders_test::scripted_frame;

struct check_case {
    std::string input;
    std::string message;  // empty: passes
};

class TradeChecks : public ::testing::Test {
protected:
    TradeChecks() {
        get_cfg_mgr().update([](cfg_values& v) {
            v.max_lots = 20;
            v.max_tolerance_points = 50;
        });
    }
};

TEST_F(TradeChecks, LotsAreTrimmedDigitsAboveZeroUpToTheMaximum) {
    const std::vector<check_case> cases{
        {"5", ""},
        {"20", ""},
        {"007", ""},
        {"", "KPA.0603:交易手数不能为空！"},
        {"5.0", "KPA.0604:交易手数必须是数字！"},
        {"-1", "KPA.0604:交易手数必须是数字！"},
        {"5a", "KPA.0604:交易手数必须是数字！"},
        {"0", "KPA.0605:交易手数不能为0！"},
        {"000", "KPA.0605:交易手数不能为0！"},
        {"21", "KPA.0606:超过最大交易手数20！"},
        {"99999999999999999999999", "KPA.0606:超过最大交易手数20！"},
    };
    for (const check_case& c : cases) {
        std::string message;
        EXPECT_EQ(check_lots(c.input, {"0603", "0604", "0605", "0606"}, message), c.message.empty())
            << c.input;
        EXPECT_EQ(message, c.message) << c.input;
    }
}

TEST_F(TradeChecks, PointsAreTrimmedDigitsUpToTheMaximumAndZeroPasses) {
    const std::vector<check_case> cases{
        {"0", ""},
        {"010", ""},
        {"50", ""},
        {"", "KPA.0701:容忍点差不能为空！"},
        {"12a", "KPA.0702:容忍点差必须是数字！"},
        {"51", "KPA.0703:超过最大容忍点差50！"},
    };
    for (const check_case& c : cases) {
        std::string message;
        EXPECT_EQ(check_points(c.input, {"0701", "0702", "0703"}, message), c.message.empty())
            << c.input;
        EXPECT_EQ(message, c.message) << c.input;
    }
}

TEST_F(TradeChecks, FieldsAreTrimmedOfWhiteSpaceAtBothEnds) {
    EXPECT_EQ(trimmed_field(" 5 "), "5");
    EXPECT_EQ(trimmed_field("\t08\r\n"), "08");
    EXPECT_EQ(trimmed_field("   "), "");
    EXPECT_EQ(trimmed_field("1 2"), "1 2");
}

TEST_F(TradeChecks, TheGateNamesWhatIsDownAndSaysSystemFaultWithoutAFrame) {
    scripted_frame frame;
    std::string message;
    EXPECT_TRUE(check_trade_gate(frame, message));
    frame.set_gate(std::string("KPA.0203:报价服务网络异常！交易服务网络异常！"));
    EXPECT_FALSE(check_trade_gate(frame, message));
    EXPECT_EQ(message, "KPA.0203:报价服务网络异常！交易服务网络异常！");
    frame.set_gate(std::nullopt);
    EXPECT_FALSE(check_trade_gate(frame, message));
    EXPECT_EQ(message, "系统异常");
}

TEST_F(TradeChecks, TheQuoteNeedsAStoreAPriceAndBothPricesAboveZero) {
    scripted_frame frame;
    frame.set_quote("EURUSD", {true, 1.2502, 1.2500, 4});
    frame.set_quote("GBPUSD", {false, 0, 0, 4});
    // Prices without the flag of a quote of this session, as a record restored from the local
    // table may hold them.
    frame.set_quote("NZDUSD", {false, 0.6102, 0.6100, 4});
    frame.set_quote("AUDUSD", {true, 0.66, 0, 4});
    frame.set_quote("USDJPY", {true, 0, 148.5, 2});
    // The bank pushed a real bid and the ask at 0: the spread lifts the customer buy price
    // above 0, yet the push is no price.
    frame.set_quote("EURGBP", {true, 0.0003, 0.8587, 4, true});
    // As the client's own parser leaves them: the bank's bid above its ask, which the spread
    // puts back in order in the customer prices; a bid equal to the ask, a price; and after a
    // price, which the record keeps, the ask pushed negative or empty.
    frame.set_record("USDCHF", orders_test::parsed_record("USDCHF", 0.01, {{"0.91", "0.90"}}));
    frame.set_record("EURCHF", orders_test::parsed_record("EURCHF", 0.01, {{"0.95", "0.95"}}));
    frame.set_record("AUDJPY", orders_test::parsed_record(
                                   "AUDJPY", 0.01, {{"97.50", "97.55"}, {"97.50", "-97.55"}}));
    frame.set_record("CADJPY", orders_test::parsed_record("CADJPY", 0.01,
                                                          {{"108.20", "108.25"}, {"108.20", ""}}));
    const std::vector<check_case> cases{
        {"EURUSD", ""},
        {"XAUCNY", "KPA.0706:XAUCNY产品目前没有报价，不能进行交易！"},
        {"GBPUSD", "KPA.0706:GBPUSD产品目前没有报价，不能进行交易！"},
        {"NZDUSD", "KPA.0706:NZDUSD产品目前没有报价，不能进行交易！"},
        {"AUDUSD", "KPA.2501:AUDUSD产品价格异常！"},
        {"USDJPY", "KPA.2501:USDJPY产品价格异常！"},
        {"EURGBP", "KPA.2501:EURGBP产品价格异常！"},
        {"USDCHF", "KPA.2501:USDCHF产品价格异常！"},
        {"EURCHF", ""},
        {"AUDJPY", "KPA.2501:AUDJPY产品价格异常！"},
        {"CADJPY", "KPA.2501:CADJPY产品价格异常！"},
    };
    for (const check_case& c : cases) {
        std::string message;
        priced_quote quote;
        EXPECT_EQ(check_quote(frame, c.input, "0706", message, quote), c.message.empty())
            << c.input;
        EXPECT_EQ(message, c.message) << c.input;
    }
    std::string message;
    priced_quote quote;
    ASSERT_TRUE(check_quote(frame, "EURUSD", "0602", message, quote));
    EXPECT_EQ(quote.buy, 1.2502);
    EXPECT_EQ(quote.sell, 1.2500);

    // The next push with both prices above 0 is a price again.
    frame.set_quote("EURGBP", {true, 0.8602, 0.8587, 4});
    ASSERT_TRUE(check_quote(frame, "EURGBP", "0602", message, quote)) << message;
    EXPECT_EQ(quote.buy, 0.8602);
}

}  // namespace
