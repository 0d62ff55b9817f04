#pragma once

// The dialogs the main frame's commands open that other parts of the client build: the order
// dialogs (instant open, pending and combined orders), the account-flow query, the system
// parameters, the currency display, the trade settings and the fund transfer. The frame
// computes the gates and the presets; the part that builds a dialog implements its call here
// and the program registers the implementation once. Without one, the commands pass their
// gates and open nothing (logged).

#include <memory>
#include <string>
#include <vector>

namespace ui {
class CWnd;
}

// What the order dialogs start with. Rates are fixed-point texts with the product's decimals.
struct order_presets {
    std::vector<std::string> products;  // the first product with a store, then those after it
    std::string sell_rate;
    std::string buy_rate;
    std::string lots;
    std::string points;  // instant open only
    int direction = 1;   // 1 sell
    bool free_choice = true;
};

// The instant-open dialog while the frame shows it: the quote parser's rates for its product
// reach it through the frame, on the user-interface thread.
class instant_open_dialog {
public:
    virtual ~instant_open_dialog() = default;
    // The code of the product it shows (the first 6 characters of its product box).
    virtual std::string get_product() = 0;
    // The customer's sell and buy rates of that product.
    virtual void set_rates(const std::string& sell, const std::string& buy) = 0;
    // Shows it modally; the dialog's result.
    virtual int DoModal() = 0;
};

class frame_dialogs {
public:
    virtual ~frame_dialogs() = default;
    virtual std::unique_ptr<instant_open_dialog> make_instant_open(
        ui::CWnd* parent, const order_presets& presets) = 0;
    // Modal, without a parent.
    virtual void run_combo_order(const order_presets& presets) = 0;
    virtual void run_open_order(const order_presets& presets) = 0;
    virtual void run_account_query() = 0;
    // Modal over `parent`.
    virtual void run_sys_cfg_query(ui::CWnd* parent) = 0;
    virtual void run_currency_showing(ui::CWnd* parent) = 0;
    virtual void run_trade_settings(ui::CWnd* parent) = 0;
    // Called on the transfer's own worker thread.
    virtual void run_transfer(ui::CWnd* parent) = 0;
};

// Registers the implementation (null takes it away); it must outlive every frame.
void set_frame_dialogs(frame_dialogs* dialogs);
// Null until one is registered.
frame_dialogs* get_frame_dialogs();
// get_frame_dialogs for `command`; while none are registered, null with a log line naming the
// command.
frame_dialogs* frame_dialogs_for(const char* command);
