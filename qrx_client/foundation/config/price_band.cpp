#include "qrx_client/foundation/config/price_band.h"

#include <cmath>
#include <string_view>

#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/texts/shared_constants.h"

namespace {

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

std::array<double, 4> price_band(const char* code, double price, int digits) {
    const band_distances band = distances_for(code);
    const price_units units(digits);
    const double p = units.round(price);
    return {units.price(p - band.outer), units.price(p - band.inner), units.price(p + band.inner),
            units.price(p + band.outer)};
}

std::array<double, 8> combo_price_band(const char* code, double price, double distance, int digits,
                                       const std::optional<live_prices>& live) {
    const band_distances band = distances_for(code);
    const price_units units(digits);
    if (live) {
        distance = units.price(
            2 * (units.round(live->buy) - units.round(live->sell) - units.round(distance)));
    }
    const double p = units.round(price);
    const double q = units.round(distance);
    const double hi = band.outer;
    const double lo = band.inner;
    return {units.price(p + lo),     units.price(p + hi),    units.price(p - hi - q),
            units.price(p - lo - q), units.price(p - hi),    units.price(p - lo),
            units.price(p + lo + q), units.price(p + hi + q)};
}
