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

#include "qrx_client/orders/order_frame.h"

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
    void set_quote(const std::string& code, const record& r) {
        record_prices held;
        held.priced = r.has_price;
        held.sell = r.sell;
        held.buy = r.buy;
        held.decimals = r.decimals;
        held.wrong_price_pushed = r.wrong_price_pushed;
        set_record(code, held);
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

// A product's record in each state the client may hold it without a price, with the message
// its quote check gives (`no_quote`, the dialog's own number for a missing quote): no quote yet
// (0s and 4 decimals, as a new record), a quote pushed at 0 (moved below and above it by the
// spread), and one whose ask alone was pushed at 0 (the spread lifts it above 0).
struct unpriced_case {
    const char* what;
    scripted_frame::record record;
    std::string message;
};
inline std::vector<unpriced_case> unpriced_cases(const std::string& code, const char* no_quote,
                                                 double spread, double sell) {
    const std::string wrong = "KPA.2501:" + code + "产品价格异常！";
    return {{"no quote yet",
             {false, 0, 0, 4},
             "KPA." + std::string(no_quote) + ":" + code + "产品目前没有报价，不能进行交易！"},
            {"pushed at 0", {true, spread, -spread, 2}, wrong},
            {"its ask alone pushed at 0", {true, spread, sell, 2, true}, wrong}};
}

}  // namespace orders_test
