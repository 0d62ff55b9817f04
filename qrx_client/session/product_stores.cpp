/*
 * Wraps the market-data stores. The factory asks the plug-in host object to create an object by
 * type id. copy_prices and code_of read from one store. product_stores keeps a map from code to
 * store under its own mutex. insert takes over the caller's reference, and clear gives back every
 * reference the map holds.
 */
#include "qrx_client/session/product_stores.h"

#include <algorithm>

#include "qrx_client/foundation/component/main_object.h"
#include "qrx_client/foundation/loader/dll_manager.h"

using vex::mkst::istock_mgr;

market_data_factory host_market_data_factory() {
    return [](unsigned type_id) -> vex::mkst::interface_base* {
        vex::tt::dll_manager* manager = vex::tt::get_dll_manager();
        // Without a dll manager or a host object, the factory returns null instead of failing.
        vex::tt::main_object* host = manager != nullptr ? manager->get_main_object() : nullptr;
        void* created = nullptr;
        if (host == nullptr || !host->create_by_id(&created, "idll.mktstore.dll", type_id)) {
            return nullptr;
        }
        // create_by_id fills an untyped pointer, which is cast here to the common interface base.
        return static_cast<vex::mkst::interface_base*>(created);
    };
}

// Example: sell 7.1 with buy 0 gives false, and so does a negative value on either side.
bool quote_is_price(double sell, double buy) { return sell > 0 && buy > 0; }

bool record_prices::is_price() const {
    // All three must hold: priced says the first quote came, wrong_price_pushed rejects the bank's
    // last push, and both customer prices must be above 0.
    return priced && !wrong_price_pushed && quote_is_price(sell, buy);
}

record_prices copy_prices(istock_mgr& store) {
    // The lock covers the whole read, so all eight fields come from one update; the braced list
    // fills record_prices in the order of its fields.
    const store_lock locked(&store);
    const vex::mkst::istock_t* record = store.get_stock();
    return {record->hasprice != 0, record->sell_price[0],
            record->buy_price[0],  record->high,
            record->low,           record->trend,
            record->priceDecimal,  record->wrong_price_pushed};
}

std::string code_of(istock_mgr& store) {
    vex::tt::istr* text = nullptr;
    // A failed call or a null text gives the empty code; once copied, the text's reference is
    // released.
    if (!store.get_code(&text) || text == nullptr) {
        return {};
    }
    std::string code = text->c_str();
    text->release();
    return code;
}

istock_mgr* product_stores::find(const char* code) const {
    if (code == nullptr)
        return nullptr;
    std::lock_guard lock(mutex_);
    const auto found = stores_.find(code);
    // The store comes back without a new reference being taken; the map keeps its own.
    return found == stores_.end() ? nullptr : found->second;
}

void product_stores::insert(const std::string& code, istock_mgr* store) {
    {
        std::lock_guard lock(mutex_);
        // For a duplicate code, emplace keeps the store already held; the new store is then
        // released after the lock is dropped.
        if (stores_.emplace(code, store).second)
            return;
    }
    store->release();
}

int product_stores::size() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(stores_.size());
}

std::vector<istock_mgr*> product_stores::listed_by_showorder() const {
    std::vector<istock_mgr*> listed;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [code, store] : stores_) {
            if (store->get_stock()->listed)
                listed.push_back(store);
        }
    }
    // Sorting runs on the collected pointers after the map's lock is dropped.
    std::sort(listed.begin(), listed.end(), [](istock_mgr* a, istock_mgr* b) {
        return a->get_stock()->showorder < b->get_stock()->showorder;
    });
    return listed;
}

void product_stores::for_each(
    const std::function<void(const std::string&, istock_mgr*)>& visit) const {
    std::lock_guard lock(mutex_);
    for (const auto& [code, store] : stores_)
        visit(code, store);
}

void product_stores::clear() {
    std::map<std::string, istock_mgr*> released;
    {
        std::lock_guard lock(mutex_);
        // Swapping the map out under the lock empties it at once for other threads, and the
        // releases then run without the lock.
        released.swap(stores_);
    }
    for (const auto& [code, store] : released)
        store->release();
}
