/*
 * Implements the checks the trade dialogs share before sending: trimming a field, filling a
 * catalogue text's "%d", the trading gate, the product's quote, the dealing rate, the lots and
 * points counts, and a pending open order's trigger. The lots and points checks both go through
 * check_count, which reads the digits as an unsigned number that stops at its largest value and
 * compares it with the session's maximum from the config manager. Each check returns true on a
 * pass; otherwise it returns false and leaves the text to show in `message`.
 */
#include "qrx_client/orders/trade_checks.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/config/price_band.h"
#include "qrx_client/foundation/config/price_text.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/orders/order_ranges.h"

namespace {


// A text of digits as an unsigned number; beyond the type's range it is held at the largest.
std::uint64_t digits_value(const std::string& digits) {
    // strtoull sets errno only when it fails, so it is cleared first; a stale ERANGE would
    // otherwise turn every value into the largest.
    errno = 0;
    const unsigned long long value = std::strtoull(digits.c_str(), nullptr, 10);
    return errno == ERANGE ? UINT64_MAX : value;
}

// The session's maximum as the unsigned comparison sees it: a negative one limits nothing.
std::uint64_t as_limit(int maximum) {
    // For example, -1 becomes UINT64_MAX, so every value passes, and 100 stays 100.
    return maximum < 0 ? UINT64_MAX : static_cast<std::uint64_t>(maximum);
}

}  // namespace

namespace {

// A count typed into a field: empty, not digits, 0 (unless `zero_code` is null), above the
// maximum, in this order.
bool check_count(const std::string& text, const char* empty_code, const char* digits_code,
                 const char* zero_code, const char* maximum_code, int maximum,
                 std::string& message) {
    if (text.empty()) {
        message = error_text(empty_code);
    } else if (!is_digits(text)) {
        message = error_text(digits_code);
    } else if (zero_code != nullptr && digits_value(text) == 0) {
        message = error_text(zero_code);
    } else if (digits_value(text) > as_limit(maximum)) {
        message = catalogue_with_number(maximum_code, maximum);
    } else {
        return true;
    }
    return false;
}

}  // namespace

std::string trimmed_field(const std::string& text) {
    const char* blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return {};
    }
    // For example, "  12 \n" gives first 2 and last 3, so the length is 2 and the result is "12".
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string catalogue_with_number(const char* code, long long number) {
    std::string text = error_text(code);
    // Only the first "%d" is filled in.
    const auto at = text.find("%d");
    if (at != std::string::npos) {
        text.replace(at, 2, std::to_string(number));
    }
    return text;
}

bool check_trade_gate(order_frame& frame, std::string& message) {
    // This preset stays as the message whenever check_trade_ready does not replace it.
    message = "系统异常";
    return frame.check_trade_ready(message);
}

bool check_quote(order_frame& frame, const std::string& code, const char* no_quote_code,
                 std::string& message, priced_quote& quote) {
    const std::optional<product_quote> found = frame.quote_of(code);
    // A wrong price is tested before a missing one, so a store that has both shows "2501".
    if (found && found->wrong_price) {
        message = prefixed_text_with("2501", code);
        return false;
    }
    if (!found || !found->prices) {
        message = prefixed_text_with(no_quote_code, code);
        return false;
    }
    quote = priced_quote{*found->prices, found->decimals};
    return true;
}

std::string dealing_rate(const std::string& shown, const priced_quote& quote, bool sells) {
    if (figure_value(shown) > 0) {
        return shown;
    }
    return fixed_point_text(sells ? quote.sell : quote.buy, rate_decimals(quote.decimals));
}

bool check_lots(const std::string& lots, const std::array<const char*, 4>& codes,
                std::string& message) {
    return check_count(lots, codes[0], codes[1], codes[2], codes[3],
                       get_cfg_mgr().values()->max_lots, message);
}

bool check_points(const std::string& points, const std::array<const char*, 3>& codes,
                  std::string& message) {
    return check_count(points, codes[0], codes[1], nullptr, codes[2],
                       get_cfg_mgr().values()->max_tolerance_points, message);
}

bool check_open_trigger(const std::string& code, double rate, double reference, int decimals,
                        const char* equal_code, const char* band_code, std::string& message) {
    // The exact price is tested before the band, so it gets its own message.
    if (rate == reference) {
        message = error_text(equal_code);
        return false;
    }
    const rate_range band = open_band_side(code, reference, rate, decimals);
    if (band.holds(rate)) {
        return true;
    }
    message = range_message(band_code, band.low, band.high, decimals);
    return false;
}

bool is_limit_trigger(double rate, double reference, bool buy) {
    // For example, with a reference of 1.20, a buy at 1.10 is a limit and a buy at 1.30 is a stop;
    // a rate equal to the reference is a stop for either side.
    return (rate < reference && buy) || (rate > reference && !buy);
}
