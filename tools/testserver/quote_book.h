// The products the server trades and their prices: a random walk of the bid and ask that the
// push channel streams and the trade operations deal at.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace qrx::testserver {

struct product {
    std::string code;           // "XAUCNY"
    std::string first, second;  // the two halves, "XAU" and "CNY"
    int decimals;
    std::string spread;  // the customer spread as a price distance, as the session sends it
    int contract_size;   // multiplier of profit and loss (grams per lot for the metals)
    double start_mid;
    double half_width;  // half the pushed distance between bid and ask
    double step;        // largest move of the mid per tick
};

const std::vector<product>& product_table();
const product* find_product(const std::string& code);

// The account currency in which a product's margin and profit are kept.
std::string account_currency(const product& p);

struct quote {
    double bid = 0, ask = 0, high = 0, low = 0;
    int trend = 1;  // 2 rising, 0 falling, 1 flat
};

class quote_book {
public:
    explicit quote_book(unsigned seed);

    // Moves every product one step; a pinned product stays at its pinned prices. Then calls the
    // step listener, outside the book's lock.
    void step();
    // Called after every step (the pending orders' triggers); set before steps begin.
    void on_step(std::function<void()> listener) { on_step_ = std::move(listener); }
    // Holds the product's bid and ask at these prices, from the next step on, until unpinned.
    // False for an unknown product or a bid that is not below the ask.
    bool pin(const std::string& code, double bid, double ask);
    // Lets the product's prices move again from where they stand. False for an unknown one.
    bool unpin(const std::string& code);
    quote current(const std::string& code) const;
    // How the pushed frames carry a product: at its prices; left out, as a bank's feed leaves
    // out a product it does not quote; with every price written as 0, as a feed sends a
    // product whose price it has lost; with only its bid or only its ask written as 0, or as
    // its negative, the other prices as they stand, as a feed sends a product that lost one
    // side; or crossed, its bid and ask swapped so that the bid stands above the ask. Only the
    // frames change: the product's prices go on moving and the server deals at them, so a
    // product brought back comes in where the market stands.
    enum class feed {
        priced,
        left_out,
        zeroed,
        bid_zeroed,
        ask_zeroed,
        bid_negative,
        ask_negative,
        crossed
    };
    // From the next frame on.
    void set_feed(const std::string& code, feed how);

    // Prices the customer deals at: buys at the ask plus the spread, sells at the bid minus it.
    double customer_buy(const std::string& code) const;
    double customer_sell(const std::string& code) const;

    // One pushed frame: the date, then "CODE|sell|buy|high|low|trend^" for every product that
    // is not left out ("GBPUSD|0.0000|0.0000|0.0000|0.0000|1^" for a zeroed one,
    // "GBPUSD|1.2649|0.0000|1.2662|1.2631|2^" for one whose ask is zeroed,
    // "GBPUSD|1.2649|-1.2651|1.2662|1.2631|2^" for one whose ask is negative and
    // "GBPUSD|1.2651|1.2649|1.2662|1.2631|2^" for a crossed one).
    std::string frame(const std::string& date) const;

private:
    void move();

    mutable std::mutex mutex_;
    std::mt19937 rng_;
    std::map<std::string, quote> quotes_;
    std::map<std::string, std::pair<double, double>> pinned_;  // code -> bid, ask
    std::map<std::string, feed> unpriced_;  // the products not fed at their prices
    std::function<void()> on_step_;
};

std::string format_fixed(double value, int decimals);

}  // namespace qrx::testserver
