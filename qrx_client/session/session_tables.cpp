/*
 * Loads and saves two per-account tables of the local database. Loading turns each stored "stock"
 * row into a market-data store, then adds an empty store for each product code in the settings
 * that no row held. Saving first gathers every store, reads each one under its own lock into a row
 * of strings, then replaces the account's rows in one transaction. The "setting" table round-trips
 * the trade settings through cfg_mgr's values. Every account value is bound as a parameter through
 * the sqlite holder helpers.
 */
#include "qrx_client/session/session_tables.h"

#include <string>
#include <utility>
#include <vector>

#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/util/string_util.h"
#include "qrx_client/session/sqlite_holders.h"

using vex::mkst::istock_mgr;
using vex::mkst::istock_t;
using vex::tt::isqlite3_db;

namespace {

// The table has many more columns than the insert writes (name_eng, name_py, domain, province,
// volume, amount, depth levels 2 to 5, all volumes). Rows saved here read those back as NULL, so
// store_from_row uses its defaults for them.
constexpr const char* kCreateStock =
    "create table stock (userid char(15),code char(20),market integer,type integer,"
    "name char(30),name_eng char(30),name_py char(30),domain char(50),province char(50),"
    "date_tech integer,last REAL,open REAL,high REAL,low REAL,close REAL,new_price REAL,"
    "volume REAL,amount REAL,"
    "buy_price1 REAL,buy_price2 REAL,buy_price3 REAL,buy_price4 REAL,buy_price5 REAL,"
    "buy_volume1 REAL,buy_volume2 REAL,buy_volume3 REAL,buy_volume4 REAL,buy_volume5 REAL,"
    "sell_price1 REAL,sell_price2 REAL,sell_price3 REAL,sell_price4 REAL,sell_price5 REAL,"
    "sell_volume1 REAL,sell_volume2 REAL,sell_volume3 REAL,sell_volume4 REAL,sell_volume5 REAL,"
    "showorder INTEGER,priceDecimal INTEGER,hasprice INTEGER);";
constexpr const char* kSelectStock = "select * from stock where userid = ?;";
constexpr const char* kDeleteStock = "delete from stock where userid = ?;";
// The fifteen placeholders bind in the order of this column list, which the row vector in
// save_stock_table must follow exactly: userid is the fourteenth value, not the first.
constexpr const char* kInsertStock =
    "insert into stock (code,name,type,showorder,last,open,high,low,close,new_price,"
    "buy_price1,sell_price1,priceDecimal,userid,hasprice) "
    "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);";

constexpr const char* kCreateSetting =
    "create table setting (query_days char(3),point char(10),amout char(10),userid char(15),"
    "xau_point char(10),xau_amout char(10),xag_point char(10),xag_amout char(10));";
constexpr const char* kSelectSetting = "select * from setting where userid = ?;";
constexpr const char* kDeleteSetting = "delete from setting where userid = ?;";
// Values bind in setting_row's order: query_days, point, amout, userid, then the xau and xag
// pairs.
constexpr const char* kInsertSetting =
    "insert into setting (query_days,point,amout,userid,xau_point,xau_amout,xag_point,"
    "xag_amout) values (?,?,?,?,?,?,?,?);";

// A null target is left as it is, so a text field the module did not allocate stays unset instead
// of being written through.
void set_text(vex::tt::istr* target, const std::string& text) {
    if (target != nullptr) {
        target->assign(text.c_str());
    }
}

// A null istr and a null text both read as an empty string, and that empty string is what gets
// saved as the name.
std::string text_of(vex::tt::istr* text) {
    return text != nullptr && text->c_str() != nullptr ? text->c_str() : "";
}

// Always five decimals, whatever the product's priceDecimal: 1.23456789 is saved as "1.23457".
std::string price_text(double value) { return string_format("%.5f", value); }

// One store from one row of "stock"; null when the module could not make it.
istock_mgr* store_from_row(const sqlite_result_holder& row, int index,
                           const market_data_factory& create, const cfg_mgr& settings) {
    // The factory's result is cast on the assumption that MKST_TYPE_STOCK_MGR yields an
    // istock_mgr.
    auto* store = static_cast<istock_mgr*>(create(vex::mkst::MKST_TYPE_STOCK_MGR));
    if (store == nullptr) {
        return nullptr;
    }
    const std::string code = row.get_text("code", "");
    // The row's position in the result becomes the market number, not any stored column: the third
    // row gets market 2.
    store->set_code(index, code.c_str());
    istock_t* s = store->get_stock();
    // Listed is taken from the current settings, not from the row, so a code dropped from the
    // product list loads as unlisted.
    s->listed = settings.is_listed_product(code.c_str());
    set_text(s->name, row.get_text("name", ""));
    set_text(s->name_eng, row.get_text("name_eng", ""));
    set_text(s->name_py, row.get_text("name_py", ""));
    set_text(s->domain, row.get_text("domain", ""));
    set_text(s->province, row.get_text("province", ""));
    s->type = row.get_int("type", 1);
    s->showorder = row.get_int("showorder", 0);
    s->quote_date = 0;
    // These six values are narrowed to float, while high, low and the depth levels are assigned as
    // doubles.
    s->last = static_cast<float>(row.get_double("last", 0));
    s->open = static_cast<float>(row.get_double("open", 0));
    s->close = static_cast<float>(row.get_double("close", 0));
    s->new_price = static_cast<float>(row.get_double("new_price", 0));
    s->volume = static_cast<float>(row.get_double("volume", 0));
    s->amount = static_cast<float>(row.get_double("amount", 0));
    s->high = row.get_double("high", 0);
    s->low = row.get_double("low", 0);
    s->hasprice = row.get_int("hasprice", 0);
    // Columns are looked up by composed names, buy_price1 through sell_volume5. Only level-1
    // prices are ever saved, so for rows written by save_stock_table the other levels and all
    // volumes come back as 0.
    for (int i = 0; i < 5; ++i) {
        const std::string n = std::to_string(i + 1);
        s->buy_price[i] = row.get_double(("buy_price" + n).c_str(), 0);
        s->buy_volume[i] = row.get_double(("buy_volume" + n).c_str(), 0);
        s->sell_price[i] = row.get_double(("sell_price" + n).c_str(), 0);
        s->sell_volume[i] = row.get_double(("sell_volume" + n).c_str(), 0);
    }
    // A NULL priceDecimal falls back to 4 decimal places.
    s->priceDecimal = row.get_int("priceDecimal", 4);
    return store;
}

// An empty store for a listed code that no row held.
istock_mgr* empty_store(const std::string& code, int market, const market_data_factory& create,
                        const cfg_mgr& settings) {
    auto* store = static_cast<istock_mgr*>(create(vex::mkst::MKST_TYPE_STOCK_MGR));
    if (store == nullptr) {
        return nullptr;
    }
    // The caller passes the map's current size as the market, so added codes number on from the
    // loaded rows: after 3 rows, the first missing code gets market 3.
    store->set_code(market, code.c_str());
    istock_t* s = store->get_stock();
    s->type = 0;
    s->showorder = 0;
    s->listed = settings.is_listed_product(code.c_str());
    s->hasprice = 0;
    s->priceDecimal = 4;
    s->buy_price[0] = 0;
    s->sell_price[0] = 0;
    s->new_price = 0;
    s->high = 0;
    s->low = 0;
    s->trend = 1;
    return store;
}

row_values setting_row(const std::string& account, const cfg_values& v) {
    return {v.query_days, v.point,     v.amout,     account,
            v.xau_point,  v.xau_amout, v.xag_point, v.xag_amout};
}

}  // namespace

// Without the table the map is not cleared: stores already in it stay, and only the missing codes
// are added.
bool load_stock_table(isqlite3_db& db, const std::string& account, product_stores& stores,
                      const market_data_factory& create, const cfg_mgr& settings) {
    if (db.table_exists("stock")) {
        sqlite_result_holder rows;
        query_bound(db, kSelectStock, {account}, rows);
        // The map is cleared only after the query, so a query that throws leaves the previous
        // stores in place.
        stores.clear();
        for (int i = 0; i < rows.row_count(); ++i) {
            rows.seek(i);
            istock_mgr* store = store_from_row(rows, i, create, settings);
            if (store == nullptr) {
                // Returning here keeps the stores inserted so far, and no empty stores are added
                // for listed codes.
                return false;
            }
            stores.insert(rows.get_text("code", ""), store);
        }
    } else {
        db.exec(kCreateStock, nullptr, 0);
    }
    std::vector<std::string> codes;
    settings.get_product_codes(codes);
    for (const std::string& code : codes) {
        // A code that a row already supplied is skipped, so no code gets two stores.
        if (stores.find(code.c_str()) != nullptr) {
            continue;
        }
        istock_mgr* store = empty_store(code, stores.size(), create, settings);
        if (store == nullptr) {
            return false;
        }
        stores.insert(code, store);
    }
    return true;
}

bool save_stock_table(isqlite3_db& db, const std::string& account, const product_stores& stores) {
    // The parser writes a record under its store's lock, which must not be taken under the
    // map's: the stores are gathered first, then each row is read whole under its own lock.
    // A store is released only by a new table load or the frame's end, never beside a save.
    std::vector<std::pair<std::string, istock_mgr*>> held;
    stores.for_each(
        [&](const std::string& code, istock_mgr* store) { held.emplace_back(code, store); });
    std::vector<row_values> rows;
    for (const auto& [code, store] : held) {
        // Each store is locked only while its own row is built, so the parser can keep updating
        // the other stores.
        const store_lock locked(store);
        const istock_t* s = store->get_stock();
        // A latest push that was no price leaves no last-known price: the spread lifted a side
        // pushed at 0 above 0, and the next session would deal and value at it.
        const double buy = s->wrong_price_pushed ? 0 : s->buy_price[0];
        const double sell = s->wrong_price_pushed ? 0 : s->sell_price[0];
        // The order matches kInsertStock: code, name, type, showorder, six prices, buy, sell,
        // priceDecimal, account, hasprice.
        rows.push_back({code, text_of(s->name), std::to_string(s->type),
                        std::to_string(s->showorder), price_text(s->last), price_text(s->open),
                        price_text(s->high), price_text(s->low), price_text(s->close),
                        price_text(s->new_price), price_text(buy), price_text(sell),
                        std::to_string(s->priceDecimal), account, std::to_string(s->hasprice)});
    }
    // The table is created outside the transaction, so it stays even when the replacement below
    // rolls back.
    create_when_missing(db, "stock", kCreateStock);
    // Delete and inserts commit together. A failing insert also undoes the delete, so the account
    // keeps its previous rows, and in_transaction passes the failure on to the caller.
    return in_transaction(db, [&] {
        exec_bound(db, kDeleteStock, {account});
        for (const row_values& row : rows) {
            exec_bound(db, kInsertStock, row);
        }
    });
}

bool load_setting_table(isqlite3_db& db, const std::string& account, cfg_mgr& settings) {
    sqlite_result_holder rows;
    // With no table, `rows` stays without a result and row_count reads 0, so the branch below
    // writes the current settings as the account's first row.
    if (db.table_exists("setting")) {
        query_bound(db, kSelectSetting, {account}, rows);
    } else {
        db.exec(kCreateSetting, nullptr, 0);
    }
    if (rows.row_count() == 0) {
        // A single insert, outside any transaction; the function answers true whatever exec_bound
        // returns.
        exec_bound(db, kInsertSetting, setting_row(account, *settings.values()));
        return true;
    }
    // Only the first matching row is read; a save deletes all of the account's rows, so at most
    // one remains after it.
    rows.seek(0);
    settings.update([&rows](cfg_values& v) {
        // The query range is not kept from one session to the next.
        v.query_days = "7";
        // A NULL column falls back to "0" for points and "1" for amounts.
        v.point = rows.get_text("point", "0");
        v.amout = rows.get_text("amout", "1");
        v.xau_point = rows.get_text("xau_point", "0");
        v.xau_amout = rows.get_text("xau_amout", "1");
        v.xag_point = rows.get_text("xag_point", "0");
        v.xag_amout = rows.get_text("xag_amout", "1");
    });
    return true;
}

bool save_setting_table(isqlite3_db& db, const std::string& account, const cfg_mgr& settings) {
    // The values are taken before any database work, so the transaction writes this copy even if
    // the settings change meanwhile.
    const row_values row = setting_row(account, *settings.values());
    create_when_missing(db, "setting", kCreateSetting);
    return in_transaction(db, [&] {
        exec_bound(db, kDeleteSetting, {account});
        exec_bound(db, kInsertSetting, row);
    });
}
