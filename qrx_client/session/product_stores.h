#pragma once

// The market-data store of every product the client knows, by code (byte order). The map
// owns one reference of each store and releases them when it is emptied or destroyed.
//
// Threads: the map's own lock guards its structure only. It is never held while a store's
// lock is taken, so the quote parser may lock a store it found while the user-interface
// thread looks up another. A record's prices change under its store's lock: readers copy
// them with copy_prices. Lock order: a store's lock, then the settings' and the map's; nobody
// holding a store's lock waits for another thread.

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "include/interface/istock_mgr.h"

// Creates one market-data object of the given type id (MKST_TYPE_*) with one reference owned
// by the caller; null when the market-data module cannot.
using market_data_factory = std::function<vex::mkst::interface_base*(unsigned type_id)>;

// The factory that asks the host object of the loaded plug-ins ("idll.mktstore.dll").
market_data_factory host_market_data_factory();

// Holds a store's own lock for a scope: the parser writes a record under it, and a reader
// that must not see an update half done reads under it too.
class store_lock {
public:
    explicit store_lock(vex::mkst::istock_mgr* store) : store_(store) { store_->lock(); }
    ~store_lock() { store_->unlock(); }
    store_lock(const store_lock&) = delete;
    store_lock& operator=(const store_lock&) = delete;

private:
    vex::mkst::istock_mgr* store_;
};

// What the quote parser writes of a product's record, as one consistent copy.
struct record_prices {
    bool priced = false;  // hasprice
    double sell = 0;      // the customer's sell price
    double buy = 0;       // the customer's buy price
    double high = 0;
    double low = 0;
    int trend = 0;
    int decimals = 0;  // priceDecimal
    bool wrong_price_pushed = false;

    // Whether the record holds a price: its first quote has arrived, the bank's last push was
    // a price (both its prices above 0, its bid not above its ask, neither empty nor
    // negative), and both customer prices are above 0.
    bool is_price() const;
};

// Whether a quote's two prices are a price: both above 0. A pushed 0 is a wrong price, and a
// figure made from it would value a position as if bought back at nothing. The customer prices
// alone cannot tell: the spread lifts an ask pushed at 0 above it, so the parser judges the
// pushed prices by this rule too, with a crossed pair and a side pushed empty or negative
// (istock_t::wrong_price_pushed), and hands the windows' ticks no prices (0) for such a push.
bool quote_is_price(double sell, double buy);

// The record's prices, copied under the store's lock. Any thread.
record_prices copy_prices(vex::mkst::istock_mgr& store);

// The code a store was given; empty when it has none.
std::string code_of(vex::mkst::istock_mgr& store);

class product_stores {
public:
    product_stores() = default;
    product_stores(const product_stores&) = delete;
    product_stores& operator=(const product_stores&) = delete;
    ~product_stores() { clear(); }

    // The store of that code, or null.
    vex::mkst::istock_mgr* find(const char* code) const;
    // Adds `store` under `code`, taking over the caller's reference. A code already held keeps
    // its store, and the new one is released.
    void insert(const std::string& code, vex::mkst::istock_mgr* store);
    // The number of products held.
    int size() const;
    // Every store whose record is listed, by showorder ascending (equal keys in no order).
    std::vector<vex::mkst::istock_mgr*> listed_by_showorder() const;
    // Calls `visit` with each code and store in code order, under the map's lock: `visit`
    // must not take a store's lock nor call back into the map.
    void for_each(
        const std::function<void(const std::string&, vex::mkst::istock_mgr*)>& visit) const;
    // Releases every store and empties the map.
    void clear();

private:
    mutable std::mutex mutex_;
    std::map<std::string, vex::mkst::istock_mgr*> stores_;
};
