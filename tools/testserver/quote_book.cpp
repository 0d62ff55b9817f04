/*
 * Simulates prices for a fixed table of products. A quote_book holds one quote per product under a
 * mutex. Each step() moves every quote, either to a pinned bid and ask or by a seeded random walk,
 * and then runs the optional callback. set_feed changes how a product appears in frame() only:
 * left out, zeroed, negated or crossed. It leaves the stored quotes and the customer prices as
 * they are.
 */
#include "tools/testserver/quote_book.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace qrx::testserver {

const std::vector<product>& product_table() {
    static const std::vector<product> table{
        {"XAUCNY", "XAU", "CNY", 2, "0.50", 1000, 452.00, 0.30, 0.05},
        {"XAGCNY", "XAG", "CNY", 4, "0.0100", 1000, 5.8200, 0.0100, 0.0010},
        {"EURUSD", "EUR", "USD", 4, "0.0003", 100000, 1.0920, 0.0001, 0.0002},
        {"GBPUSD", "GBP", "USD", 4, "0.0003", 100000, 1.2650, 0.0001, 0.0002},
        {"AUDUSD", "AUD", "USD", 4, "0.0003", 100000, 0.6600, 0.0001, 0.0002},
        {"USDJPY", "USD", "JPY", 2, "0.03", 100000, 148.50, 0.01, 0.02},
    };
    return table;
}

const product* find_product(const std::string& code) {
    for (const auto& p : product_table())
        if (p.code == code)
            return &p;
    return nullptr;
}

// Products quoted in CNY settle in CNY; all others settle in USD.
std::string account_currency(const product& p) { return p.second == "CNY" ? "CNY" : "USD"; }

std::string format_fixed(double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

// The same seed gives the same walk, provided the same pins are in effect, because pinned products
// draw no random number.
quote_book::quote_book(unsigned seed) : rng_(seed) {
    for (const auto& p : product_table()) {
        quote q;
        q.bid = p.start_mid - p.half_width;
        q.ask = p.start_mid + p.half_width;
        q.high = q.ask;
        q.low = q.bid;
        quotes_[p.code] = q;
    }
}

void quote_book::step() {
    move();
    // Runs after move() has released the mutex, so the callback can call current() or frame(),
    // which lock it again.
    if (on_step_)
        on_step_();
}

void quote_book::move() {
    std::lock_guard lock(mutex_);
    for (const auto& p : product_table()) {
        quote& q = quotes_[p.code];
        std::uniform_int_distribution<int> move(-2, 2);
        if (const auto held = pinned_.find(p.code); held != pinned_.end()) {
            // The trend code is 2 for a rise, 0 for a fall and 1 for no change, measured on the
            // bid.
            q.trend = held->second.first > q.bid ? 2 : (held->second.first < q.bid ? 0 : 1);
            q.bid = held->second.first;
            q.ask = held->second.second;
            q.high = std::max(q.high, q.ask);
            q.low = std::min(q.low, q.bid);
            continue;
        }
        const double unit = std::pow(10.0, -p.decimals);
        // Each step moves the mid by -2 to +2 half-steps, rounded to the product's last decimal.
        // With step 0.05 and 2 decimals, a draw of 1 gives round(2.5) = 3 units, so 0.03.
        const double delta = std::round(move(rng_) * p.step / 2 / unit) * unit;
        double mid = (q.bid + q.ask) / 2 + delta;
        // Keep the walk within a tenth of where it started.
        mid = std::clamp(mid, p.start_mid * 0.9, p.start_mid * 1.1);
        const double old_bid = q.bid;
        q.bid = mid - p.half_width;
        q.ask = mid + p.half_width;
        q.high = std::max(q.high, q.ask);
        q.low = std::min(q.low, q.bid);
        q.trend = q.bid > old_bid ? 2 : (q.bid < old_bid ? 0 : 1);
    }
}

bool quote_book::pin(const std::string& code, double bid, double ask) {
    // Written as !(bid > 0) so that a NaN bid is rejected as well. Equal or crossed prices are
    // refused.
    if (find_product(code) == nullptr || !(bid > 0) || !(bid < ask))
        return false;
    std::lock_guard lock(mutex_);
    pinned_[code] = {bid, ask};
    return true;
}

// Returns true even when the code was not pinned. The walk then continues from the pinned prices,
// which move() left in the quote.
bool quote_book::unpin(const std::string& code) {
    if (find_product(code) == nullptr)
        return false;
    std::lock_guard lock(mutex_);
    pinned_.erase(code);
    return true;
}

void quote_book::set_feed(const std::string& code, feed how) {
    std::lock_guard lock(mutex_);
    // Codes are not checked here, so a mode set for an unknown code has no effect on frame().
    if (how == feed::priced)
        unpriced_.erase(code);
    else
        unpriced_[code] = how;
}

quote quote_book::current(const std::string& code) const {
    std::lock_guard lock(mutex_);
    const auto it = quotes_.find(code);
    // An unknown code yields a default-constructed quote.
    return it == quotes_.end() ? quote{} : it->second;
}

double quote_book::customer_buy(const std::string& code) const {
    const product* p = find_product(code);
    // The spread is parsed from its text form and added to the ask. An unknown code gives 0.
    return p ? current(code).ask + std::atof(p->spread.c_str()) : 0;
}

double quote_book::customer_sell(const std::string& code) const {
    const product* p = find_product(code);
    return p ? current(code).bid - std::atof(p->spread.c_str()) : 0;
}

std::string quote_book::frame(const std::string& date) const {
    std::lock_guard lock(mutex_);
    // Used for feed::zeroed so that high, low and trend are reset along with bid and ask.
    static const quote zero;  // every price 0, flat
    std::string out = date;
    for (const auto& p : product_table()) {
        const auto unpriced = unpriced_.find(p.code);
        const feed how = unpriced == unpriced_.end() ? feed::priced : unpriced->second;
        if (how == feed::left_out)
            continue;
        quote q = how == feed::zeroed ? zero : quotes_.at(p.code);
        if (how == feed::bid_zeroed)
            q.bid = 0;
        if (how == feed::ask_zeroed)
            q.ask = 0;
        if (how == feed::bid_negative)
            q.bid = -q.bid;
        if (how == feed::ask_negative)
            q.ask = -q.ask;
        if (how == feed::crossed)
            std::swap(q.bid, q.ask);
        // Each record is code|bid|ask|high|low|trend followed by '^', in table order, appended
        // directly after the date. Values are printed with the product's decimals.
        out += p.code + "|" + format_fixed(q.bid, p.decimals) + "|" +
               format_fixed(q.ask, p.decimals) + "|" + format_fixed(q.high, p.decimals) + "|" +
               format_fixed(q.low, p.decimals) + "|" + std::to_string(q.trend) + "^";
    }
    return out;
}

}  // namespace qrx::testserver
