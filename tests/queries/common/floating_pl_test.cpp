// The floating profit or loss of a position over a table of prices: the valuation in whole
// units of the fourth decimal, the sides, and the conversion into dollars.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "qrx_client/queries/common/floating_pl.h"

namespace {

// Prices and contract sizes of a test, read as the client reads its records; records the codes
// asked for.
class price_table final : public pl_price_source {
public:
    // Products whose quotes have arrived, with their last prices.
    std::map<std::string, customer_prices> quotes;
    // Products with a record whose first quote has not arrived: it holds prices of 0, or,
    // restored from the local table, prices without the flag of a quote.
    std::set<std::string> unpriced;
    std::set<std::string> restored_unpriced;
    // Products whose last push had the ask at 0 and a real bid: the customer buy price is the
    // spread alone, above 0, and the parser marks the push as no price.
    std::set<std::string> ask_pushed_at_zero;
    std::map<std::string, int> sizes;
    // Mutable because quote is const; each call appends its code in order, including codes that
    // have no record.
    mutable std::vector<std::string> asked;

    // Every record has 4 decimals; a code with no quote and not listed as unpriced has no record
    // at all, and a code in unpriced gets a record with nothing else filled in.
    std::optional<product_quote> quote(const std::string& code) const override {
        asked.push_back(code);
        record_prices record;
        record.decimals = 4;
        if (unpriced.count(code) == 0) {
            const auto found = quotes.find(code);
            if (found == quotes.end()) {
                return std::nullopt;
            }
            // A restored product keeps its prices but is not marked as priced.
            record.priced = restored_unpriced.count(code) == 0;
            record.sell = found->second.sell;
            record.buy = found->second.buy;
            if (ask_pushed_at_zero.count(code) != 0) {
                // The buy price becomes the spread alone, and the push is marked as a wrong price.
                record.buy = 0.0003;
                record.wrong_price_pushed = true;
            }
        }
        return quote_of_record(record);
    }
    int contract_size(const std::string& code) const override {
        const auto found = sizes.find(code);
        // Codes without a size count as 1, for example the conversion products.
        return found != sizes.end() ? found->second : 1;
    }
};

// The side texts for a long (buy) and a short (sell) position.
const std::string long_side = "买";
const std::string short_side = "卖";

TEST(FloatingPl, TheShortEuroYenOfTheWorkedExampleLosesTwoDollars) {
    price_table prices;
    prices.quotes["EURJPY"] = {160.30, 160.40};
    prices.quotes["USDJPY"] = {150.00, 150.10};
    prices.sizes["EURJPY"] = 1000;
    // A short closes at the buy price: 1602500 - 1604000 = -1500 units x 2 lots x 1000 =
    // -3,000,000; a loss is divided by USDJPY's sell of 1,500,000 units, giving -20000, which is
    // -2.0000 dollars.
    EXPECT_DOUBLE_EQ(calc_floating_pl(prices, "EURJPY", 160.25, 2, short_side), -2.0);
}

TEST(FloatingPl, PricesCountToTheirFourthDecimalWithoutLosingAUnit) {
    struct unit_case {
        double price;
        std::int64_t units;
    };
    // Prices are truncated to the fourth decimal (1.00019999 gives 10001), but binary error does
    // not cost a unit (0.57 gives 5700, not 5699).
    for (const unit_case& c : {unit_case{1.00015, 10001}, unit_case{1.0010, 10010},
                               unit_case{0.57, 5700}, unit_case{150.0005, 1500005},
                               unit_case{160.25, 1602500}, unit_case{1.00019999, 10001},
                               unit_case{0, 0}}) {
        EXPECT_EQ(price_units(c.price), c.units) << c.price;
    }
    price_table prices;
    prices.quotes["EURUSD"] = {1.0010, 1.0012};
    prices.sizes["EURUSD"] = 100000;
    // A long closes at the sell price: 10010 - 10000 = 10 units x 100000 = 1,000,000, which is
    // 100.0 dollars.
    EXPECT_DOUBLE_EQ(calc_floating_pl(prices, "EURUSD", 1.0000, 1, long_side), 100.0)
        << "ten pips, not nine";
    prices.quotes["EURUSD"] = {1.00015, 1.0002};
    EXPECT_DOUBLE_EQ(calc_floating_pl(prices, "EURUSD", 1.0000, 1, long_side), 10.0)
        << "the fifth decimal is dropped";
    prices.quotes["AUDUSD"] = {0.5800, 0.57};
    // A short closes at the buy price of 0.57: 5600 - 5700 = -100 units x size 1 (no size given) =
    // -100, which is -0.01.
    EXPECT_DOUBLE_EQ(calc_floating_pl(prices, "AUDUSD", 0.5600, 1, short_side), -0.01);
}

TEST(FloatingPl, ALongAtItsOpenRateIsFlatAndTheValueGrowsWithLotsAndContractSize) {
    price_table prices;
    prices.quotes["EURUSD"] = {1.1000, 1.1003};
    prices.sizes["EURUSD"] = 100000;
    EXPECT_DOUBLE_EQ(calc_floating_pl(prices, "EURUSD", 1.1000, 3, long_side), 0.0);

    prices.quotes["EURUSD"] = {1.1010, 1.1013};
    const double one = calc_floating_pl(prices, "EURUSD", 1.1000, 1, long_side);
    EXPECT_DOUBLE_EQ(one, 100.0);
    EXPECT_DOUBLE_EQ(calc_floating_pl(prices, "EURUSD", 1.1000, 4, long_side), 4 * one);
    prices.sizes["EURUSD"] = 300000;
    EXPECT_DOUBLE_EQ(calc_floating_pl(prices, "EURUSD", 1.1000, 1, long_side), 3 * one);
    // 11000 - 11013 = -13 units x 2 lots x 300000 = -7,800,000, which is -780.0.
    EXPECT_DOUBLE_EQ(calc_floating_pl(prices, "EURUSD", 1.1000, 2, short_side), -780.0)
        << "a short closes at the buy price";
}

TEST(FloatingPl, DollarPairsAndTheRenminbiMetalsAreNeverConverted) {
    price_table prices;
    prices.quotes["XAUUSD"] = {1910.50, 1911.00};
    prices.quotes["EURUSD"] = {1.2000, 1.2002};
    prices.quotes["XAUCNY"] = {401.50, 402.00};
    prices.quotes["XAGCNY"] = {5.10, 5.12};
    prices.quotes["CNYUSD"] = {0.1400, 0.1401};
    prices.quotes["USDCNY"] = {7.1000, 7.1010};
    prices.quotes["USDUSD"] = {2.0, 2.0};
    prices.sizes = {{"XAUUSD", 100}, {"EURUSD", 100000}, {"XAUCNY", 1000}, {"XAGCNY", 15000}};
    struct value_case {
        std::string code;
        double open;
        std::string side;
        double expected;
    };
    // For example XAUUSD: 1910.50 - 1900.00 = 105000 units x 100 = 10,500,000, which is 1050;
    // XAGCNY short: 52000 - 51200 = 800 units x 15000 = 12,000,000, which is 1200 in renminbi.
    for (const value_case& c :
         {value_case{"XAUUSD", 1900.00, long_side, 1050.0},
          value_case{"EURUSD", 1.2010, short_side, 80.0},
          value_case{"XAUCNY", 400.00, long_side, 1500.0},
          value_case{"XAGCNY", 5.20, short_side, 1200.0}}) {
        prices.asked.clear();
        EXPECT_DOUBLE_EQ(calc_floating_pl(prices, c.code, c.open, 1, c.side), c.expected)
            << c.code;
        // Only the product itself is asked for: no conversion product is looked up, even though
        // CNYUSD, USDCNY and USDUSD all have quotes.
        EXPECT_EQ(prices.asked, std::vector<std::string>{c.code}) << c.code;
    }
}

TEST(FloatingPl, ACurrencyToDollarProductConvertsALossAtItsBuyAndAGainAtItsSell) {
    price_table prices;
    // GBPUSD converts EURGBP's pounds into dollars by multiplying.
    prices.quotes["GBPUSD"] = {1.2490, 1.2500};
    prices.sizes["EURGBP"] = 100000;
    prices.quotes["EURGBP"] = {0.8550, 0.8552};
    // -50 units x 100000 = -5,000,000 pence-units, at 1.2500: -625 dollars.
    EXPECT_DOUBLE_EQ(calc_floating_pl(prices, "EURGBP", 0.8600, 1, long_side), -625.0);
    prices.quotes["EURGBP"] = {0.8650, 0.8652};
    // +50 units at 1.2490: 624.5 dollars.
    EXPECT_DOUBLE_EQ(calc_floating_pl(prices, "EURGBP", 0.8600, 1, long_side), 624.5);
}

TEST(FloatingPl, ADollarToCurrencyProductConvertsAGainAtItsBuyAndALossAtItsSell) {
    price_table prices;
    prices.quotes["USDJPY"] = {150.00, 150.10};
    prices.quotes["EURJPY"] = {160.50, 160.52};
    prices.sizes["EURJPY"] = 1000;
    // +5,000,000 x 10^4 / 1,501,000 = 33311 (truncated): 3.3311 dollars.
    EXPECT_DOUBLE_EQ(calc_floating_pl(prices, "EURJPY", 160.00, 1, long_side), 3.3311);
    prices.quotes["EURJPY"] = {159.50, 159.52};
    // -5,000,000 x 10^4 / 1,500,000 = -33333: -3.3333 dollars.
    EXPECT_DOUBLE_EQ(calc_floating_pl(prices, "EURJPY", 160.00, 1, long_side), -3.3333);
}

TEST(FloatingPl, WithoutAConversionProductTheQuoteCurrencyStaysAndATinyConversionPriceGivesZero) {
    price_table prices;
    prices.quotes["EURCHF"] = {0.9510, 0.9512};
    prices.sizes["EURCHF"] = 100000;
    // 9510 - 9500 = 10 units x 100000 = 1,000,000, which is 100.0 and stays in francs.
    EXPECT_DOUBLE_EQ(calc_floating_pl(prices, "EURCHF", 0.9500, 1, long_side), 100.0)
        << "neither CHFUSD nor USDCHF: francs";

    prices.quotes["EURJPY"] = {160.50, 160.52};
    // A gain is converted at USDJPY's buy, which counts as 0 units, and the result is 0 rather
    // than a division by zero.
    prices.quotes["USDJPY"] = {150.00, 0.00005};
    EXPECT_DOUBLE_EQ(calc_floating_pl(prices, "EURJPY", 160.00, 1, long_side), 0.0)
        << "a conversion price below a unit of the fourth decimal";
}

// A product has no price without a record, before its first quote (its record holds 0) and
// while its quote is not above 0 (a pushed 0, less the spread): valued at such a price, a short
// would show a profit as if bought back at nothing. Its own price and the conversion product's
// both count; a conversion product without a price stands for the conversion all the same.
TEST(FloatingPl, APriceThatIsNotThereOrNotAboveZeroMakesTheFigureUnknown) {
    // A quote pushed at 0: the sell price less the spread, the buy price plus it.
    const customer_prices pushed_zero{-0.0003, 0.0003};
    // unpriced lists codes whose record holds no quote, zeroed lists codes quoted at pushed_zero,
    // missing lists codes with no record, restored lists codes with prices but no quote flag, and
    // ask_at_zero lists codes whose ask was pushed at 0.
    struct unpriced_case {
        const char* what;
        std::string code;
        std::set<std::string> unpriced;
        std::set<std::string> zeroed;
        std::set<std::string> missing;
        std::optional<double> expected;
        std::set<std::string> restored = {};
        std::set<std::string> ask_at_zero = {};
    };
    // Short figures: GBPUSD 12650 - 12750 = -100 x 10000 = -1,000,000, which is -100; EURGBP -5 x
    // 10000 = -50000 x 1.2750 = -63750, which is -6.375; EURJPY -5000 x 1000 = -5,000,000 / 150.00
    // = -33333, which is -3.3333, or -500 in yen without USDJPY.
    const unpriced_case cases[] = {
        {"the dollar pair priced", "GBPUSD", {}, {}, {}, -100.0},
        {"the dollar pair unpriced", "GBPUSD", {"GBPUSD"}, {}, {}, std::nullopt},
        {"the dollar pair pushed at 0", "GBPUSD", {}, {"GBPUSD"}, {}, std::nullopt},
        {"the dollar pair without a record", "GBPUSD", {}, {}, {"GBPUSD"}, std::nullopt},
        {"the dollar pair's ask pushed at 0", "GBPUSD", {}, {}, {}, std::nullopt, {}, {"GBPUSD"}},
        {"the dollar pair's prices without the flag of a quote", "GBPUSD", {}, {}, {},
         std::nullopt, {"GBPUSD"}},
        {"another product unpriced", "GBPUSD", {"EURGBP", "USDJPY"}, {"XAUCNY"}, {}, -100.0},
        {"converted through GBPUSD, priced", "EURGBP", {}, {}, {}, -6.375},
        {"the pair itself unpriced", "EURGBP", {"EURGBP"}, {}, {}, std::nullopt},
        {"GBPUSD unpriced", "EURGBP", {"GBPUSD"}, {}, {}, std::nullopt},
        {"GBPUSD pushed at 0", "EURGBP", {}, {"GBPUSD"}, {}, std::nullopt},
        {"GBPUSD's ask pushed at 0", "EURGBP", {}, {}, {}, std::nullopt, {}, {"GBPUSD"}},
        {"converted through USDJPY, priced", "EURJPY", {}, {}, {}, -3.3333},
        {"USDJPY unpriced", "EURJPY", {"USDJPY"}, {}, {}, std::nullopt},
        {"USDJPY pushed at 0", "EURJPY", {}, {"USDJPY"}, {}, std::nullopt},
        {"JPYUSD unpriced stands before a priced USDJPY", "EURJPY", {"JPYUSD"}, {}, {},
         std::nullopt},
        {"JPYUSD at 0 stands before a priced USDJPY", "EURJPY", {}, {"JPYUSD"}, {}, std::nullopt},
        {"neither conversion product: yen, unconverted", "EURJPY", {}, {}, {"USDJPY"}, -500.0},
        {"gold priced", "XAUCNY", {}, {}, {}, -2000.0},
        {"gold unpriced", "XAUCNY", {"XAUCNY"}, {}, {}, std::nullopt},
        {"gold pushed at 0", "XAUCNY", {}, {"XAUCNY"}, {}, std::nullopt},
        {"gold without a record", "XAUCNY", {}, {}, {"XAUCNY"}, std::nullopt},
        {"gold's ask pushed at 0", "XAUCNY", {}, {}, {}, std::nullopt, {}, {"XAUCNY"}},
        {"gold beside an unpriced USDCNY", "XAUCNY", {"USDCNY", "CNYUSD"}, {}, {}, -2000.0},
    };
    for (const unpriced_case& c : cases) {
        SCOPED_TRACE(c.what);
        price_table prices;
        prices.quotes["GBPUSD"] = {1.2740, 1.2750};
        prices.quotes["EURGBP"] = {0.8590, 0.8605};
        prices.quotes["EURJPY"] = {160.40, 160.50};
        prices.quotes["USDJPY"] = {150.00, 150.10};
        prices.quotes["XAUCNY"] = {449.50, 452.00};
        prices.sizes = {{"GBPUSD", 10000}, {"EURGBP", 10000}, {"EURJPY", 1000}, {"XAUCNY", 1000}};
        prices.unpriced = c.unpriced;
        prices.restored_unpriced = c.restored;
        prices.ask_pushed_at_zero = c.ask_at_zero;
        for (const std::string& code : c.zeroed) {
            prices.quotes[code] = pushed_zero;
        }
        for (const std::string& code : c.missing) {
            prices.quotes.erase(code);
        }
        // Each product's open rate lies below its buy price, so each short shows a loss when
        // priced.
        const double open = c.code == "GBPUSD"   ? 1.2650
                            : c.code == "EURGBP" ? 0.8600
                            : c.code == "EURJPY" ? 160.00
                                                 : 450.00;
        // floating_pl returns no value when a price is unknown; calc_floating_pl shows the same
        // case as NaN.
        const std::optional<double> value = floating_pl(prices, c.code, open, 1, short_side);
        ASSERT_EQ(value.has_value(), c.expected.has_value());
        const double shown = calc_floating_pl(prices, c.code, open, 1, short_side);
        if (c.expected) {
            EXPECT_DOUBLE_EQ(*value, *c.expected);
            EXPECT_DOUBLE_EQ(shown, *c.expected);
        } else {
            EXPECT_TRUE(std::isnan(shown)) << "shown as no figure";
        }
    }
}

TEST(FloatingPl, AFigureBeyondSixtyFourBitsOrFromABadPriceIsNotANumber) {
    price_table prices;
    prices.quotes["XAUCNY"] = {900000.00, 900001.00};
    prices.quotes["EURJPY"] = {160.50, 160.52};
    prices.quotes["USDJPY"] = {150.00, 150.10};
    prices.sizes = {{"XAUCNY", 1000}, {"EURJPY", 100000}};
    struct overflow_case {
        const char* what;
        std::string code;
        double open;
        int lots;
        std::string side;
    };
    // 900001.00 is 9,000,010,000 units; times 1000 and 2147483647 lots this goes past 64 bits. For
    // EURJPY, 1,595,000 units x 2,000,000 x 100000 fits, but multiplying by 10^4 for the
    // conversion does not.
    for (const overflow_case& c :
         {overflow_case{"most lots at a large price", "XAUCNY", 1.0, 2147483647, long_side},
          overflow_case{"the same short", "XAUCNY", 1.0, 2147483647, short_side},
          overflow_case{"an open rate beyond the grid", "XAUCNY", 1e300, 1, long_side},
          overflow_case{"an open rate not a number", "XAUCNY", std::nan(""), 1, long_side},
          overflow_case{"the conversion leaves 64 bits", "EURJPY", 1.0, 2000000, long_side}}) {
        EXPECT_TRUE(std::isnan(calc_floating_pl(prices, c.code, c.open, c.lots, c.side))) << c.what;
    }
    EXPECT_EQ(price_units(std::numeric_limits<double>::infinity()), std::nullopt);
    // 1e15 x 10^4 = 1e19, which is beyond the largest signed 64-bit value, so there is no unit
    // count.
    EXPECT_EQ(price_units(1e15), std::nullopt);
    // Large but within the grid: still exact.
    EXPECT_DOUBLE_EQ(calc_floating_pl(prices, "XAUCNY", 899000.00, 1000, long_side), 1000000000.0);
}

TEST(FloatingPl, ASnapshotReadsEachProductOnceAndValuesAsItsSource) {
    price_table prices;
    prices.quotes["EURJPY"] = {160.50, 160.52};
    prices.quotes["USDJPY"] = {150.00, 150.10};
    prices.sizes["EURJPY"] = 1000;
    const pl_price_snapshot snapshot(prices);
    // A long at 160.00 closes at 160.50: 5000 units x 2 x 1000 = 10,000,000; a gain is converted
    // at USDJPY's buy: x 10^4 / 1,501,000 = 66622, which is 6.6622.
    const double direct = calc_floating_pl(prices, "EURJPY", 160.00, 2, long_side);
    // Cleared after the snapshot is built and the direct figure is taken, so the check below
    // counts only the reads made through the snapshot over three rows.
    prices.asked.clear();
    for (int row = 0; row < 3; ++row) {
        EXPECT_DOUBLE_EQ(calc_floating_pl(snapshot, "EURJPY", 160.00, 2, long_side), direct);
        EXPECT_TRUE(std::isnan(calc_floating_pl(snapshot, "XAGCNY", 5.0, 1, short_side)));
    }
    // JPYUSD and XAGCNY have no record: asked once each all the same.
    EXPECT_EQ(prices.asked, (std::vector<std::string>{"EURJPY", "JPYUSD", "USDJPY", "XAGCNY"}));
    // Prices that change after the snapshot read them leave its valuation as it was.
    prices.quotes["EURJPY"] = {161.50, 161.52};
    // The snapshot keeps the EURJPY prices it read during the first row.
    EXPECT_DOUBLE_EQ(calc_floating_pl(snapshot, "EURJPY", 160.00, 2, long_side), direct);
}

}  // namespace
