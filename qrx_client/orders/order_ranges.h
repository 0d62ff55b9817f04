#pragma once

// The rate ranges of pending orders: the side of the pending band where an open rate must lie,
// and the take-profit and stop-loss rates a combined order opened at a rate allows, as the
// dialogs that place and modify such orders show them beside their fields and check them
// before sending; with the texts that name them.
//
// Any thread (the dialogs compute them on the user-interface thread as a rate is typed and
// again on their workers).

#include <optional>
#include <string>

#include "qrx_client/orders/order_frame.h"

// A rate range; both ends belong to it.
struct rate_range {
    double low = 0;
    double high = 0;
    bool holds(double rate) const { return rate >= low && rate <= high; }
};

struct condition_ranges {
    rate_range take_profit;
    rate_range stop_loss;
};

// The side of the pending band around the live price `reference` where an open rate must lie:
// the band below it when the reference is above the rate, else the band above it.
rate_range open_band_side(const std::string& code, double reference, double rate, int decimals);

// The take-profit and stop-loss ranges of a combined order of `code` opened at `rate`, a buy
// when `buy`, at the product's live prices `quote` (the reading its quote check passed): a
// take-profit lies beyond the open rate in the position's favour at the pending band's
// distances, a stop-loss on the other side, moved further by the quote's spread.
condition_ranges combo_ranges_at(const std::string& code, double rate, const customer_prices& quote,
                                 bool buy, int decimals);

// combo_ranges_at, or none while the open rate lies outside its side of the band around the
// quote's price of that side.
std::optional<condition_ranges> combo_condition_ranges(const std::string& code, double rate,
                                                       const customer_prices& quote, bool buy,
                                                       int decimals);

// "[ low , high ]" with `decimals` decimals, as the range statics show a range.
std::string range_text(double low, double high, int decimals);

// The prefixed catalogue text of a range check ("...[%s,%s]..."), its two "%s" replaced by the
// limits with `decimals` decimals.
std::string range_message(const char* code, double low, double high, int decimals);
