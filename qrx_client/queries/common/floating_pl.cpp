/*
 * Values an open position in whole integer units of the fourth decimal. price_units turns each
 * price into an int64. times and minus carry "none" through any missing or overflowing step.
 * floating_pl converts the figure through one conversion product and then divides the scale back
 * out. pl_price_snapshot keeps each answer of the source it wraps, so a round that values many
 * rows asks live_price_source, which reads the order frame and the settings store, only once per
 * product.
 */
#include "qrx_client/queries/common/floating_pl.h"

#include <cmath>
#include <limits>

#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/orders/order_frame.h"

namespace {

// One unit is a ten-thousandth of a price: 1.2345 is 12345 units.
constexpr std::int64_t units_per_price = 10000;
// Below 2^63: the scaled price rounds to a 64-bit integer.
constexpr double largest_scaled_price = 9.2e18;

class client_price_source final : public pl_price_source {
public:
    std::optional<product_quote> quote(const std::string& code) const override {
        return get_order_frame().quote_of(code);
    }

    int contract_size(const std::string& code) const override {
        return get_cfg_mgr().get_contract_size(code.c_str());
    }
};

}  // namespace

const pl_price_source& live_price_source() {
    // A function-local static, built on the first call and kept for the rest of the program; every
    // caller gets the same object.
    static const client_price_source source;
    return source;
}

std::optional<product_quote> pl_price_snapshot::quote(const std::string& code) const {
    const auto found = m_quotes.find(code);
    if (found != m_quotes.end()) {
        return found->second;
    }
    // A miss asks the wrapped source and keeps its answer, a missing record included, so an
    // unknown product is also asked only once per snapshot.
    return m_quotes.emplace(code, m_from.quote(code)).first->second;
}

int pl_price_snapshot::contract_size(const std::string& code) const {
    const auto found = m_sizes.find(code);
    if (found != m_sizes.end()) {
        return found->second;
    }
    return m_sizes.emplace(code, m_from.contract_size(code)).first->second;
}

std::optional<std::int64_t> price_units(double price) {
    // The nearest integer to price x 10^8 is exact for any price a product quotes; dropping
    // its last four digits then drops only what lies beyond the fourth decimal.
    const double scaled = price * 1e8;
    // The negated test makes NaN, whose comparisons are all false, return none as well, just as
    // infinity and too large a price do.
    if (!(std::fabs(scaled) < largest_scaled_price)) {
        return std::nullopt;
    }
    // Example: 1.0015 x 10^8 rounds to 100150000, and the division gives 10015 units. Integer
    // division truncates toward zero, so for a negative price the fifth decimal is also dropped
    // toward zero.
    return std::llround(scaled) / units_per_price;
}

std::optional<conversion_products> conversion_products_of(const std::string& code) {
    // For "EURJPY" the quote currency is "JPY", so the conversion products are "JPYUSD" and
    // "USDJPY".
    const std::string currency = code.size() > 3 ? code.substr(3, 3) : std::string();
    if (code == PRODUCT_GOLD_CNY || code == PRODUCT_SILVER_CNY || currency == CURRENCY_USD) {
        return std::nullopt;
    }
    return conversion_products{currency + CURRENCY_USD, CURRENCY_USD + currency};
}

namespace {

// a x b, or none when it leaves 64 bits.
std::optional<std::int64_t> times(std::optional<std::int64_t> a, std::optional<std::int64_t> b) {
    std::int64_t product = 0;
    // The builtin reports whether the true product fits in int64; an absent operand passes none
    // on, so one bad price spoils the whole chain.
    if (!a || !b || __builtin_mul_overflow(*a, *b, &product)) {
        return std::nullopt;
    }
    return product;
}

std::optional<std::int64_t> minus(std::optional<std::int64_t> a, std::optional<std::int64_t> b) {
    std::int64_t difference = 0;
    if (!a || !b || __builtin_sub_overflow(*a, *b, &difference)) {
        return std::nullopt;
    }
    return difference;
}

}  // namespace

std::optional<double> floating_pl(const pl_price_source& prices, const std::string& code,
                                  double open_rate, int lots, const std::string& side) {
    // Without the own quote the answer is none, not NaN: the figure is not known yet, which is
    // different from an overflow.
    const std::optional<product_quote> own = prices.quote(code);
    if (!own || !own->prices) {
        return std::nullopt;
    }
    const std::int64_t size = prices.contract_size(code);
    const std::optional<std::int64_t> open = price_units(open_rate);
    std::optional<std::int64_t> value;
    if (side == LABEL_BUY) {
        // A long position gains what selling now brings over the open price. Example: open 1.1000
        // (11000 units), sell 1.1050 (11050 units), size 100000, 2 lots: 50 x 100000 x 2 =
        // 10000000 units, which is 1000.0 after one scale step.
        value = times(times(minus(price_units(own->prices->sell), open), size), lots);
    } else {
        // A short position is closed by buying back, so it uses the buy price, and the open price
        // comes first in the subtraction.
        value = times(times(minus(open, price_units(own->prices->buy)), size), lots);
    }
    // Every multiplication by a price in units adds one factor of 10^4; the loop at the end
    // divides once per factor.
    int scale_steps = 1;  // factors of 10^4 that `value` carries
    const std::optional<conversion_products> conversion = conversion_products_of(code);
    // A value already spoiled skips conversion and comes out as NaN below. A pair quoted in
    // dollars, or a renminbi metal, keeps one scale step.
    if (value && conversion) {
        // The to-dollar product is tried first. The from-dollar product is asked only when the
        // client keeps no record of the to-dollar product. Without either record the value stays
        // unconverted.
        if (const std::optional<product_quote> to_dollar = prices.quote(conversion->to_dollar)) {
            if (!to_dollar->prices) {
                return std::nullopt;
            }
            // A negative value uses the buy price and any other the sell price. Multiplying by the
            // price in units makes two scale steps.
            value = times(
                value, price_units(*value < 0 ? to_dollar->prices->buy : to_dollar->prices->sell));
            ++scale_steps;
        } else if (const std::optional<product_quote> from_dollar =
                       prices.quote(conversion->from_dollar)) {
            if (!from_dollar->prices) {
                return std::nullopt;
            }
            const bool loss = *value < 0;
            // The value is multiplied by 10^4 before it is divided by a price in units, so the
            // result keeps one scale step. Example: 1000000 units (100 yen) x 10000 / 1500000
            // (USDJPY at 150.0000) gives 6666, that is 0.6666 dollars, truncated toward zero.
            value = times(value, units_per_price);
            const std::optional<std::int64_t> divisor =
                price_units(loss ? from_dollar->prices->sell : from_dollar->prices->buy);
            if (value && divisor) {
                value = *divisor != 0 ? *value / *divisor : 0;
            } else {
                value = std::nullopt;
            }
        }
    }
    if (!value) {
        // NaN here marks an overflow or a price that is not a number, as opposed to the none
        // returned above for a price not yet known.
        return std::numeric_limits<double>::quiet_NaN();
    }
    double result = static_cast<double>(*value);
    for (int i = 0; i < scale_steps; ++i) {
        result /= static_cast<double>(units_per_price);
    }
    return result;
}

double calc_floating_pl(const pl_price_source& prices, const std::string& code, double open_rate,
                        int lots, const std::string& side) {
    // Folds "not known yet" into NaN as well, so a caller only needs one test.
    return floating_pl(prices, code, open_rate, lots, side)
        .value_or(std::numeric_limits<double>::quiet_NaN());
}
