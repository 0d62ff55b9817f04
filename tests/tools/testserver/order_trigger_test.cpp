// Pending orders carried out by the server when the price of their side reaches their trigger:
// held one point short of it nothing happens; at it, an open order becomes a position, a
// combined order's position gets its take-profit and stop-loss as its close order, and a close
// order closes its position.
#include "tests/tools/testserver/server_fixture.h"

#include <chrono>
#include <functional>
#include <thread>

namespace qrx::testserver::testing {
namespace {

using namespace std::chrono_literals;

// Fixture that logs in once per test and keeps the session cookie, which every query and order
// helper below sends with its call.
class order_trigger_test : public server_test {
protected:
    void SetUp() override {
        server_test::SetUp();
        // Base SetUp runs first. The cookie from log_in is reused by orders(), positions(),
        // today_closes(), open_order() and instant_open().
        cookie_ = log_in();
    }

    // Holds code at bid/ask and returns once a step has dealt at those prices.
    void pin(const std::string& code, const std::string& bid, const std::string& ask) {
        ASSERT_EQ(client_->get("/testctl/pin", {{"code", code}, {"bid", bid}, {"ask", ask}}).status,
                  200);
        // The wait compares the server's current bid for exact equality with the double parsed
        // from the same text. It ends only once a step has dealt at the pinned bid; the ask is not
        // checked.
        const double want = std::stod(bid);
        ASSERT_TRUE(wait_for([&] { return server_->server().quotes().current(code).bid == want; }));
    }

    // A few steps at the prices now held: long enough for any trigger to have been acted on.
    static void let_steps_pass() { std::this_thread::sleep_for(250ms); }

    // Polls done every 10ms for up to 10s and returns false on timeout. done is called before any
    // sleep, so a condition already true returns at once.
    static bool wait_for(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

    // Returns the "array" member of the reply. A reply without it gives a null value, whose size
    // is 0 and which iterates as empty.
    Json::Value orders() {
        return call("orQuery.do", {{"accountId", customer_no}, {"amount", "100"}, {"start", "0"}},
                    cookie_)
            .json["array"];
    }
    Json::Value positions() {
        return call("unQuery.do", {{"accountId", customer_no}, {"amount", "100"}, {"start", "0"}},
                    cookie_)
            .json["array"];
    }
    // isToday "Y" with a date range wide enough to cover any run date, so only the session's
    // closes of today come back.
    Json::Value today_closes() {
        return call("conQuery.do",
                    {{"accountId", customer_no},
                     {"amount", "50"},
                     {"beginDate", "20000101"},
                     {"currency", "ALL"},
                     {"endDate", "20991231"},
                     {"isToday", "Y"},
                     {"start", "0"}},
                    cookie_)
            .json["array"];
    }
    // Linear scan that returns the first item whose key, read as a string, equals value. The
    // pointer points into list, so list must outlive it; the combined-order test keeps `listed` in
    // a local for that reason.
    static const Json::Value* find(const Json::Value& list, const char* key,
                                   const std::string& value) {
        for (const auto& item : list)
            if (item[key].asString() == value)
                return &item;
        return nullptr;
    }
    // Issues a fresh query on each call, so it can be polled inside wait_for.
    bool order_listed(const std::string& serial) {
        return find(orders(), "GPLSH", serial) != nullptr;
    }

    // Pending open order for 2 lots. A "0" in pay or lose leaves out that trigger, as the cases
    // below use it. EXPECT rather than ASSERT lets a failed placement still return its (then
    // empty) serial.
    std::string open_order(const std::string& code, const std::string& direct,
                           const std::string& pay, const std::string& lose) {
        const raw_reply r = call("orOpen.do",
                                 {{"accountId", customer_no},
                                  {"currency", code},
                                  {"direct", direct},
                                  {"loseRate", lose},
                                  {"payOffRate", pay},
                                  {"tradeAmount", "2"}},
                                 cookie_);
        EXPECT_EQ(r.text("jsontype"), "1") << r.body;
        return r.text("GPLSH");
    }
    // Immediate open of 3 lots. It returns the contract id (HYH) that the close tests look up in
    // positions and closes.
    std::string instant_open(const std::string& code, const std::string& direct) {
        const raw_reply r = call("insOpen.do",
                                 {{"accountId", customer_no},
                                  {"currency", code},
                                  {"direct", direct},
                                  {"openRate", "1"},
                                  {"point", "5"},
                                  {"tradeAmount", "3"}},
                                 cookie_);
        EXPECT_EQ(r.text("jsontype"), "1") << r.body;
        return r.text("HYH");
    }

    std::string cookie_;
};

// EURUSD's customer prices lie 0.0003 outside the bid and the ask: a buy deals at ask + 0.0003,
// a sell at bid - 0.0003.
struct open_case {
    const char* what;
    const char* direct;
    const char* pay;   // limit trigger
    const char* lose;  // stop trigger
    const char* short_bid;
    const char* short_ask;  // one point short of the trigger
    const char* at_bid;
    const char* at_ask;  // the trigger reached exactly
    const char* side;    // MMFX of the position
};

// Each case places the order where its price is one point short, checks that nothing happens, then
// moves the price to the trigger. Buy limit 1.1000: ask 1.0998 gives customer buy 1.1001, not
// reached; ask 1.0997 gives 1.1000. Sell stop 1.0990: bid 1.0994 gives 1.0991; bid 1.0993 gives
// 1.0990.
TEST_F(order_trigger_test, AnOpenOrderBecomesAPositionWhenItsPriceIsReached) {
    const open_case cases[] = {
        {"buy limit: buy at or below", "O", "1.1000", "0", "1.0996", "1.0998", "1.0995", "1.0997",
         "买"},
        {"buy stop: buy at or above", "O", "0", "1.1010", "1.1004", "1.1006", "1.1005", "1.1007",
         "买"},
        {"sell limit: sell at or above", "B", "1.1005", "0", "1.1007", "1.1009", "1.1008", "1.1010",
         "卖"},
        {"sell stop: sell at or below", "B", "0", "1.0990", "1.0994", "1.0996", "1.0993", "1.0995",
         "卖"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pin("EURUSD", c.short_bid, c.short_ask);
        // Positions carry over from earlier cases in the loop, so the count is taken per case.
        const std::size_t held = positions().size();
        const std::string serial = open_order("EURUSD", c.direct, c.pay, c.lose);
        let_steps_pass();
        ASSERT_TRUE(order_listed(serial));
        // An unchanged count proves the short price did not trigger the order.
        ASSERT_EQ(positions().size(), held);

        pin("EURUSD", c.at_bid, c.at_ask);
        // The order leaving the list marks its execution; the position check follows.
        ASSERT_TRUE(wait_for([&] { return !order_listed(serial); }));
        const Json::Value now = positions();
        ASSERT_EQ(now.size(), held + 1);
        // The new position is expected to be the last element of the list.
        const Json::Value& opened = now[now.size() - 1];
        EXPECT_EQ(opened["DYHB"].asString() + opened["DEHB"].asString(), "EURUSD");
        EXPECT_EQ(opened["MMFX"].asString(), c.side);
        EXPECT_EQ(opened["JYSS"].asString(), "2");
        EXPECT_EQ(opened["GDLSH"].asString(), "null");  // no close order of its own
    }
}

// No pin: GBPUSD moves freely, and a buy limit at 1.5000 is already met by the market, so the
// first step carries it out.
TEST_F(order_trigger_test, AnOrderAlreadyReachedTriggersAtTheNextStepOfTheWalk) {
    // A buy limit far above the market: the next step of the unpinned walk carries it out.
    const std::string serial = open_order("GBPUSD", "O", "1.5000", "0");
    ASSERT_TRUE(wait_for([&] { return !order_listed(serial); }));
    // The fixture starts with no positions, so exactly one is expected.
    ASSERT_EQ(positions().size(), 1u);
    EXPECT_EQ(positions()[0]["DEHB"].asString(), "USD");
}

TEST_F(order_trigger_test, ACombinedOrdersPositionCarriesItsTakeProfitAndStopLoss) {
    // Customer buy 1.1002 + 0.0003 = 1.1005 lies above the 1.1000 open limit, so the order must
    // stay pending.
    pin("EURUSD", "1.1000", "1.1002");  // customer buy 1.1005
    const raw_reply combo = call("orcOpen.do",
                                 {{"accountId", customer_no},
                                  {"currency", "EURUSD"},
                                  {"direct", "O"},
                                  {"kind", "0"},
                                  {"loseRate", "1.0900"},
                                  {"openRate", "1.1000"},
                                  {"payOffRate", "1.1100"},
                                  {"tradeAmount", "4"}},
                                 cookie_);
    ASSERT_EQ(combo.text("jsontype"), "1") << combo.body;
    let_steps_pass();
    // The combined order is still listed after some steps at the held prices.
    ASSERT_TRUE(order_listed(combo.text("GPLSH")));

    // Customer buy is now 1.0997 + 0.0003 = 1.1000, which reaches the 1.1000 open limit.
    pin("EURUSD", "1.0995", "1.0997");  // customer buy 1.1000: the limit
    ASSERT_TRUE(wait_for([&] { return !order_listed(combo.text("GPLSH")); }));
    const Json::Value held = positions();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0]["MMFX"].asString(), "买");
    EXPECT_EQ(held[0]["JYSS"].asString(), "4");
    EXPECT_EQ(held[0]["PPYLJG"].asString(), "1.1100");
    EXPECT_EQ(held[0]["PPZSJG"].asString(), "1.0900");
    // The position's GDLSH names the close order created from the take-profit and stop-loss of the
    // combined order.
    const std::string close_serial = held[0]["GDLSH"].asString();
    const Json::Value listed = orders();
    const Json::Value* close = find(listed, "GPLSH", close_serial);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ((*close)["GPFS"].asString(), "平仓挂单");
    EXPECT_EQ((*close)["MMFX"].asString(), "卖");
    EXPECT_EQ((*close)["YLHL"].asString(), "1.1100");
    EXPECT_EQ((*close)["ZSHL"].asString(), "1.0900");
    EXPECT_EQ((*close)["JYSL"].asString(), "4");

    // Its take-profit then closes it: the sell price reaches 1.1100.
    pin("EURUSD", "1.1103", "1.1105");
    // Bid 1.1103 gives customer sell 1.1100, the take-profit. The position is gone once the close
    // order has run.
    ASSERT_TRUE(wait_for([&] { return positions().size() == 0; }));
    EXPECT_FALSE(order_listed(close_serial));
    const Json::Value closes = today_closes();
    // Only this one close happened today in this test, so the list holds exactly one.
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0]["CJFS"].asString(), "止盈平仓");
    EXPECT_EQ(closes[0]["CJJG"].asString(), "1.1100");
}

struct close_case {
    const char* what;
    const char* position_side;  // direct of the instant open
    const char* close_direct;
    const char* pay;   // take-profit
    const char* lose;  // stop-loss
    const char* short_bid;
    const char* short_ask;
    const char* at_bid;
    const char* at_ask;
    const char* how;  // CJFS of the close
};

// Bought, take-profit 1.1050: bid 1.1052 sells at 1.1049, short of the trigger; bid 1.1053 sells
// at 1.1050. Sold, stop-loss 1.1050: ask 1.1046 buys at 1.1049; ask 1.1047 buys at 1.1050.
TEST_F(order_trigger_test, ACloseOrderClosesItsPositionWhenItsPriceIsReached) {
    const close_case cases[] = {
        // A bought position closes by selling at bid - 0.0003.
        {"bought, take-profit", "O", "B", "1.1050", "1.0950", "1.1052", "1.1054", "1.1053",
         "1.1055", "止盈平仓"},
        {"bought, stop-loss", "O", "B", "1.1050", "1.0950", "1.0954", "1.0956", "1.0953", "1.0955",
         "止损平仓"},
        // A sold position closes by buying at ask + 0.0003.
        {"sold, take-profit", "B", "O", "1.0950", "1.1050", "1.0946", "1.0948", "1.0945", "1.0947",
         "止盈平仓"},
        {"sold, stop-loss", "B", "O", "1.0950", "1.1050", "1.1044", "1.1046", "1.1045", "1.1047",
         "止损平仓"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The position opens at 1.1000/1.1002. A bought position's sell price is 1.0997 and a sold
        // one's buy price is 1.1005, both between the two triggers, so placing the close order
        // cannot fire it.
        pin("EURUSD", "1.1000", "1.1002");
        const std::string contract = instant_open("EURUSD", c.position_side);
        const raw_reply placed = call("orClose.do",
                                      {{"accountId", customer_no},
                                       {"contractId", contract},
                                       {"currency", "EURUSD"},
                                       {"direct", c.close_direct},
                                       {"loseRate", c.lose},
                                       {"payOffRate", c.pay}},
                                      cookie_);
        ASSERT_EQ(placed.text("jsontype"), "1") << placed.body;

        pin("EURUSD", c.short_bid, c.short_ask);
        let_steps_pass();
        ASSERT_NE(find(positions(), "HYH", contract), nullptr);
        ASSERT_TRUE(order_listed(placed.text("GPLSH")));

        pin("EURUSD", c.at_bid, c.at_ask);
        // Positions from earlier cases are closed too, so the wait looks up this contract rather
        // than counting.
        ASSERT_TRUE(wait_for([&] { return find(positions(), "HYH", contract) == nullptr; }));
        EXPECT_FALSE(order_listed(placed.text("GPLSH")));
        const Json::Value closes = today_closes();
        // Closes accumulate over the cases, so the lookup is by contract id.
        const Json::Value* closed = find(closes, "HYH", contract);
        ASSERT_NE(closed, nullptr);
        EXPECT_EQ((*closed)["CJFS"].asString(), c.how);
        // 3 is the amount instant_open trades, so the whole position closed.
        EXPECT_EQ((*closed)["JYSL"].asString(), "3");
    }
}

}  // namespace
}  // namespace qrx::testserver::testing
