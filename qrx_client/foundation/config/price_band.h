#pragma once

// The price bands that limit pending-order prices, in whole units of the product's last price
// decimal, with the distances the server sets in the settings store (cfg_mgr): the ordinary
// pending distances, ten times them for "XAUUSD", and the gold and silver distances for
// "XAUCNY" and "XAGCNY".
//
// Any thread may call them.

#include <array>
#include <optional>

// The pending-order bands around `price` with `digits` decimals: the band below it, then the
// band above it, as [outer low, inner low, inner high, outer high]. A price between the two
// inner values (the reference included) lies in neither.
std::array<double, 4> price_band(const char* code, double price, int digits);

// A product's live customer prices, as one reading of its record gave them.
struct live_prices {
    double buy = 0;
    double sell = 0;
};

// The take-profit and stop-loss bands of a combined order opened at `price`. `distance` is
// the product's spread (cfg_mgr::get_product_spread); with the product's live prices (`live`,
// none for a product the client keeps no record of), twice the distance between them less
// that spread replaces it. The caller passes the prices its quote check passed: a band from a
// later reading could come from a quote the check never saw.
// Elements 0 to 3 are the take-profit and stop-loss bands of a buy, 4 to 7 those of a sell.
std::array<double, 8> combo_price_band(const char* code, double price, double distance, int digits,
                                       const std::optional<live_prices>& live);
