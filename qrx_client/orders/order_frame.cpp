/*
 * Answers the order dialogs' requests by reading the client's windows through their process-wide
 * pointers. Each call checks that the window exists and otherwise returns its "none" answer.
 * get_order_frame returns either the client's own frame or one installed through set_order_frame,
 * and quote_of_record turns a product record into the quote form the trade checks use.
 */
#include "qrx_client/orders/order_frame.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>

#include "platform/ui/core/messaging.h"
#include "qrx_client/frame/account_view.h"
#include "qrx_client/frame/bottom_view.h"
#include "qrx_client/frame/main_frame.h"
#include "qrx_client/frame/select_bottom_tab.h"
#include "qrx_client/net/txn/session_account_info.h"
#include "qrx_client/session/window_messages.h"

namespace {

// The client's windows, each reached through its process-wide pointer while it exists.
class client_order_frame final : public order_frame {
public:
    bool check_trade_ready(std::string& text) override {
        // The global pointer is read once, so the null check and the call that follows use the
        // same frame.
        const CMainFrame* frame = g_main_frame;
        return frame != nullptr && frame->check_trade_ready(text);
    }

    std::optional<product_quote> quote_of(const std::string& code) override {
        const CMainFrame* frame = g_main_frame;
        // A missing main frame and an unknown product code both end as no quote.
        vex::mkst::istock_mgr* store = frame != nullptr ? frame->find_stock(code.c_str()) : nullptr;
        if (store == nullptr) {
            return std::nullopt;
        }
        return quote_of_record(copy_prices(*store));
    }

    double available_funds(const std::string& account) override {
        CAccountView* view = g_account_view;
        if (view == nullptr) {
            return 0;
        }
        // The panel reads its "--" back as 0. The session's record tells when the panel cannot
        // tell: its account's figures, its positions or their prices are not known.
        const fund_book& funds = get_session_account_info().funds;
        const std::optional<account_fund_record> record = funds.find(account);
        // A panel showing "--" would read back as 0, which looks like a real balance of zero; NaN
        // tells callers the figure is not known, either because the session's fund book calls the
        // account unknown or because its record holds NaN.
        if (funds.is_unknown(account) || (record && std::isnan(record->available_funds))) {
            return std::numeric_limits<double>::quiet_NaN();
        }
        return view->get_available_funds(account);
    }

    void add_log(int kind, const std::string& text) override { log_operation(kind, text); }

    void select_tab(const std::string& caption) override {
        if (CBottomView* bottom = g_bottom_view) {
            post_select_bottom_tab(bottom->GetSafeHwnd(), caption);
        }
    }

    void end_session(const std::string& text) override {
        if (CMainFrame* frame = g_main_frame) {
            // The message owns the copy, delivered or not; the frame frees what it receives.
            auto owned = std::make_unique<std::string>(text);
            // After release() the unique pointer no longer frees the string; the deleter given to
            // PostMessage frees it if the post fails.
            ui::PostMessage(frame->GetSafeHwnd(), WM_SESSION_ERROR,
                            reinterpret_cast<ui::WPARAM>(owned.release()), 0,
                            &ui::delete_wparam<std::string>);
        }
    }
};

// The pointer is atomic, so a frame installed on one thread is seen whole by callers on any other
// thread.
std::atomic<order_frame*> replacement{nullptr};

}  // namespace

product_quote quote_of_record(const record_prices& record) {
    product_quote quote;
    // A record that has been priced but fails is_price gives wrong_price; a record never priced
    // leaves both prices and wrong_price empty, so arrived() is false. The decimals are copied in
    // every case.
    if (record.is_price()) {
        quote.prices = customer_prices{record.sell, record.buy};
    } else {
        quote.wrong_price = record.priced;
    }
    quote.decimals = record.decimals;
    return quote;
}

order_frame& get_order_frame() {
    // The client's own frame holds no state and is built on the first call; it is used whenever no
    // replacement is installed.
    static client_order_frame client;
    order_frame* given = replacement;
    return given != nullptr ? *given : client;
}

void set_order_frame(order_frame* frame) { replacement = frame; }
