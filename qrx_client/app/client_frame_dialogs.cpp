/*
 * Implements the frame_dialogs interface by forwarding each command to its dialog's own run or
 * make function, or by running the dialog modally on the stack and ignoring its result.
 */
#include "qrx_client/app/client_frame_dialogs.h"

#include "qrx_client/frame/main_frame_products.h"
#include "qrx_client/orders/combo_order_dlg.h"
#include "qrx_client/orders/instant_open_dlg.h"
#include "qrx_client/orders/open_order_dlg.h"
#include "qrx_client/queries/pages/account_query_dlg.h"
#include "qrx_client/settings/dlg_delegate_set.h"
#include "qrx_client/settings/dlg_set_currency_showing.h"
#include "qrx_client/settings/dlg_sys_cfg_query.h"
#include "qrx_client/settings/dlg_transfer.h"

std::unique_ptr<instant_open_dialog> client_frame_dialogs::make_instant_open(
    ui::CWnd* parent, const order_presets& presets) {
    return make_instant_open_dialog(parent, presets);
}

void client_frame_dialogs::run_combo_order(const order_presets& presets) {
    run_combo_order_dialog(presets);
}

void client_frame_dialogs::run_open_order(const order_presets& presets) {
    run_open_order_dialog(presets);
}

// The :: prefix calls the free function of the same name; without it, the member would call itself
// forever.
void client_frame_dialogs::run_account_query() { ::run_account_query(); }

void client_frame_dialogs::run_sys_cfg_query(ui::CWnd* parent) {
    dlg_sys_cfg_query dialog(parent);
    dialog.DoModal();
}

void client_frame_dialogs::run_currency_showing(ui::CWnd* parent) {
    // The currency display dialog is given what main_frame_products returns.
    dlg_set_currency_showing dialog(main_frame_products(), parent);
    dialog.DoModal();
}

void client_frame_dialogs::run_trade_settings(ui::CWnd* parent) {
    dlg_delegate_set dialog(parent);
    dialog.DoModal();
}

void client_frame_dialogs::run_transfer(ui::CWnd* parent) { run_transfer_dialog(parent); }
