// The session's local tables through the real database and market-data plug-ins: the product
// records and the trade settings of each account round-trip, other accounts' rows stay as they
// were, and missing tables, NULL columns and a failing market-data module behave as the
// client expects.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <string>
#include <vector>

#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/session/product_stores.h"
#include "qrx_client/session/session_tables.h"
#include "qrx_client/session/sqlite_holders.h"
#include "tests/frame/frame_test_support.h"

namespace {

using vex::mkst::istock_mgr;
using vex::mkst::istock_t;

// Raw access to the database file, as another program sees it.
class raw_file {
public:
    explicit raw_file(const std::filesystem::path& path) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
    }
    ~raw_file() { sqlite3_close(db_); }
    raw_file(const raw_file&) = delete;
    raw_file& operator=(const raw_file&) = delete;

    void exec(const std::string& sql) {
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
    int count(const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
        const int n =
            stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
        sqlite3_finalize(stmt);
        return n;
    }

private:
    sqlite3* db_ = nullptr;
};

class SessionTables : public ::testing::Test {
protected:
    void SetUp() override {
        frame_test::load_plugins_once();
        create_private_directories(folders_.data_folder());
        ASSERT_TRUE(acquire_local_db(db_));
        ASSERT_TRUE(db_->open(folders_.database().c_str()));
        settings.load_product_codes("XAUCNY|XAGCNY|USDJPY");
        ASSERT_TRUE(settings.load_product_table(
            R"({"XAUCNY": "0.5|1000", "XAGCNY": "0.01|1000", "EURUSD": "0.0002|100000"})"));
    }

    istock_mgr* add(product_stores& stores, const char* code) {
        auto* store = static_cast<istock_mgr*>(create(vex::mkst::MKST_TYPE_STOCK_MGR));
        EXPECT_NE(store, nullptr);
        store->set_code(stores.size(), code);
        stores.insert(code, store);
        return store;
    }

    bool load(product_stores& stores, const std::string& account) {
        return load_stock_table(*db_.get(), account, stores, create, settings);
    }

    static std::vector<std::string> codes(const product_stores& stores) {
        std::vector<std::string> held;
        stores.for_each([&](const std::string& code, istock_mgr*) { held.push_back(code); });
        return held;
    }

    frame_test::user_folders folders_;
    sqlite_db_holder db_;
    market_data_factory create = host_market_data_factory();
    cfg_mgr settings;
};

TEST_F(SessionTables, ProductRecordsRoundTripPerAccount) {
    product_stores first;
    istock_mgr* gold = add(first, "XAUCNY");
    istock_t* s = gold->get_stock();
    s->name->assign("黄金");
    s->type = 3;
    s->showorder = 2;
    s->last = 340.5f;
    s->open = 341.25f;
    s->high = 345.123456;
    s->low = 339.000004;
    s->close = 342.75f;
    s->new_price = 343.5f;
    s->buy_price[0] = 343.600006;
    s->sell_price[0] = 342.1;
    s->priceDecimal = 2;
    s->hasprice = 1;
    add(first, "EURUSD")->get_stock()->showorder = 1;
    ASSERT_TRUE(save_stock_table(*db_.get(), "1001", first));

    // Another account's products, with a number that would match everything if it were
    // spliced into the statement instead of bound.
    product_stores other;
    add(other, "XAGCNY")->get_stock()->type = 5;
    ASSERT_TRUE(save_stock_table(*db_.get(), "1002' or '1'='1", other));

    product_stores loaded;
    ASSERT_TRUE(load(loaded, "1001"));
    // The rows, then the listed codes that had none.
    EXPECT_EQ(codes(loaded), (std::vector<std::string>{"EURUSD", "USDJPY", "XAGCNY", "XAUCNY"}));
    const istock_t* g = loaded.find("XAUCNY")->get_stock();
    EXPECT_STREQ(g->name->c_str(), "黄金");
    EXPECT_EQ(g->type, 3);
    EXPECT_EQ(g->showorder, 2);
    EXPECT_FLOAT_EQ(g->last, 340.5f);
    EXPECT_FLOAT_EQ(g->open, 341.25f);
    EXPECT_DOUBLE_EQ(g->high, 345.12346);
    EXPECT_DOUBLE_EQ(g->low, 339.0);
    EXPECT_FLOAT_EQ(g->close, 342.75f);
    EXPECT_FLOAT_EQ(g->new_price, 343.5f);
    EXPECT_DOUBLE_EQ(g->buy_price[0], 343.60001);
    EXPECT_DOUBLE_EQ(g->sell_price[0], 342.1);
    EXPECT_EQ(g->priceDecimal, 2);
    EXPECT_EQ(g->hasprice, 1);
    EXPECT_EQ(g->quote_date, 0);
    EXPECT_TRUE(g->listed);
    EXPECT_FALSE(loaded.find("EURUSD")->get_stock()->listed);

    // The row index is the market number; the listed codes without a row come after.
    std::map<std::string, int> markets;
    loaded.for_each([&](const std::string& code, istock_mgr* store) {
        markets[code] = store->get_stock()->market;
    });
    EXPECT_EQ(markets.size(), 4u);
    EXPECT_LT(markets["EURUSD"] + markets["XAUCNY"], 2);  // rows 0 and 1
    EXPECT_GE(markets["USDJPY"], 2);
    EXPECT_GE(markets["XAGCNY"], 2);
    const istock_t* empty = loaded.find("XAGCNY")->get_stock();
    EXPECT_EQ(empty->type, 0);
    EXPECT_EQ(empty->priceDecimal, 4);
    EXPECT_EQ(empty->trend, 1);
    EXPECT_EQ(empty->hasprice, 0);

    // The other account kept its row, and reads back as its own.
    product_stores theirs;
    ASSERT_TRUE(load(theirs, "1002' or '1'='1"));
    EXPECT_EQ(theirs.find("XAGCNY")->get_stock()->type, 5);
    EXPECT_EQ(theirs.find("XAUCNY")->get_stock()->type, 0);

    // Saving again replaces the account's rows instead of adding to them.
    ASSERT_TRUE(save_stock_table(*db_.get(), "1001", loaded));
    raw_file file(folders_.database());
    EXPECT_EQ(file.count("select count(*) from stock where userid = '1001';"), 4);
    EXPECT_EQ(file.count("select count(*) from stock;"), 5);
}

// The bank's last push of GBPUSD had its ask at 0, which the spread lifted to a customer buy
// price of 0.0003: the next session finds a quote that is no price until its first push, not a
// last-known price to value and deal at. EURUSD's last push was a price and stays one.
TEST_F(SessionTables, ALastPushThatWasNoPriceIsRestoredWithoutItsPrices) {
    product_stores saved;
    for (const auto& [code, wrong] : {std::pair{"GBPUSD", true}, std::pair{"EURUSD", false}}) {
        istock_t* s = add(saved, code)->get_stock();
        s->hasprice = 1;
        s->sell_price[0] = 1.2647;
        s->buy_price[0] = wrong ? 0.0003 : 1.2653;
        s->wrong_price_pushed = wrong;
    }
    ASSERT_TRUE(save_stock_table(*db_.get(), "1001", saved));
    product_stores loaded;
    ASSERT_TRUE(load(loaded, "1001"));
    const record_prices gbp = copy_prices(*loaded.find("GBPUSD"));
    EXPECT_TRUE(gbp.priced);
    EXPECT_EQ(gbp.sell, 0.0);
    EXPECT_EQ(gbp.buy, 0.0);
    EXPECT_FALSE(gbp.is_price());
    const record_prices eur = copy_prices(*loaded.find("EURUSD"));
    EXPECT_TRUE(eur.is_price());
    EXPECT_DOUBLE_EQ(eur.buy, 1.2653);
}

TEST_F(SessionTables, NullColumnsTakeTheirDefaultsAndAMissingTableIsCreated) {
    product_stores stores;
    add(stores, "STALE1");
    ASSERT_TRUE(load(stores, "1001"));
    EXPECT_EQ(codes(stores), (std::vector<std::string>{"STALE1", "USDJPY", "XAGCNY", "XAUCNY"}));
    {
        raw_file file(folders_.database());
        EXPECT_EQ(file.count("select count(*) from sqlite_master where name = 'stock';"), 1);
        file.exec("insert into stock (userid, code) values ('1001', 'GBPUSD');");
    }
    ASSERT_TRUE(load(stores, "1001"));
    // The load replaced what the map held.
    EXPECT_EQ(codes(stores), (std::vector<std::string>{"GBPUSD", "USDJPY", "XAGCNY", "XAUCNY"}));
    const istock_t* s = stores.find("GBPUSD")->get_stock();
    EXPECT_EQ(s->type, 1);
    EXPECT_EQ(s->showorder, 0);
    EXPECT_EQ(s->priceDecimal, 4);
    EXPECT_EQ(s->hasprice, 0);
    EXPECT_EQ(s->market, 0);
    EXPECT_STREQ(s->name->c_str(), "");
    EXPECT_DOUBLE_EQ(s->sell_price[0], 0);
}

TEST_F(SessionTables, AFailingMarketDataModuleEndsTheLoadWithFalse) {
    product_stores stores;
    const market_data_factory none = [](unsigned) -> vex::mkst::interface_base* { return nullptr; };
    EXPECT_FALSE(load_stock_table(*db_.get(), "1001", stores, none, settings));
    EXPECT_TRUE(codes(stores).empty());
}

TEST_F(SessionTables, TradeSettingsRoundTripPerAccountAndTheQueryRangeStartsAt7Days) {
    // No table: the current settings become the account's row.
    settings.update([](cfg_values& v) {
        v.query_days = "30";
        v.point = "5";
        v.amout = "2";
        v.xau_point = "7";
        v.xau_amout = "3";
        v.xag_point = "9";
        v.xag_amout = "4";
    });
    ASSERT_TRUE(load_setting_table(*db_.get(), "1001", settings));
    EXPECT_EQ(settings.values()->query_days, "30");

    // Another account's row, saved with other values.
    cfg_mgr theirs;
    theirs.update([](cfg_values& v) { v.point = "8"; });
    ASSERT_TRUE(save_setting_table(*db_.get(), "1002", theirs));

    cfg_mgr fresh;
    ASSERT_TRUE(load_setting_table(*db_.get(), "1001", fresh));
    const auto v = fresh.values();
    EXPECT_EQ(v->query_days, "7");
    EXPECT_EQ(v->point, "5");
    EXPECT_EQ(v->amout, "2");
    EXPECT_EQ(v->xau_point, "7");
    EXPECT_EQ(v->xau_amout, "3");
    EXPECT_EQ(v->xag_point, "9");
    EXPECT_EQ(v->xag_amout, "4");

    cfg_mgr other;
    ASSERT_TRUE(load_setting_table(*db_.get(), "1002", other));
    EXPECT_EQ(other.values()->point, "8");
    EXPECT_EQ(other.values()->amout, "1");

    // A save replaces the account's row; NULL columns read as their defaults.
    fresh.update([](cfg_values& changed) { changed.amout = "6"; });
    ASSERT_TRUE(save_setting_table(*db_.get(), "1001", fresh));
    raw_file file(folders_.database());
    EXPECT_EQ(file.count("select count(*) from setting where userid = '1001';"), 1);
    EXPECT_EQ(file.count("select amout from setting where userid = '1001';"), 6);
    file.exec("update setting set point = NULL, xag_amout = NULL where userid = '1001';");
    cfg_mgr nulls;
    nulls.update([](cfg_values& changed) {
        changed.point = "x";
        changed.xag_amout = "x";
    });
    ASSERT_TRUE(load_setting_table(*db_.get(), "1001", nulls));
    EXPECT_EQ(nulls.values()->point, "0");
    EXPECT_EQ(nulls.values()->xag_amout, "1");
    EXPECT_EQ(nulls.values()->amout, "6");
}

}  // namespace
