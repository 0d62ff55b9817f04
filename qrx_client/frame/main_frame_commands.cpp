// CMainFrame: the menu's and the toolbar's commands, their gates and the presets of the
// order dialogs.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/desktop/cursor.h"
#include "qrx_client/controls/dialogs/show_message.h"
#include "qrx_client/controls/dialogs/wait_indicator.h"
#include "qrx_client/foundation/component/log_handle.h"
#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/config/price_text.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/foundation/util/string_util.h"
#include "qrx_client/foundation/util/version_text.h"
#include "qrx_client/frame/bottom_view.h"
#include "qrx_client/frame/dlg_modify_pwd.h"
#include "qrx_client/frame/main_frame.h"
#include "qrx_client/frame/updater_handover.h"
#include "qrx_client/session/frame_trade_state.h"
#include "qrx_client/session/window_messages.h"

using namespace vex::tt;

// Order entry and close-all pass false, so they need check_trade_ready to succeed. The transfer,
// account query and password change pass true, so an online trade link is enough for them.
// check_trade_ready runs first every time. The box shows the text it filled, and it shows only
// when both tests fail.
bool CMainFrame::pass_gate(bool trade_online_suffices) {
    std::string text;
    if (check_trade_ready(text) || (trade_online_suffices && is_trade_online())) {
        return true;
    }
    show_message({this, text, ui::MB_ICONINFORMATION});
    return false;
}

// Returns false, and changes nothing in `presets`, when no configured code has a record in the
// frame. In that case it shows the catalogue text of `none_code`. The rates, lots and points come
// from the first configured code that has a record.
bool CMainFrame::make_order_presets(order_presets& presets, const char* none_code) {
    std::vector<std::string> codes;
    get_cfg_mgr().get_product_codes(codes);
    const auto first = std::find_if(codes.begin(), codes.end(), [this](const std::string& code) {
        return find_stock(code.c_str()) != nullptr;
    });
    if (first == codes.end()) {
        show_message({this, error_text(none_code), ui::MB_ICONINFORMATION});
        return false;
    }
    // A record without a price (its first quote has not arrived, or is not above 0) holds no
    // rate to show: the dialog shows none until one arrives, and refuses to trade without it.
    const record_prices prices = copy_prices(*find_stock(first->c_str()));
    const int decimals = rate_decimals(prices.decimals);
    presets.sell_rate = prices.is_price() ? fixed_point_text(prices.sell, decimals) : "";
    presets.buy_rate = prices.is_price() ? fixed_point_text(prices.buy, decimals) : "";
    presets.products.clear();
    // Codes before `first` have no record by construction, so copying from `first` gives every
    // code that has a record, in configuration order, with the first one leading. The list is
    // cleared first so that presets reused across calls do not pile up.
    std::copy_if(first, codes.end(), std::back_inserter(presets.products),
                 [this](const std::string& code) { return find_stock(code.c_str()) != nullptr; });
    const auto settings = get_cfg_mgr().values();
    // Only the first product picks the lot and point presets: the two named codes each have their
    // own pair of settings, and every other code shares the general pair.
    if (*first == "XAGCNY") {
        presets.lots = settings->xag_amout;
        presets.points = settings->xag_point;
    } else if (*first == "XAUCNY") {
        presets.lots = settings->xau_amout;
        presets.points = settings->xau_point;
    } else {
        presets.lots = settings->amout;
        presets.points = settings->point;
    }
    // The direction and free product choice are fixed defaults for every order dialog; the callers
    // only clear fields.
    presets.direction = 1;
    presets.free_choice = true;
    return true;
}

// ---- order entry ----

void CMainFrame::OnInstantOpen() {
    order_presets presets;
    // The gate runs before the presets, so the none-product message appears only to a user who may
    // trade.
    if (!pass_gate(false) || !make_order_presets(presets, "0601")) {
        return;
    }
    frame_dialogs* dialogs = frame_dialogs_for("instant open");
    if (dialogs == nullptr) {
        return;
    }
    const std::unique_ptr<instant_open_dialog> dlg = dialogs->make_instant_open(this, presets);
    if (dlg == nullptr) {
        return;
    }
    // The two members point at the dialog only while DoModal runs. They are reset after it returns
    // and before the unique_ptr frees the dialog, so they never hold a freed pointer.
    open_instant_dlg_ = dlg.get();
    instant_dlg_shown_ = true;
    dlg->DoModal();
    instant_dlg_shown_ = false;
    open_instant_dlg_ = nullptr;
}

void CMainFrame::OnComboOrder() {
    order_presets presets;
    if (!pass_gate(false) || !make_order_presets(presets, "0801")) {
        return;
    }
    // This dialog gets the same presets as a pending order, minus the buy rate and the points.
    presets.buy_rate.clear();
    presets.points.clear();
    if (frame_dialogs* dialogs = frame_dialogs_for("combined order")) {
        dialogs->run_combo_order(presets);
    }
}

void CMainFrame::OnOpenOrder() {
    order_presets presets;
    if (!pass_gate(false) || !make_order_presets(presets, "0801")) {
        return;
    }
    presets.points.clear();
    if (frame_dialogs* dialogs = frame_dialogs_for("pending order")) {
        dialogs->run_open_order(presets);
    }
}

void CMainFrame::close_all_usd() { close_all(true); }

void CMainFrame::close_all_rmb() { close_all(false); }

void CMainFrame::close_all(bool usd) {
    // The wait cursor lives for the whole call and goes back to normal on any return.
    ui::CWaitCursor hourglass;
    // Once the session's end has arrived, or while a close is asked, nothing is asked that
    // could not be sent.
    if (!road_may_send("全部平仓") || !pass_gate(false)) {
        return;
    }
    CBottomView* bottom = g_bottom_view;
    // A missing bottom view counts as having no positions, so the no-position text for the chosen
    // currency is shown.
    if (bottom == nullptr ||
        (usd ? bottom->count_usd_positions() : bottom->count_rmb_positions()) <= 0) {
        show_message({this, error_text(usd ? "1403" : "1406"), ui::MB_ICONINFORMATION});
        return;
    }
    // Two confirmations are asked in turn. The gate is checked again after each OK, since the
    // session can change while a box is up. Cancel or a failed gate stops the close.
    for (const char* question : {usd ? "1401" : "1404", usd ? "1402" : "1405"}) {
        if (show_message({this, error_text(question), ui::MB_OKCANCEL | ui::MB_ICONQUESTION}) !=
                ui::IDOK ||
            !pass_gate(false)) {
            return;
        }
    }
    // Restore shows the wait cursor again after the message boxes.
    hourglass.Restore();
    // The global is read again instead of reusing `bottom`, because the boxes ran in between.
    if (CBottomView* still = g_bottom_view) {
        usd ? still->close_all_usd() : still->close_all_rmb();
    }
}

// ---- the menu ----

void CMainFrame::OnTransfer() {
    // The work runs on the transfer worker, tied to the frame's workers, and takes the looser
    // gate.
    transfer_worker_.start([this, tie = workers()] {
        const ui::bound_worker bound(tie);
        if (!pass_gate(true)) {
            return;
        }
        {
            // The funds are refreshed inside the wait bracket, which ends before the transfer
            // dialog opens, so the dialog starts from current funds.
            wait_bracket waiting(this);
            refresh_account_funds();
        }
        if (frame_dialogs* dialogs = frame_dialogs_for("fund transfer")) {
            dialogs->run_transfer(this);
        }
    });
}

void CMainFrame::OnAccountQuery() {
    if (!pass_gate(true)) {
        return;
    }
    if (frame_dialogs* dialogs = frame_dialogs_for("account query")) {
        dialogs->run_account_query();
    }
}

// System parameters take no gate and open even with no trade link.
void CMainFrame::OnSysCfgQuery() {
    if (frame_dialogs* dialogs = frame_dialogs_for("system parameters")) {
        dialogs->run_sys_cfg_query(this);
    }
}

void CMainFrame::OnModifyPassword() {
    if (!pass_gate(true)) {
        return;
    }
    dlg_modify_pwd dlg(this);
    if (dlg.DoModal() == ui::IDOK) {
        show_message({this, "密码修改成功，请重启登录！", ui::MB_ICONINFORMATION});
        // The re-login is posted rather than run here, so it happens after this handler and the
        // dialog have returned.
        PostMessage(WM_RELOGIN);
    }
}

void CMainFrame::OnCurrencyShowing() {
    if (frame_dialogs* dialogs = frame_dialogs_for("currency display")) {
        dialogs->run_currency_showing(this);
    }
    // After the dialog, whatever its result, the product records are written to the local table
    // through save_stock_table.
    load_db_data();
}

void CMainFrame::OnTradeSettings() {
    if (frame_dialogs* dialogs = frame_dialogs_for("trade settings")) {
        dialogs->run_trade_settings(this);
    }
    // The settings table is written after the dialog, whatever its result.
    save_setting_table();
}

void CMainFrame::OnSoftwareUpdate() { launch_updater(true); }

// The updater hand-over runs through run_serving, which moves it off the user-interface thread. If
// a newer version is found and the user asked, the frame closes at once. If the user did not ask,
// nothing is shown. If there is no newer version and the user asked, catalogue text 2101 is used
// as a format with the file's version put in.
void CMainFrame::launch_updater(bool asked) {
    bool newer = false;
    run_serving([&] { newer = hand_over_to_updater(this); });
    if (newer) {
        if (asked) {
            // The client closes for the installer: nothing is asked, saved or logged out.
            lifecycle_.on(session_event::handed_over);
            // SendMessage closes the frame before this call returns. The handed_over event comes
            // first, so the close skips the question, the saves and the logout.
            SendMessage(ui::WM_CLOSE);
        }
        return;
    }
    if (asked) {
        const std::string format = error_text("2101");
        show_message({this, string_format(format.c_str(), get_file_version_text(nullptr).c_str()),
                      ui::MB_ICONINFORMATION});
    }
}
