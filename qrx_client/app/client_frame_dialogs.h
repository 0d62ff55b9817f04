#pragma once

// client_frame_dialogs: the program's dialogs behind the main frame's commands (the instant
// open, the pending open order, the combined order, the fund transfer, the account-flow query,
// the system parameters, the trade settings and the currency display). The program registers
// one for the frame's lifetime.

#include <memory>

#include "qrx_client/session/frame_dialogs.h"

class client_frame_dialogs final : public frame_dialogs {
public:
    std::unique_ptr<instant_open_dialog> make_instant_open(ui::CWnd* parent,
                                                           const order_presets& presets) override;
    void run_combo_order(const order_presets& presets) override;
    void run_open_order(const order_presets& presets) override;
    void run_account_query() override;
    void run_sys_cfg_query(ui::CWnd* parent) override;
    void run_currency_showing(ui::CWnd* parent) override;
    void run_trade_settings(ui::CWnd* parent) override;
    void run_transfer(ui::CWnd* parent) override;
};
