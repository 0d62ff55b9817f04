// The quote parser without windows: the framing of pushed texts, the prices it writes into the
// market-data stores of the real plug-in, the trading date, the minute cap, the queue and the
// parser thread.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ui/core/ui_thread.h"
#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/prices/pushed_quote_parser.h"
#include "tests/frame/frame_test_support.h"

namespace {

using vex::mkst::istock_mgr;
using vex::mkst::istock_t;

// What the parser handed on, in order.
class recording_listener : public pushed_quote_listener {
public:
    virtual ~recording_listener() = default;

    void on_instant_rates(const std::string& code, const std::string& sell,
                          const std::string& buy) override {
        std::lock_guard lock(mutex);
        instant.push_back(code + " " + sell + " " + buy);
    }
    void on_bottom_quote(const std::string& code, double sell, double buy, int) override {
        std::lock_guard lock(mutex);
        bottom.push_back(code);
        bottom_prices.emplace_back(sell, buy);
    }
    void on_quotes_updated(const std::vector<std::string>& codes) override {
        std::lock_guard lock(mutex);
        updated.push_back(codes);
    }
    void on_trading_date_moved_on(int date) override {
        std::lock_guard lock(mutex);
        dates.push_back(date);
    }

    std::mutex mutex;
    std::vector<std::string> instant;
    std::vector<std::string> bottom;
    std::vector<std::pair<double, double>> bottom_prices;
    std::vector<std::vector<std::string>> updated;
    std::vector<int> dates;
};

class QuoteParser : public ::testing::Test {
protected:
    void SetUp() override {
        frame_test::load_plugins_once();
        settings.load_product_codes("XAUCNY|XAGCNY");
        ASSERT_TRUE(settings.load_product_table(
            R"({"XAUCNY": "0.5|1000", "XAGCNY": "0.01|1000", "EURUSD": "0.0002|100000"})"));
        add_known("XAUCNY");
        add_known("XAGCNY");
    }

    void add_known(const char* code) {
        auto* store = static_cast<istock_mgr*>(create(vex::mkst::MKST_TYPE_STOCK_MGR));
        ASSERT_NE(store, nullptr);
        store->set_code(stores.size(), code);
        stores.insert(code, store);
    }

    void set_spread(const std::string& code, const std::string& spread) {
        settings.update([&](cfg_values& values) {
            values.product_table[code] = product_point{spread, "100000", "0"};
        });
    }

    const istock_t* stock(const char* code) {
        istock_mgr* store = stores.find(code);
        return store == nullptr ? nullptr : store->get_stock();
    }
    // Read while the parser runs: under the store's lock, as the parser writes.
    bool priced(const char* code) {
        istock_mgr* store = stores.find(code);
        if (store == nullptr)
            return false;
        const store_lock locked(store);
        return store->get_stock()->hasprice == 1;
    }

    std::vector<std::string> codes() {
        std::vector<std::string> held;
        stores.for_each([&](const std::string& code, istock_mgr*) { held.push_back(code); });
        return held;
    }

    market_data_factory create = host_market_data_factory();
    product_stores stores;
    cfg_mgr settings;
    recording_listener listener;
    std::atomic<bool> logged_in{true};
};

std::string fixed4(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

// One product's record after a text.
struct expected_quote {
    const char* code;
    double sell;
    double buy;
    int decimals;
    int date;
};

struct framing_case {
    const char* name;
    const char* text;
    bool parsed;
    std::vector<expected_quote> quotes;
    std::vector<std::string> codes;  // every product held afterwards
};

class QuoteFraming : public QuoteParser, public ::testing::WithParamInterface<framing_case> {};

TEST_P(QuoteFraming, WritesThePricesOfEachRecord) {
    const framing_case& c = GetParam();
    pushed_quote_parser parser(stores, create, settings, listener, logged_in);
    EXPECT_EQ(parser.parse_pushed_message(c.text), c.parsed);
    for (const expected_quote& q : c.quotes) {
        SCOPED_TRACE(q.code);
        const istock_t* s = stock(q.code);
        ASSERT_NE(s, nullptr);
        EXPECT_DOUBLE_EQ(s->sell_price[0], q.sell);
        EXPECT_DOUBLE_EQ(s->buy_price[0], q.buy);
        EXPECT_EQ(s->priceDecimal, q.decimals);
        EXPECT_EQ(s->quote_date, q.date);
        EXPECT_EQ(s->hasprice, 1);
    }
    EXPECT_EQ(codes(), c.codes);
}

const std::vector<std::string> known{"XAGCNY", "XAUCNY"};

INSTANTIATE_TEST_SUITE_P(
    Texts, QuoteFraming,
    ::testing::Values(
        framing_case{"SpreadMovesBothPrices",
                     "20090501XAUCNY|342.50|343.10|345.00|340.00|1^",
                     true,
                     {{"XAUCNY", 342.00, 343.60, 2, 20090501}},
                     known},
        framing_case{"ReplyHeaderSkipped",
                     "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n"
                     "20090501XAUCNY|342.50|343.10|345.00|340.00|1^",
                     true,
                     {{"XAUCNY", 342.00, 343.60, 2, 20090501}},
                     known},
        framing_case{"BadDateBeforeAGoodOne",
                     "x2009050XAUCNY|20090501XAUCNY|342.50|343.10|345.00|340.00|1^",
                     true,
                     {{"XAUCNY", 342.00, 343.60, 2, 20090501}},
                     known},
        framing_case{"IntegerPriceCountsWhole",
                     "20090501XAGCNY|1234|1235|1240|1230|0^",
                     true,
                     {{"XAGCNY", 1233.99, 1235.01, 4, 20090501}},
                     known},
        framing_case{"ShortAndHollowRecordsSkipped",
                     "20090501XAUCNY|342.50|343.10|345.00|340.00^XAGCNY|5.812|5.832||5.7|1^"
                     "XAGCNY|5.812|5.832|5.900|5.700|1^",
                     true,
                     {{"XAGCNY", 5.802, 5.842, 3, 20090501}},
                     known},
        framing_case{
            "TwoFramesInOneText",
            "20090501XAUCNY|342.50|343.10|345.00|340.00|1^"
            "20090502XAGCNY|5.812|5.832|5.900|5.700|1^",
            true,
            {{"XAUCNY", 342.00, 343.60, 2, 20090501}, {"XAGCNY", 5.802, 5.842, 3, 20090502}},
            known},
        framing_case{
            "KeepAliveGluedBeforeAFrame",
            "20090501XAUCNY|342.50|343.10|345.00|340.00|1^"
            "wait20090501XAGCNY|5.812|5.832|5.900|5.700|1^wait",
            true,
            {{"XAUCNY", 342.00, 343.60, 2, 20090501}, {"XAGCNY", 5.802, 5.842, 3, 20090501}},
            known},
        framing_case{"KeepAliveAlone", "wait", false, {}, known},
        framing_case{"NoFrameAtAll", "HTTP/1.1 200 OK|no|frame|here|at|all^", false, {}, known},
        framing_case{
            "NoRecordEnd", "20090501XAUCNY|342.50|343.10|345.00|340.00|1", false, {}, known},
        framing_case{"UnknownCodeGetsAStore",
                     "20090501EURUSD|1.0921|1.0923|1.0950|1.0900|1^",
                     true,
                     {{"EURUSD", 1.0919, 1.0925, 4, 20090501}},
                     {"EURUSD", "XAGCNY", "XAUCNY"}}),
    [](const auto& p) { return std::string(p.param.name); });

// Spreads whose 10000-fold lies just below a whole number in binary floating point, and one
// that is exact: the customer's prices sit exactly one spread from the pushed ones.
struct spread_case {
    const char* name;
    const char* spread;
    double sell;        // pushed 1.3030 less the spread
    double buy;         // pushed 1.3032 plus the spread
    double first_sell;  // first quote of a new code: pushed 1.0009 less the spread
};

class QuoteSpread : public QuoteParser, public ::testing::WithParamInterface<spread_case> {};

TEST_P(QuoteSpread, MovesThePricesByTheWholeSpread) {
    const spread_case& c = GetParam();
    set_spread("EURUSD", c.spread);
    set_spread("GBPUSD", c.spread);
    add_known("EURUSD");
    pushed_quote_parser parser(stores, create, settings, listener, logged_in);
    ASSERT_TRUE(parser.parse_pushed_message("20090501EURUSD|1.3030|1.3032|1.3050|1.3000|1^"));
    EXPECT_DOUBLE_EQ(stock("EURUSD")->sell_price[0], c.sell);
    EXPECT_DOUBLE_EQ(stock("EURUSD")->buy_price[0], c.buy);
    EXPECT_EQ(listener.instant.back(), "EURUSD " + fixed4(c.sell) + " " + fixed4(c.buy));

    ASSERT_TRUE(parser.parse_pushed_message("20090501GBPUSD|1.0009|1.0009|1.0100|1.0000|0^"));
    EXPECT_DOUBLE_EQ(stock("GBPUSD")->sell_price[0], c.first_sell);
}

INSTANTIATE_TEST_SUITE_P(Spreads, QuoteSpread,
                         ::testing::Values(spread_case{"Three", "0.0003", 1.3027, 1.3035, 1.0006},
                                           spread_case{"Six", "0.0006", 1.3024, 1.3038, 1.0003},
                                           spread_case{"Twelve", "0.0012", 1.3018, 1.3044, 0.9997},
                                           spread_case{"ThirtyExact", "0.003", 1.3000, 1.3062,
                                                       0.9979}),
                         [](const auto& p) { return std::string(p.param.name); });

// Records the price grid cannot hold, or whose date or code is spoiled: nothing of theirs is
// stored, and the product's next good quote is.
struct spoiled_case {
    const char* name;
    std::string text;
};

class SpoiledQuote : public QuoteParser, public ::testing::WithParamInterface<spoiled_case> {};

TEST_P(SpoiledQuote, IsDroppedAndTheNextGoodQuoteStored) {
    pushed_quote_parser parser(stores, create, settings, listener, logged_in);
    parser.parse_pushed_message(GetParam().text);
    EXPECT_EQ(stock("XAUCNY")->hasprice, 0);
    EXPECT_EQ(codes(), known);
    EXPECT_EQ(settings.values()->trading_date, 0);
    EXPECT_TRUE(listener.updated.empty());

    ASSERT_TRUE(parser.parse_pushed_message("20090501XAUCNY|342.50|343.10|345.00|340.00|1^"));
    EXPECT_DOUBLE_EQ(stock("XAUCNY")->sell_price[0], 342.00);
    EXPECT_DOUBLE_EQ(stock("XAUCNY")->buy_price[0], 343.60);
    EXPECT_EQ(stock("XAUCNY")->quote_date, 20090501);
    EXPECT_EQ(codes(), known);
}

INSTANTIATE_TEST_SUITE_P(
    Records, SpoiledQuote,
    ::testing::Values(
        spoiled_case{"ExponentPrice", "20090501XAUCNY|1e15|343.10|345.00|340.00|1^"},
        spoiled_case{"HugePrice", "20090501XAUCNY|342.50|1000000000000000|345.00|340.00|1^"},
        spoiled_case{"NotANumber", "20090501XAUCNY|nan|343.10|345.00|340.00|1^"},
        spoiled_case{"Infinite", "20090501XAUCNY|342.50|inf|345.00|340.00|1^"},
        spoiled_case{"InfiniteHigh", "20090501XAUCNY|342.50|343.10|inf|340.00|1^"},
        spoiled_case{"NegativeLow", "20090501XAUCNY|342.50|343.10|345.00|-340.00|1^"},
        spoiled_case{"NegativeAskOfAProductWithoutAStore",
                     "20090501EURUSD|1.0921|-1.0923|1.0950|1.0900|1^"},
        spoiled_case{"EmptyAskOfAProductWithoutAStore", "20090501EURUSD|1.0921||1.0950|1.0900|1^"},
        // An empty side whose record lacks another field: which one is missing is not known.
        spoiled_case{"EmptyAskAndNoTrend", "20090501XAUCNY|342.50||345.00|340.00^"},
        spoiled_case{"EmptyAskAndEmptyHigh", "20090501XAUCNY|342.50|||340.00|1|7^"},
        // Two fields empty among the first six: read as the fields that are there, each after
        // them would be taken for its neighbour.
        spoiled_case{"EmptyAskAndEmptyLow", "20090501XAUCNY|342.50||345.00||340.00|1|7^"},
        spoiled_case{"EmptyHighAndEmptyTrend", "20090501XAUCNY|342.50|343.10||340.00||7|8^"},
        spoiled_case{"SignedAsk", "20090501XAUCNY|342.50|+343.10|345.00|340.00|1^"},
        spoiled_case{"Words", "20090501XAUCNY|high|343.10|345.00|340.00|1^"},
        spoiled_case{"SignedDate", "-1234567XAUCNY|342.50|343.10|345.00|340.00|1^"},
        spoiled_case{"SeparatorInCodeField", "20090501XAU^NY|342.50|343.10|345.00|340.00|1^"},
        spoiled_case{"NulInCode",
                     std::string("20090501XAU\0NY|342.50|343.10|345.00|340.00|1^", 45)},
        spoiled_case{"NulInNewCode",
                     std::string("20090501EUR\0SD|1.0921|1.0923|1.0950|1.0900|1^", 45)}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(QuoteParser, KnownProductForwardsItsRatesAndAMinutePoint) {
    pushed_quote_parser parser(stores, create, settings, listener, logged_in);
    ASSERT_TRUE(parser.parse_pushed_message("20090501XAUCNY|342.50|343.10|345.00|340.00|1^"));
    const istock_t* s = stock("XAUCNY");
    EXPECT_DOUBLE_EQ(s->high, 345.0);
    EXPECT_DOUBLE_EQ(s->low, 340.0);
    EXPECT_EQ(s->trend, 1);
    EXPECT_FLOAT_EQ(s->new_price, 342.0f);
    EXPECT_EQ(listener.instant, std::vector<std::string>{"XAUCNY 342.00 343.60"});
    EXPECT_EQ(listener.bottom, std::vector<std::string>{"XAUCNY"});
    EXPECT_EQ(listener.updated, std::vector<std::vector<std::string>>{{"XAUCNY"}});
    EXPECT_EQ(stores.find("XAUCNY")->get_minute_list()->size(), 1u);
}

// A push is a price only when the bank's bid and ask are both above 0 on the price grid and
// the bid is not above the ask. The spread lifts an ask pushed at 0 above 0 in the customer buy
// price, and may put a crossed pair back in order: the record still shows what was pushed, but
// is no price, and the windows' ticks carry no prices, until a push that is a price. A side
// pushed negative, or empty in a record whose other fields stand in their places, is no price
// either: the record keeps the prices before, marked.
TEST_F(QuoteParser, APushWithEitherPriceNotAboveZeroIsNoPriceWhateverTheSpreadMakesOfIt) {
    struct push_case {
        const char* what;
        const char* text;
        const char* code;
        double sell;  // the record's customer prices: what the tiles show
        double buy;
        bool price;
        const char* instant;
    };
    const push_case cases[] = {
        {"both above 0", "20090501XAUCNY|450.50|451.00|452.00|449.00|1^", "XAUCNY", 450.00, 451.50,
         true, "XAUCNY 450.00 451.50"},
        {"the ask at 0", "20090501XAUCNY|450.50|0.00|452.00|449.00|1^", "XAUCNY", 450.00, 0.50,
         false, "XAUCNY 0.00 0.00"},
        {"the bid at 0", "20090501XAUCNY|0.00|451.00|452.00|449.00|1^", "XAUCNY", -0.50, 451.50,
         false, "XAUCNY 0.00 0.00"},
        {"an ask below a unit of the grid", "20090501XAUCNY|450.50|0.00004|452.00|449.00|1^",
         "XAUCNY", 450.00, 0.50, false, "XAUCNY 0.00 0.00"},
        {"both at 0", "20090501XAUCNY|0.00|0.00|452.00|449.00|1^", "XAUCNY", -0.50, 0.50, false,
         "XAUCNY 0.00 0.00"},
        {"back above 0", "20090501XAUCNY|450.60|451.10|452.00|449.00|1^", "XAUCNY", 450.10, 451.60,
         true, "XAUCNY 450.10 451.60"},
        {"crossed, the customer prices in order", "20090501XAUCNY|451.10|450.60|452.00|449.00|1^",
         "XAUCNY", 450.60, 451.10, false, "XAUCNY 0.00 0.00"},
        {"the bid equal to the ask", "20090501XAUCNY|450.80|450.80|452.00|449.00|1^", "XAUCNY",
         450.30, 451.30, true, "XAUCNY 450.30 451.30"},
        {"the ask negative", "20090501XAUCNY|450.90|-451.00|452.00|449.00|1^", "XAUCNY", 450.30,
         451.30, false, "XAUCNY 0.00 0.00"},
        {"a price again", "20090501XAUCNY|450.90|451.00|452.00|449.00|1^", "XAUCNY", 450.40, 451.50,
         true, "XAUCNY 450.40 451.50"},
        {"the ask empty, the other fields in place", "20090501XAUCNY|450.90||452.00|449.00|1|7^",
         "XAUCNY", 450.40, 451.50, false, "XAUCNY 0.00 0.00"},
        {"the bid negative", "20090501XAUCNY|-450.90|451.00|452.00|449.00|1^", "XAUCNY", 450.40,
         451.50, false, "XAUCNY 0.00 0.00"},
        {"the bid empty", "20090501XAUCNY||451.00|452.00|449.00|1^", "XAUCNY", 450.40, 451.50,
         false, "XAUCNY 0.00 0.00"},
        {"a price once more", "20090501XAUCNY|450.70|451.20|452.00|449.00|1^", "XAUCNY", 450.20,
         451.70, true, "XAUCNY 450.20 451.70"},
        // A product first seen in a push takes the other road through the parser.
        {"a new product's ask at 0", "20090501EURUSD|1.0921|0.0000|1.0950|1.0900|1^", "EURUSD",
         1.0919, 0.0002, false, nullptr},
        {"its next push above 0", "20090501EURUSD|1.0921|1.0923|1.0950|1.0900|1^", "EURUSD", 1.0919,
         1.0925, true, "EURUSD 1.0919 1.0925"},
        {"its bid far above its ask", "20090501EURUSD|1.0921|0.0001|1.0950|1.0900|1^", "EURUSD",
         1.0919, 0.0003, false, "EURUSD 0.0000 0.0000"},
        {"a new product crossed", "20090501GBPUSD|1.2654|1.2652|1.2700|1.2600|1^", "GBPUSD", 1.2654,
         1.2652, false, nullptr},
        // Read with each field after the empty bid and high a place early, the second record
        // would be a price of 1.0000 and 1.2700.
        {"a price, then its bid and high empty",
         "20090501GBPUSD|1.2650|1.2660|1.2700|1.2600|1^GBPUSD||1.0000||1.2700|1|7|8^", "GBPUSD",
         1.2650, 1.2660, true, "GBPUSD 1.2650 1.2660"},
        // 10000 times 1.2650 lies just below 12650: cut there, the pair would read 1.2649/1.2649.
        {"a new product crossed by one unit", "20090501USDCAD|1.2650|1.2649|1.2700|1.2600|1^",
         "USDCAD", 1.2650, 1.2649, false, nullptr},
    };
    pushed_quote_parser parser(stores, create, settings, listener, logged_in);
    for (const push_case& c : cases) {
        SCOPED_TRACE(c.what);
        listener.instant.clear();
        listener.bottom_prices.clear();
        ASSERT_TRUE(parser.parse_pushed_message(c.text));
        istock_mgr* store = stores.find(c.code);
        ASSERT_NE(store, nullptr);
        const record_prices record = copy_prices(*store);
        EXPECT_TRUE(record.priced);
        EXPECT_NEAR(record.sell, c.sell, 1e-9);
        EXPECT_NEAR(record.buy, c.buy, 1e-9);
        EXPECT_EQ(record.is_price(), c.price);
        EXPECT_EQ(listener.instant,
                  c.instant ? std::vector<std::string>{c.instant} : std::vector<std::string>{});
        // The bottom view's tick carries the same: the customer prices, or none (0).
        std::vector<std::pair<double, double>> ticks;
        if (c.instant != nullptr) {
            ticks.emplace_back(c.price ? record.sell : 0, c.price ? record.buy : 0);
        }
        EXPECT_EQ(listener.bottom_prices, ticks);
    }
}

TEST_F(QuoteParser, AnyFailureOfOneRecordSkipsThatRecordAlone) {
    // A market-data module that throws something other than a standard exception when asked
    // for a store of a new product.
    const market_data_factory failing = [this](unsigned type) -> vex::mkst::interface_base* {
        if (type == vex::mkst::MKST_TYPE_STOCK_MGR) {
            throw 7;
        }
        return create(type);
    };
    pushed_quote_parser parser(stores, failing, settings, listener, logged_in);
    EXPECT_TRUE(
        parser.parse_pushed_message("20090501EURUSD|1.0921|1.0923|1.0950|1.0900|1^"
                     "XAUCNY|342.50|343.10|345.00|340.00|1^"));
    EXPECT_EQ(stores.find("EURUSD"), nullptr);
    EXPECT_DOUBLE_EQ(stock("XAUCNY")->sell_price[0], 342.0);
    EXPECT_EQ(listener.updated, std::vector<std::vector<std::string>>{{"XAUCNY"}});
}

TEST_F(QuoteParser, FirstQuoteOfANewCodeLandsOnTheGridAsTheNext) {
    set_spread("GBPUSD", "0.0003");
    pushed_quote_parser parser(stores, create, settings, listener, logged_in);
    // 10000 times 1.2650 lies just below 12650 in binary floating point: cut onto the grid,
    // the first quote would lose its last unit until the next push.
    const char* const quote = "20090501GBPUSD|1.2650|1.2660|1.2700|1.2600|0^";
    ASSERT_TRUE(parser.parse_pushed_message(quote));
    const istock_t* s = stock("GBPUSD");
    ASSERT_NE(s, nullptr);
    EXPECT_DOUBLE_EQ(s->sell_price[0], 1.2647);
    EXPECT_DOUBLE_EQ(s->buy_price[0], 1.2663);
    EXPECT_EQ(s->trend, 1);
    EXPECT_FALSE(s->listed);
    EXPECT_EQ(s->market, 2);
    EXPECT_TRUE(listener.updated.empty());
    EXPECT_TRUE(listener.bottom.empty());

    ASSERT_TRUE(parser.parse_pushed_message(quote));
    EXPECT_DOUBLE_EQ(s->sell_price[0], 1.2647);
    EXPECT_DOUBLE_EQ(s->buy_price[0], 1.2663);
    EXPECT_EQ(s->trend, 0);
    EXPECT_EQ(listener.updated, std::vector<std::vector<std::string>>{{"GBPUSD"}});
}

TEST_F(QuoteParser, NewerDateChecksTheSessionOnceAfterTheStoreIsFree) {
    struct locking_listener : recording_listener {
        void on_trading_date_moved_on(int date) override {
            // The session check may take long: no store may be held meanwhile.
            std::thread other([&] {
                free = store->lock();
                store->unlock();
            });
            other.join();
            recording_listener::on_trading_date_moved_on(date);
        }
        istock_mgr* store = nullptr;
        bool free = false;
    } dated;
    dated.store = stores.find("XAUCNY");
    pushed_quote_parser parser(stores, create, settings, dated, logged_in);
    const auto quote = [](const char* date) {
        return std::string(date) +
               "XAUCNY|342.50|343.10|345.00|340.00|1^XAUCNY|342.50|343.10|345.00|340.00|1^";
    };
    ASSERT_TRUE(parser.parse_pushed_message(quote("20090501")));
    EXPECT_EQ(settings.values()->trading_date, 20090501);
    EXPECT_TRUE(dated.dates.empty());  // the first date is taken as it is

    ASSERT_TRUE(parser.parse_pushed_message(quote("20090502")));
    EXPECT_EQ(dated.dates, std::vector<int>{20090502});
    EXPECT_TRUE(dated.free);
    ASSERT_TRUE(parser.parse_pushed_message(quote("20090502")));
    ASSERT_TRUE(parser.parse_pushed_message(quote("20090430")));
    EXPECT_EQ(dated.dates, std::vector<int>{20090502});
    EXPECT_EQ(settings.values()->trading_date, 20090502);
}

// The windows the prices go to may wait for the user-interface thread, which copies records
// under their stores' locks: the parser forwards with the store free, and a copy taken then
// holds the prices forwarded.
TEST_F(QuoteParser, PricesAreForwardedWithTheStoreFreeAndCopiedWhole) {
    struct copying_listener : recording_listener {
        void on_instant_rates(const std::string& code, const std::string& sell,
                              const std::string& buy) override {
            // Detached with its own state: were the store held, the copy would end only after
            // the parser let it go, and the test fails instead of hanging.
            auto copy = std::make_shared<std::promise<record_prices>>();
            std::future<record_prices> copied = copy->get_future();
            std::thread([copy, from = store] { copy->set_value(copy_prices(*from)); }).detach();
            if (copied.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
                const record_prices prices = copied.get();
                seen = fixed4(prices.sell) + " " + fixed4(prices.buy);
            }
            recording_listener::on_instant_rates(code, sell, buy);
        }
        istock_mgr* store = nullptr;
        std::string seen;
    } copying;
    set_spread("EURUSD", "0.0003");
    add_known("EURUSD");
    copying.store = stores.find("EURUSD");
    pushed_quote_parser parser(stores, create, settings, copying, logged_in);
    ASSERT_TRUE(parser.parse_pushed_message("20090501EURUSD|1.3030|1.3032|1.3050|1.3000|1^"));
    EXPECT_EQ(copying.seen, "1.3027 1.3035") << "the copy waited for the store";
    EXPECT_EQ(copying.instant, std::vector<std::string>{"EURUSD 1.3027 1.3035"});
    // The copy keeps every figure the record got.
    const record_prices prices = copy_prices(*copying.store);
    EXPECT_TRUE(prices.priced);
    EXPECT_DOUBLE_EQ(prices.high, 1.3050);
    EXPECT_DOUBLE_EQ(prices.low, 1.3000);
    EXPECT_EQ(prices.trend, 1);
    EXPECT_EQ(prices.decimals, 4);
}

TEST_F(QuoteParser, MinuteSeriesStartsAgainAfterAThousandPoints) {
    pushed_quote_parser parser(stores, create, settings, listener, logged_in);
    const std::string quote = "20090501XAUCNY|342.50|343.10|345.00|340.00|1^";
    for (unsigned i = 0; i < pushed_quote_parser::minute_cap; ++i)
        ASSERT_TRUE(parser.parse_pushed_message(quote));
    auto* minutes = stores.find("XAUCNY")->get_minute_list();
    EXPECT_EQ(minutes->size(), 1000u);
    ASSERT_TRUE(parser.parse_pushed_message(quote));
    EXPECT_EQ(minutes->size(), 1u);
}

TEST_F(QuoteParser, NothingIsQueuedOrParsedWhileLoggedOut) {
    logged_in = false;
    pushed_quote_parser parser(stores, create, settings, listener, logged_in);
    parser.enqueue_pushed_message("20090501XAUCNY|342.50|343.10|345.00|340.00|1^");
    EXPECT_EQ(parser.queued(), 0u);
    EXPECT_FALSE(parser.parse_pushed_message("20090501XAUCNY|342.50|343.10|345.00|340.00|1^"));
    EXPECT_EQ(stock("XAUCNY")->hasprice, 0);
}

TEST_F(QuoteParser, TextsWaitForTheStartAndAFullQueueDropsTheOldest) {
    pushed_quote_parser parser(stores, create, settings, listener, logged_in, 2);
    parser.enqueue_pushed_message("20090501AUDUSD|0.7001|0.7003|0.7100|0.6900|1^");
    parser.enqueue_pushed_message("20090501NZDUSD|0.6001|0.6003|0.6100|0.5900|1^");
    parser.enqueue_pushed_message("20090501XAUCNY|342.50|343.10|345.00|340.00|1^");
    EXPECT_EQ(parser.queued(), 2u);
    parser.start();
    ASSERT_TRUE(ui::wait_serving([&] { return priced("XAUCNY"); }, 5000));
    EXPECT_EQ(stores.find("AUDUSD"), nullptr);
    EXPECT_NE(stores.find("NZDUSD"), nullptr);
}

TEST_F(QuoteParser, ParserWakesAtAnEnqueue) {
    // The parser sleeps without a deadline: only the enqueue's wake-up can bring the quote in.
    pushed_quote_parser parser(stores, create, settings, listener, logged_in);
    parser.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let it settle in its wait
    parser.enqueue_pushed_message("20090501XAUCNY|342.50|343.10|345.00|340.00|1^");
    EXPECT_TRUE(ui::wait_serving([&] { return priced("XAUCNY"); }, 5000));
    parser.stop();  // and the stop wakes it as well
}

TEST_F(QuoteParser, StoppingWhileQuotesStreamEndsEveryThread) {
    auto parser =
        std::make_unique<pushed_quote_parser>(stores, create, settings, listener, logged_in);
    parser->start();
    std::atomic<bool> streaming{true};
    std::thread push([&] {
        for (int i = 0; streaming; ++i) {
            parser->enqueue_pushed_message("20090501XAUCNY|342.50|343.10|345.00|340.00|1^20090501GBP" +
                            std::to_string(100 + i % 50) + "|1.0009|1.0009|1.0100|1.0000|0^");
        }
    });
    ASSERT_TRUE(ui::wait_serving([&] { return stores.size() > 10; }, 5000));
    parser->stop();
    streaming = false;
    push.join();
    parser.reset();
    stores.clear();
}

TEST_F(QuoteParser, ListedStoresComeInShowOrder) {
    settings.load_product_codes("XAUCNY|XAGCNY|EURUSD");
    add_known("EURUSD");
    stores.find("XAUCNY")->get_stock()->showorder = 3;
    stores.find("XAGCNY")->get_stock()->showorder = 1;
    stores.find("EURUSD")->get_stock()->showorder = 2;
    stores.find("XAUCNY")->get_stock()->listed = true;
    stores.find("XAGCNY")->get_stock()->listed = true;
    const std::vector<istock_mgr*> listed = stores.listed_by_showorder();
    EXPECT_EQ(listed, (std::vector<istock_mgr*>{stores.find("XAGCNY"), stores.find("XAUCNY")}));
    EXPECT_EQ(stores.find("NONE"), nullptr);
    EXPECT_EQ(stores.find(nullptr), nullptr);
}

}  // namespace
