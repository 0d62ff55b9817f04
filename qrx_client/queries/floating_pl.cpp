/*
 * Computes a position's floating profit or loss in integer units of 10^-4 of a price, so rounding
 * is exact. The price movement against the open rate is multiplied by contract size and lots. For
 * products not quoted against the dollar, the result is then converted through a cross rate.
 * Quotes and contract sizes come through pl_price_source: live_price_source reads the order frame
 * and the configuration. pl_price_snapshot caches each code's answer from another source, so one
 * pass sees one price per code.
 */
#include "qrx_client/queries/floating_pl.h"

#include <cmath>

#include "platform/ui/ui_thread.h"
#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/orders/order_frame.h"

namespace {

// Scale of a price unit; for example, 1.2345 becomes 12345.
constexpr std::int64_t units_per_price = 10000;

class client_price_source final : public pl_price_source {
public:
    std::optional<pl_quote> quote(const std::string& code) const override {
        const std::optional<product_quote> q = get_order_frame().quote_of(code, !ui::is_ui_thread());
        if (!q) {
            return std::nullopt;
        }
        return pl_quote{q->sell, q->buy};
    }

    int contract_size(const std::string& code) const override {
        return get_cfg_mgr().get_contract_size(code.c_str());
    }
};

}  // namespace

const pl_price_source& live_price_source() {
    static const client_price_source source;
    return source;
}

std::optional<pl_quote> pl_price_snapshot::quote(const std::string& code) const {
    const auto found = m_quotes.find(code);
    if (found != m_quotes.end()) {
        return found->second;
    }
    // An absent quote is cached too, so a missing code is asked only once.
    return m_quotes.emplace(code, m_from.quote(code)).first->second;
}

int pl_price_snapshot::contract_size(const std::string& code) const {
    const auto found = m_sizes.find(code);
    if (found != m_sizes.end()) {
        return found->second;
    }
    return m_sizes.emplace(code, m_from.contract_size(code)).first->second;
}

std::int64_t price_units(double price) {
    // The nearest integer to price x 10^8 is exact for any price a product quotes; dropping
    // its last four digits then drops only what lies beyond the fourth decimal.
    return std::llround(price * 1e8) / units_per_price;
}

// For example, on the buy side with open 1.2000, a sell quote of 1.2050, a size of 100000 and 2
// lots: (12050 - 12000) × 100000 × 2 = 10000000, divided by 10^4 gives 1000. The sell side uses
// the buy quote, negated. Without a quote, the result is 0.
double calc_floating_pl(const pl_price_source& prices, const std::string& code, double open_rate,
                        int lots, const std::string& side) {
    std::int64_t value = 0;
    int scale_steps = 0;  // factors of 10^4 that `value` carries
    if (const std::optional<pl_quote> own = prices.quote(code)) {
        const std::int64_t size = prices.contract_size(code);
        const std::int64_t open = price_units(open_rate);
        if (side == LABEL_BUY) {
            value = (price_units(own->sell) - open) * size * lots;
        } else {
            value = -((price_units(own->buy) - open) * size * lots);
        }
        scale_steps = 1;
    }
    // Characters 3 to 5 of the code name the quote currency.
    const std::string currency = code.size() > 3 ? code.substr(3, 3) : std::string();
    if (code != PRODUCT_GOLD_CNY && code != PRODUCT_SILVER_CNY && currency != CURRENCY_USD) {
        if (const std::optional<pl_quote> to_dollar = prices.quote(currency + CURRENCY_USD)) {
            // Multiplying by a rate in units adds one more factor of 10^4, so scale_steps counts
            // it.
            value *= price_units(value < 0 ? to_dollar->buy : to_dollar->sell);
            ++scale_steps;
        } else if (const std::optional<pl_quote> from_dollar =
                       prices.quote(CURRENCY_USD + currency)) {
            // Scaling up by 10^4 before dividing by a rate in units keeps the scale unchanged. A
            // zero rate gives 0.
            value *= units_per_price;
            const std::int64_t divisor =
                price_units(value < 0 ? from_dollar->sell : from_dollar->buy);
            value = divisor != 0 ? value / divisor : 0;
        }
    }
    double result = static_cast<double>(value);
    for (int i = 0; i < scale_steps; ++i) {
        result /= static_cast<double>(units_per_price);
    }
    return result;
}
