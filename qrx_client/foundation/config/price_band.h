#pragma once

// The price bands that limit pending-order prices, in whole units of the product's last price
// decimal, with the distances the server sets in the settings store (cfg_mgr): the ordinary
// pending distances, ten times them for "XAUUSD", and the gold and silver distances for
// "XAUCNY" and "XAGCNY".
//
// Any thread may call them.

#include <array>
#include <functional>

#include "include/interface/istock_mgr.h"

// The market-data store of a product by code, or null when the client keeps none. The main
// frame installs its product look-up here once the product table stands, and removes it
// (an empty function) before the stores go: set_find_stock_hook waits for a band computation
// that is using the look-up it replaces, so none reads a store after it returns. The look-up
// runs under the hook's lock: it must not compute a band, nor wait for a lock that the caller
// of set_find_stock_hook holds.
using find_stock_hook = std::function<vex::mkst::istock_mgr*(const char* code)>;
void set_find_stock_hook(find_stock_hook hook);

// The pending-order bands around `price` with `digits` decimals: the band below it, then the
// band above it, as [outer low, inner low, inner high, outer high]. A price between the two
// inner values (the reference included) lies in neither.
std::array<double, 4> price_band(const char* code, double price, int digits);

// The take-profit and stop-loss bands of a combined order opened at `price`. `distance` is
// the product's spread (cfg_mgr::get_product_spread); while the product has a store, twice
// the distance between its customer buy and sell prices less that spread replaces it.
// Elements 0 to 3 are the take-profit and stop-loss bands of a buy, 4 to 7 those of a sell.
// Reads both prices of the product at once, under its store's lock.
std::array<double, 8> combo_price_band(const char* code, double price, double distance, int digits);
