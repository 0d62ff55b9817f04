/*
 * Computes the rate ranges that the pending-order checks use and the texts that show them.
 * open_band_side picks one half of the four-value pending band around a live price.
 * combo_condition_ranges calls combo_ranges_at only when that half holds the open rate, and
 * combo_ranges_at takes the buy or sell pair of the eight-value combined band. range_text and
 * range_message print the limits with fixed_point_text.
 */
#include "qrx_client/orders/order_ranges.h"

#include <array>

#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/config/price_band.h"
#include "qrx_client/foundation/config/price_text.h"
#include "qrx_client/foundation/texts/error_message.h"

rate_range open_band_side(const std::string& code, double reference, double rate, int decimals) {
    // price_band's four values are read as two ranges: [0] and [1] when the reference is above the
    // rate, [2] and [3] otherwise.
    const std::array<double, 4> band = price_band(code.c_str(), reference, decimals);
    return reference > rate ? rate_range{band[0], band[1]} : rate_range{band[2], band[3]};
}

condition_ranges combo_ranges_at(const std::string& code, double rate, const customer_prices& quote,
                                 bool buy, int decimals) {
    const double spread = get_cfg_mgr().get_product_spread(code.c_str());
    // The eight values hold a take-profit pair and then a stop-loss pair for each side: a buy
    // reads [0] to [3], a sell [4] to [7].
    const std::array<double, 8> c =
        combo_price_band(code.c_str(), rate, spread, decimals, live_prices{quote.buy, quote.sell});
    if (buy) {
        return condition_ranges{{c[0], c[1]}, {c[2], c[3]}};
    }
    return condition_ranges{{c[4], c[5]}, {c[6], c[7]}};
}

std::optional<condition_ranges> combo_condition_ranges(const std::string& code, double rate,
                                                       const customer_prices& quote, bool buy,
                                                       int decimals) {
    const double reference = buy ? quote.buy : quote.sell;
    // The reference is the quote of the order's own side. For example, a buy at rate 7.05 with
    // quote.buy 7.10 is checked against band[0] to band[1], because the reference is above the
    // rate.
    if (!open_band_side(code, reference, rate, decimals).holds(rate)) {
        return std::nullopt;
    }
    return combo_ranges_at(code, rate, quote, buy, decimals);
}

std::string range_text(double low, double high, int decimals) {
    return "[ " + fixed_point_text(low, decimals) + " , " + fixed_point_text(high, decimals) + " ]";
}

std::string range_message(const char* code, double low, double high, int decimals) {
    std::string text = get_error_message().GetText(code, true);
    // Only the first two "%s" are filled, low then high. A text with fewer stops early, and a
    // third "%s" stays as written. Each search starts from the beginning, which is enough because
    // an inserted limit never holds "%s".
    for (const double limit : {low, high}) {
        const auto at = text.find("%s");
        if (at == std::string::npos) {
            break;
        }
        text.replace(at, 2, fixed_point_text(limit, decimals));
    }
    return text;
}
