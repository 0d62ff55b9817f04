#include "qrx_client/foundation/config/price_band.h"

#include <cmath>
#include <mutex>
#include <string_view>
#include <utility>

#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/texts/shared_constants.h"

namespace {

// Held while a look-up runs and its store is read, so that once set_find_stock_hook returns no
// band computation still reads a store of the look-up it replaced.
std::mutex hook_mutex;
find_stock_hook installed_hook;

// Prices in whole units of the last decimal. Truncating in floating point gives the integers
// a 64-bit conversion gives wherever that one is defined (prices are far inside it), and sums
// of such integers stay exact.
struct price_units {
    explicit price_units(int digits) : factor(std::trunc(std::pow(10.0, digits))) {}

    double round(double value) const { return std::trunc(value * factor + 0.5); }
    double price(double units) const { return units / factor; }

    double factor;
};

// The outer and inner band distances of a product, in units.
struct band_distances {
    double outer;
    double inner;
};

band_distances distances_for(const char* code) {
    const auto values = get_cfg_mgr().values();
    const std::string_view product = code != nullptr ? code : "";
    if (product == PRODUCT_GOLD_CNY) {
        return {static_cast<double>(values->gold_pending_spread_max),
                static_cast<double>(values->gold_pending_spread_min)};
    }
    if (product == PRODUCT_SILVER_CNY) {
        return {static_cast<double>(values->silver_pending_spread_max),
                static_cast<double>(values->silver_pending_spread_min)};
    }
    const double scale = product == "XAUUSD" ? 10 : 1;
    return {values->pending_spread_max * scale, values->pending_spread_min * scale};
}

}  // namespace

void set_find_stock_hook(find_stock_hook hook) {
    const std::lock_guard lock(hook_mutex);
    installed_hook = std::move(hook);
}

std::array<double, 4> price_band(const char* code, double price, int digits) {
    const band_distances band = distances_for(code);
    const price_units units(digits);
    const double p = units.round(price);
    return {units.price(p - band.outer), units.price(p - band.inner), units.price(p + band.inner),
            units.price(p + band.outer)};
}

std::array<double, 8> combo_price_band(const char* code, double price, double distance,
                                       int digits) {
    const band_distances band = distances_for(code);
    const price_units units(digits);
    if (code != nullptr) {
        const std::lock_guard lock(hook_mutex);
        vex::mkst::istock_mgr* store = installed_hook ? installed_hook(code) : nullptr;
        if (store != nullptr) {
            // The parser writes both prices under the store's lock and calls nothing that
            // computes a band while it holds it: the look-up's lock comes first.
            store->lock();
            const vex::mkst::istock_t* stock = store->get_stock();
            const double buy = stock->buy_price[0];
            const double sell = stock->sell_price[0];
            store->unlock();
            distance =
                units.price(2 * (units.round(buy) - units.round(sell) - units.round(distance)));
        }
    }
    const double p = units.round(price);
    const double q = units.round(distance);
    const double hi = band.outer;
    const double lo = band.inner;
    return {units.price(p + lo),     units.price(p + hi),    units.price(p - hi - q),
            units.price(p - lo - q), units.price(p - hi),    units.price(p - lo),
            units.price(p + lo + q), units.price(p + hi + q)};
}
