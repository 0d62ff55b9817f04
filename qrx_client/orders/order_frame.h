#pragma once

// What the order dialogs ask of the main window: the trading gate, a product's quote, the
// account panels' available funds, the operation log, the bottom view's tabs and the session's
// end. The client's own frame answers while its windows exist (main frame, bottom view,
// account view); before and after, each call does nothing or gives its "none" answer. Tests
// put a frame of their own in its place.
//
// Any thread. Nothing here waits for the user-interface thread: log lines are written on the
// caller's thread and the rest is posted.

#include <optional>
#include <string>

#include "qrx_client/session/product_stores.h"

// A product's customer prices, from one quote.
struct customer_prices {
    double sell = 0;  // the customer sell price: a long position closes at it
    double buy = 0;   // the customer buy price: a short position closes at it
};

// A product's quote: one reading of its record.
struct product_quote {
    // None until the product's first quote has arrived, and for a quote whose prices are not
    // both above 0: no price, at which nothing is shown, valued or traded.
    std::optional<customer_prices> prices;
    int decimals = 4;  // of the product's price texts
    // A quote has arrived, but with a price not above 0: the trade checks call that a wrong
    // price rather than a missing one.
    bool wrong_price = false;

    // Whether a quote has arrived, whatever its prices.
    bool arrived() const { return prices.has_value() || wrong_price; }
};

// The quote a product's record gives, by the rule above.
product_quote quote_of_record(const record_prices& record);

// A quote that the trade checks have passed: it has arrived, and both prices are above 0.
struct priced_quote : customer_prices {
    int decimals = 4;
};

class order_frame {
public:
    // The gate: true when both connections are up; else false with the message of what is
    // down. False with `text` untouched while no main frame exists.
    virtual bool check_trade_ready(std::string& text) = 0;
    // The product's quote, copied under the store's lock so that its prices and decimals
    // belong to one quote; none when it has no store (or no main frame exists). Any thread:
    // the quote parser holds that lock only while it writes the record.
    virtual std::optional<product_quote> quote_of(const std::string& code) = 0;
    // The available funds on the account panel of "CNY" or "USD"; 0 without that panel, not a
    // number while the panel cannot tell them ("--").
    virtual double available_funds(const std::string& account) = 0;
    // A line of the operation log: kind 1 success, 0 failure. Dropped without a bottom view.
    virtual void add_log(int kind, const std::string& text) = 0;
    // Asks the bottom view for the tab with this caption (posted). Nothing without a view.
    virtual void select_tab(const std::string& caption) = 0;
    // Hands the server's session-ending text to the main frame (posted), which shows it once
    // and starts a new login. Nothing without a main frame.
    virtual void end_session(const std::string& text) = 0;

protected:
    ~order_frame() = default;
};

// The frame the order dialogs use: the one given to set_order_frame, else the client's own.
order_frame& get_order_frame();
// Puts `frame` in place of the client's own (null gives it back); it must outlive its use.
void set_order_frame(order_frame* frame);
