/*
 * Tests cfg_mgr loaders and lookups on fresh stores: the built-in defaults and currency names,
 * product codes from a |-separated list, and system parameters and the product table loaded from
 * JSON objects of texts. It also covers the per-product lookups and the display name of a currency
 * pair. Results are read back through values() snapshots or the getters.
 */
#include "qrx_client/foundation/config/cfg_mgr.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using codes = std::vector<std::string>;

// One text for each key load_system_params reads; SystemParametersComeFromTheirKeys shows which
// field each key sets.
constexpr char all_params[] = R"({
    "ZDJYFZ": "50", "GPDCSX": "30", "GPDCXX": "5", "HJCPGPDCSX": "200", "HJCPGPDCXX": "20",
    "BYCPGPDCSX": "15", "BYCPGPDCXX": "3", "BCTSFZ": "120.5", "BCJJFZ": "110", "QZPCFZ": "100.25",
    "DBZDSS": "99", "BL": "4", "RMBZHCYBL": "7"
})";

TEST(CfgMgr, StartsWithTheDefaults) {
    const cfg_mgr store;
    const auto values = store.values();
    EXPECT_EQ(values->proxy_type, 0);
    EXPECT_EQ(values->proxy_port, 0);
    EXPECT_EQ(values->proxy_host + values->proxy_user + values->proxy_password, "");
    EXPECT_EQ(values->max_lots, 0);
    EXPECT_EQ(values->pending_spread_max, 0);
    EXPECT_EQ(values->margin_call_ratio, 0);
    EXPECT_EQ(values->query_days, "7");
    // max_query_days is read from the store itself, not from a values() snapshot.
    EXPECT_EQ(store.max_query_days, 30);
    EXPECT_EQ(values->point + values->xau_point + values->xag_point, "000");
    EXPECT_EQ(values->amout + values->xau_amout + values->xag_amout, "111");
    EXPECT_EQ(values->trading_date, 0);
    EXPECT_TRUE(values->product_codes.empty());
    EXPECT_TRUE(values->product_table.empty());
    // The built-in names, in the client's GBK.
    const std::map<std::string, std::string> names = {
        {"AUD", "\xB0\xC4\xD4\xAA"},          // 澳元
        {"CAD", "\xBC\xD3\xD4\xAA"},          // 加元
        {"CHF", "\xC8\xF0\xC0\xC9"},          // 瑞郎
        {"CNY", "\xC8\xCB\xC3\xF1\xB1\xD2"},  // 人民币
        {"EUR", "\xC5\xB7\xD4\xAA"},          // 欧元
        {"GBP", "\xD3\xA2\xB0\xF7"},          // 英镑
        {"HKD", "\xB8\xDB\xB1\xD2"},          // 港币
        {"JPY", "\xC8\xD5\xD4\xAA"},          // 日元
        {"SGD", "\xD0\xC2\xB1\xD2"},          // 新币
        {"USD", "\xC3\xC0\xD4\xAA"},          // 美元
        {"XAG", "\xB0\xD7\xD2\xF8"},          // 白银
        {"XAU", "\xBB\xC6\xBD\xF0"},          // 黄金
    };
    EXPECT_EQ(store.currency_names, names);
}

TEST(CfgMgr, ProductCodesAreSortedByBytesWithoutEmptyPieces) {
    cfg_mgr store;
    // The empty piece between the two bars is skipped, and the rest is sorted by bytes.
    store.load_product_codes("XAUCNY|USDCNY||EURUSD");
    EXPECT_EQ(store.values()->product_codes, (codes{"EURUSD", "USDCNY", "XAUCNY"}));
    // An empty list leaves the codes as they were.
    store.load_product_codes("");
    EXPECT_EQ(store.values()->product_codes, (codes{"EURUSD", "USDCNY", "XAUCNY"}));
    store.load_product_codes("XAGCNY");
    // get_product_codes appends, so the existing entry stays first.
    codes out{"kept"};
    EXPECT_TRUE(store.get_product_codes(out));
    EXPECT_EQ(out, (codes{"kept", "XAGCNY"}));
}

TEST(CfgMgr, SystemParametersComeFromTheirKeys) {
    cfg_mgr store;
    ASSERT_TRUE(store.load_system_params(all_params));
    const auto values = store.values();
    EXPECT_EQ(values->max_tolerance_points, 50);
    EXPECT_EQ(values->pending_spread_max, 30);
    EXPECT_EQ(values->pending_spread_min, 5);
    EXPECT_EQ(values->gold_pending_spread_max, 200);
    EXPECT_EQ(values->gold_pending_spread_min, 20);
    EXPECT_EQ(values->silver_pending_spread_max, 15);
    EXPECT_EQ(values->silver_pending_spread_min, 3);
    EXPECT_DOUBLE_EQ(values->margin_call_ratio, 120.5);
    EXPECT_DOUBLE_EQ(values->warning_ratio, 110);
    EXPECT_DOUBLE_EQ(values->liquidation_ratio, 100.25);
    EXPECT_EQ(values->max_lots, 99);
    EXPECT_EQ(values->bl_value, 4);
    EXPECT_EQ(values->rmbzhcybl_value, 7);
}

// A non-empty object replaces every parameter: absent keys become 0, and so does a text that is no
// number such as "none", while {} keeps them all.
TEST(CfgMgr, MissingParametersBecomeZeroAndAnEmptyObjectChangesNothing) {
    cfg_mgr store;
    ASSERT_TRUE(store.load_system_params(all_params));
    ASSERT_TRUE(store.load_system_params("{}"));
    EXPECT_EQ(store.values()->max_lots, 99);
    ASSERT_TRUE(store.load_system_params(R"({"DBZDSS": "10", "BCTSFZ": "none"})"));
    EXPECT_EQ(store.values()->max_lots, 10);
    EXPECT_EQ(store.values()->pending_spread_max, 0);
    EXPECT_EQ(store.values()->margin_call_ratio, 0);
}

// A value "spread|size" gives both numbers; a code among the loaded product codes is listed, and
// one outside them gets the listed text "0".
TEST(CfgMgr, ProductTableTakesSpreadSizeAndListedFlag) {
    cfg_mgr store;
    store.load_product_codes("XAUCNY|EURUSD");
    ASSERT_TRUE(store.load_product_table(R"({"XAUCNY": "0.5|1000", "USDJPY": "0.03|100000"})"));
    EXPECT_DOUBLE_EQ(store.get_product_spread("XAUCNY"), 0.5);
    EXPECT_EQ(store.get_contract_size("XAUCNY"), 1000);
    EXPECT_TRUE(store.is_listed_product("XAUCNY"));
    EXPECT_EQ(store.get_contract_size("USDJPY"), 100000);
    EXPECT_FALSE(store.is_listed_product("USDJPY"));
    EXPECT_EQ(store.values()->product_table.at("USDJPY").listed, "0");
}

// XAUCNY is loaded before any product codes and keeps that first entry, so it stays unlisted,
// while XAGCNY, new in the second load, is listed.
TEST(CfgMgr, ALaterSessionKeepsTheFirstEntries) {
    cfg_mgr store;
    ASSERT_TRUE(store.load_product_table(R"({"XAUCNY": "0.5|1000"})"));
    store.load_product_codes("XAUCNY|XAGCNY");
    ASSERT_TRUE(store.load_product_table(R"({"XAUCNY": "0.8|10", "XAGCNY": "0.01|50"})"));
    EXPECT_DOUBLE_EQ(store.get_product_spread("XAUCNY"), 0.5);
    EXPECT_EQ(store.get_contract_size("XAUCNY"), 1000);
    EXPECT_FALSE(store.is_listed_product("XAUCNY"));
    EXPECT_TRUE(store.is_listed_product("XAGCNY"));
}

// Only EURUSD has both parts; the three others lack a contract size and are left out, and the load
// returns false while still keeping EURUSD.
TEST(CfgMgr, AValueWithoutContractSizeIsLeftOut) {
    cfg_mgr store;
    EXPECT_FALSE(store.load_product_table(R"({"AUDUSD": "0.5", "EURUSD": "0.0002|100000",
                                              "GBPUSD": "", "USDCHF": "|100"})"));
    EXPECT_EQ(store.values()->product_table.size(), 1U);
    EXPECT_EQ(store.get_contract_size("EURUSD"), 100000);
}

// Unknown, empty, lower-case or null codes all give spread 0, contract size 1 and not listed.
TEST(CfgMgr, UnknownProductsGiveTheDefaults) {
    cfg_mgr store;
    ASSERT_TRUE(store.load_product_table(R"({"XAUCNY": "0.5|1000"})"));
    for (const char* code : {"XAGCNY", "", "xaucny"}) {
        EXPECT_DOUBLE_EQ(store.get_product_spread(code), 0) << code;
        EXPECT_EQ(store.get_contract_size(code), 1) << code;
        EXPECT_FALSE(store.is_listed_product(code)) << code;
    }
    EXPECT_DOUBLE_EQ(store.get_product_spread(nullptr), 0);
    EXPECT_EQ(store.get_contract_size(nullptr), 1);
    EXPECT_FALSE(store.is_listed_product(nullptr));
}

// Values that are no texts, replies that are no objects, and broken JSON make both loaders return
// false without throwing, leaving the loaded parameters and the empty table unchanged even where
// other members are valid.
TEST(CfgMgr, RepliesThatAreNoObjectsOfTextsAreRefusedByEveryLoader) {
    const char* bad[] = {
        R"({"DBZDSS": ["1"], "XAUCNY": "0.1|10"})",
        R"({"DBZDSS": {"v": "1"}, "XAUCNY": "0.1|10"})",
        R"({"DBZDSS": 1, "XAUCNY": "0.1|10"})",
        R"({"DBZDSS": "1", "XAUCNY": 0.5})",
        R"(["DBZDSS", "1"])",
        R"("DBZDSS")",
        "12",
        "{ not json",
    };
    for (const char* text : bad) {
        cfg_mgr store;
        ASSERT_TRUE(store.load_system_params(all_params));
        bool ok = true;
        EXPECT_NO_THROW(ok = store.load_system_params(text)) << text;
        EXPECT_FALSE(ok) << text;
        EXPECT_NO_THROW(ok = store.load_product_table(text)) << text;
        EXPECT_FALSE(ok) << text;
        EXPECT_EQ(store.values()->max_lots, 99) << text;
        EXPECT_TRUE(store.values()->product_table.empty()) << text;
    }
}

struct pair_case {
    const char* pair;
    const char* name;
};

// Only a code of exactly six characters whose two halves are both known currencies gets a name;
// every other code gives an empty string.
TEST(CfgMgr, PairDisplayNameJoinsBothCurrencyNames) {
    const cfg_mgr store;
    const pair_case cases[] = {
        {"USDJPY", "\xC3\xC0\xD4\xAA/\xC8\xD5\xD4\xAA"},          // 美元/日元
        {"XAUCNY", "\xBB\xC6\xBD\xF0/\xC8\xCB\xC3\xF1\xB1\xD2"},  // 黄金/人民币
        {"XAUXXX", ""},
        {"ABCUSD", ""},
        {"USDJPYX", ""},
        {"USDJP", ""},
        {"USD", ""},
        {"US", ""},
        {"", ""},
    };
    for (const pair_case& c : cases) {
        EXPECT_EQ(store.pair_display_name(c.pair), c.name) << c.pair;
    }
}

}  // namespace
