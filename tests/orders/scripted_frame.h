#pragma once

// The main window as the order dialogs see it, scripted by a test: the gate's answer, the
// products' quotes, the account panels' funds, and what the dialogs hand over (log lines,
// tab requests, session ends), kept in order. Installed for its life.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qrx_client/foundation/config/price_text.h"
#include "qrx_client/orders/order_frame.h"
#include "tests/frame/frame_test_support.h"
#include "tests/prices/pushed_quotes.h"

namespace orders_test {

class scripted_frame final : public order_frame {
public:
    scripted_frame() { set_order_frame(this); }
    ~scripted_frame() { set_order_frame(nullptr); }
    scripted_frame(const scripted_frame&) = delete;
    scripted_frame& operator=(const scripted_frame&) = delete;

    // What the gate says: no frame (nullopt), ready (empty text) or the text of what is down.
    void set_gate(std::optional<std::string> text) {
        std::lock_guard hold(mutex_);
        gate_ = std::move(text);
    }
    // A product's record as the quote parser leaves it: its prices count only once a quote
    // has arrived.
    struct record {
        bool has_price = false;
        double buy = 0;
        double sell = 0;
        int decimals = 4;
        // The bank's last push had its bid or ask not above 0, whatever the spread made of it.
        bool wrong_price_pushed = false;
    };
    void set_quote(const std::string& code, const record& r) { set_record(code, held(r)); }
    // The record as the client keeps it.
    static record_prices held(const record& r) {
        record_prices kept;
        kept.priced = r.has_price;
        kept.sell = r.sell;
        kept.buy = r.buy;
        kept.decimals = r.decimals;
        kept.wrong_price_pushed = r.wrong_price_pushed;
        return kept;
    }
    // The record as the client's own quote parser left it.
    void set_record(const std::string& code, const record_prices& held) {
        const product_quote quote = quote_of_record(held);
        std::lock_guard hold(mutex_);
        quotes_[code] = quote;
    }
    void remove_quote(const std::string& code) {
        std::lock_guard hold(mutex_);
        quotes_.erase(code);
    }
    void set_funds(const std::string& account, double funds) {
        std::lock_guard hold(mutex_);
        funds_[account] = funds;
    }
    // Runs before every quote is read; a test may throw from it.
    void on_quote_read(std::function<void()> hook) {
        std::lock_guard hold(mutex_);
        quote_hook_ = std::move(hook);
    }

    std::vector<std::pair<int, std::string>> logs() {
        std::lock_guard hold(mutex_);
        return logs_;
    }
    std::vector<std::string> tabs() {
        std::lock_guard hold(mutex_);
        return tabs_;
    }
    std::vector<std::string> session_ends() {
        std::lock_guard hold(mutex_);
        return session_ends_;
    }

    bool check_trade_ready(std::string& text) override {
        std::lock_guard hold(mutex_);
        if (!gate_) {
            return false;
        }
        text = *gate_;
        return gate_->empty();
    }
    std::optional<product_quote> quote_of(const std::string& code) override {
        std::function<void()> hook;
        {
            std::lock_guard hold(mutex_);
            hook = quote_hook_;
        }
        if (hook) {
            hook();
        }
        std::lock_guard hold(mutex_);
        const auto it = quotes_.find(code);
        return it == quotes_.end() ? std::nullopt : std::optional<product_quote>(it->second);
    }
    double available_funds(const std::string& account) override {
        std::lock_guard hold(mutex_);
        const auto it = funds_.find(account);
        return it == funds_.end() ? 0 : it->second;
    }
    void add_log(int kind, const std::string& text) override {
        std::lock_guard hold(mutex_);
        logs_.emplace_back(kind, text);
    }
    void select_tab(const std::string& caption) override {
        std::lock_guard hold(mutex_);
        tabs_.push_back(caption);
    }
    void end_session(const std::string& text) override {
        std::lock_guard hold(mutex_);
        session_ends_.push_back(text);
    }

private:
    std::mutex mutex_;
    std::optional<std::string> gate_ = std::string();
    std::map<std::string, product_quote> quotes_;
    std::map<std::string, double> funds_;
    std::function<void()> quote_hook_;
    std::vector<std::pair<int, std::string>> logs_;
    std::vector<std::string> tabs_;
    std::vector<std::string> session_ends_;
};

// The record the client's own quote parser leaves of `code`, a product it knows with prices of
// 2 decimals and `spread`, after pushes of a bid and an ask each, written as the bank wrote them.
inline record_prices parsed_record(const std::string& code, double spread,
                                   const std::vector<std::pair<std::string, std::string>>& pushes) {
    frame_test::load_plugins_once();
    frame_test::pushed_quotes feed(
        std::map<std::string, std::string>{{code, fixed_point_text(spread, 2)}});
    feed.add_record(code);
    for (const auto& [bid, ask] : pushes) {
        feed.push(code, bid, ask);
    }
    return feed.record(code).value_or(record_prices{});
}

// A product's record in each state the client may hold it without a price, with the message
// its quote check gives (`no_quote`, the dialog's own number for a missing quote): no quote yet
// (0s and 4 decimals, as a new record), a quote pushed at 0 (moved below and above it by the
// spread), one whose ask alone was pushed at 0 (the spread lifts it above 0), and, through the
// client's parser after a price whose customer sell price was `sell`, a crossed push (its
// customer prices in order, the spread lifting the ask above the bid), and an ask pushed
// negative or empty (the record keeps the price before).
struct unpriced_case {
    const char* what;
    record_prices record;
    std::string message;
};
inline std::vector<unpriced_case> unpriced_cases(const std::string& code, const char* no_quote,
                                                 double spread, double sell) {
    const std::string wrong = "KPA.2501:" + code + "产品价格异常！";
    const std::string bid = fixed_point_text(sell + spread, 2);
    const std::pair<std::string, std::string> priced{bid,
                                                     fixed_point_text(sell + spread + 0.04, 2)};
    return {
        {"no quote yet", scripted_frame::held({false, 0, 0, 4}),
         "KPA." + std::string(no_quote) + ":" + code + "产品目前没有报价，不能进行交易！"},
        {"pushed at 0", scripted_frame::held({true, spread, -spread, 2}), wrong},
        {"its ask alone pushed at 0", scripted_frame::held({true, spread, sell, 2, true}), wrong},
        {"pushed crossed",
         parsed_record(code, spread, {priced, {bid, fixed_point_text(sell + spread - 0.01, 2)}}),
         wrong},
        {"its ask pushed negative",
         parsed_record(code, spread, {priced, {bid, "-" + priced.second}}), wrong},
        {"its ask pushed empty", parsed_record(code, spread, {priced, {bid, ""}}), wrong}};
}

}  // namespace orders_test
