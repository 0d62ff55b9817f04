#pragma once

// The trade session's local tables, kept per account in the local database: "stock", the
// product records that the client shows before the first quote of a session arrives, and
// "setting", the customer's trade settings (default lots and points).
//
// Every value that comes from the account or a product travels as a bound parameter.
// Database failures are thrown as CSqliteException* (the caller reports and releases them).

#include <string>

#include "include/interface/isqlite3_db.h"
#include "qrx_client/session/product_stores.h"

class cfg_mgr;

// Fills `stores` from the account's rows of "stock" (the map is emptied first; a row's index
// becomes its market number), creating the table when it is missing; then every code of the
// session's product list without a store gets an empty one. False when the market-data module
// could not create a store (the stores made so far stay).
bool load_stock_table(vex::tt::isqlite3_db& db, const std::string& account, product_stores& stores,
                      const market_data_factory& create, const cfg_mgr& settings);

// Replaces the account's rows of "stock" by one row per store, in one transaction, the prices
// rounded to 5 decimals; true when it was committed. The rows are read under the map's lock
// and written after it.
bool save_stock_table(vex::tt::isqlite3_db& db, const std::string& account,
                      const product_stores& stores);

// Reads the account's row of "setting" into the trade settings (the query range always starts
// at 7 days again); without a row (or a table) the current settings are written as the
// account's row instead. True.
bool load_setting_table(vex::tt::isqlite3_db& db, const std::string& account, cfg_mgr& settings);

// Replaces the account's row of "setting" by the current settings; true when it was
// committed.
bool save_setting_table(vex::tt::isqlite3_db& db, const std::string& account,
                        const cfg_mgr& settings);
