#pragma once

// The floating profit or loss of an open position at the live prices, in the currency of its
// account: US dollars for every pair but the renminbi metals, which stay in yuan. The holdings
// page values each row with it at every refill and quote; the delivery application values the
// contracts it lists in the same way.
//
// Prices are taken as whole units of the fourth decimal: the integer nearest to the price
// times 10^8, less its last four digits, so a fifth decimal is dropped (1.00015 counts as
// 1.0001) while a price such as 1.0010 or 0.57 keeps its exact value, which truncating the
// double product itself would lose.
//
// Any thread.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "qrx_client/orders/order_frame.h"

// Where the valuation reads prices and contract sizes: the client's product records and
// settings, or a table of a test.
class pl_price_source {
public:
    // The product's quote; none when the client keeps no record of the product.
    virtual std::optional<product_quote> quote(const std::string& code) const = 0;
    // Units a lot of the product stands for; 1 when the server gave none.
    virtual int contract_size(const std::string& code) const = 0;

protected:
    ~pl_price_source() = default;
};

// Another source's prices and contract sizes, each read once and kept: a round that values
// many rows reads every product's record once and values all its rows at the same prices.
// One thread.
class pl_price_snapshot final : public pl_price_source {
public:
    explicit pl_price_snapshot(const pl_price_source& from) : m_from(from) {}
    std::optional<product_quote> quote(const std::string& code) const override;
    int contract_size(const std::string& code) const override;

private:
    const pl_price_source& m_from;
    mutable std::map<std::string, std::optional<product_quote>, std::less<>> m_quotes;
    mutable std::map<std::string, int, std::less<>> m_sizes;
};

// The client's own: the main frame's product records (each copied under its store's lock)
// and the contract sizes of the settings store.
const pl_price_source& live_price_source();

// `price` in whole units of its fourth decimal; none for a price that is not a number or
// whose units leave 64 bits.
std::optional<std::int64_t> price_units(double price);

// The products whose price converts a profit in `code`'s quote currency (its characters 3 to 5)
// to dollars, the first that has a record standing for the conversion: the currency to dollars
// ("JPYUSD"), else dollars to the currency ("USDJPY"). None for a pair quoted in dollars and for
// the renminbi metals, which are never converted.
struct conversion_products {
    std::string to_dollar;
    std::string from_dollar;
};
std::optional<conversion_products> conversion_products_of(const std::string& code);

// The floating profit or loss of `lots` lots of `code` opened at `open_rate` on `side` ("买"
// long, anything else short), valued at the prices of `prices`. A loss converts to dollars at
// the price of the conversion product that makes it larger, a gain at the one that makes it
// smaller; a quote currency without such a product stays unconverted. 0 when the conversion
// price is below a unit of the fourth decimal. Not a number when a price is not one or the
// figure leaves 64-bit integers on its way (a spoiled record: lots beyond reason at a large
// price).
//
// None while a price it needs is not known: without a record of `code`, or while the product's
// own quote or that of the conversion product, whose record stands for the conversion, has not
// arrived or is not above 0 (product_quote). A record's 0 would make a profit as if bought back
// at nothing.
std::optional<double> floating_pl(const pl_price_source& prices, const std::string& code,
                                  double open_rate, int lots, const std::string& side);

// floating_pl, with not a number also for a figure that is not known yet: what a cell shows
// as "--" either way.
double calc_floating_pl(const pl_price_source& prices, const std::string& code, double open_rate,
                        int lots, const std::string& side);
