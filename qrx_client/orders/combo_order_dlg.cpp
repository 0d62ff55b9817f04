/*
 * Registers and runs the pending open-order dialog with optional close conditions. The template is
 * built in memory once; OnInitDialog fills the product box from the presets, seeds the three rate
 * fields and zero range labels. Changes of the open rate, product or direction re-read the
 * product's live quote and redraw the two range labels. 确认 picks the road from the condition
 * boxes, combined when either is ticked and plain open otherwise, and starts the trade; validate
 * then checks gate, quote, trigger, lots and ranges for that road and returns the send as an
 * operation, while success_fields and show_receipt branch on the same road.
 */
#include "qrx_client/orders/combo_order_dlg.h"

#include <mutex>
#include <optional>

#include "platform/ui/core/control_defs.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/config/price_text.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/foundation/util/string_util.h"
#include "qrx_client/net/txn/core_txn_sender.h"
#include "qrx_client/orders/order_frame.h"
#include "qrx_client/orders/order_receipt_dlg.h"
#include "qrx_client/orders/pending_orders.h"
#include "qrx_client/orders/trade_checks.h"
#include "qrx_client/session/product_trade_defaults.h"

namespace {

constexpr int combo_item_height = 20;
// The decimals the fields take before the product's quote has arrived.
constexpr int decimals_without_quote = 2;

// The decimals of a product's rates: its quote's once one has arrived, whatever its prices.
int decimals_of(const std::optional<product_quote>& quote) {
    // A quote that has arrived sets the decimals through rate_decimals even when it carries no
    // prices; no quote or none arrived gives 2.
    return quote && quote->arrived() ? rate_decimals(quote->decimals) : decimals_without_quote;
}

void register_combo_order_dlg_template() {
    // call_once lets every construction call this while the template is registered only the first
    // time, even if dialogs are built on several threads.
    static std::once_flag once;
    std::call_once(once, [] {
        using D = dlg_combo_order;
        const ui::DWORD label = ui::WS_VISIBLE | ui::SS_RIGHT;
        const ui::DWORD text = ui::WS_VISIBLE | ui::SS_LEFT | ui::SS_NOPREFIX;
        const ui::DWORD field =
            ui::WS_VISIBLE | ui::WS_TABSTOP | ui::WS_BORDER | ui::ES_AUTOHSCROLL;
        const ui::DWORD spin = ui::WS_VISIBLE;
        // Auto radios toggle each other; only the sell radio is bound, and "buy" is read as "sell
        // not checked".
        const ui::DWORD radio = ui::WS_VISIBLE | ui::WS_TABSTOP | ui::BS_AUTORADIOBUTTON;
        // Plain BS_CHECKBOX does not toggle on a click, so the click handlers keep m_tp_checked
        // and m_sl_checked and show_condition draws them.
        const ui::DWORD check = ui::WS_VISIBLE | ui::WS_TABSTOP | ui::BS_CHECKBOX;
        const ui::DWORD button = ui::WS_VISIBLE | ui::WS_TABSTOP;
        ui::register_dialog_template(
            {D::IDD,
             "开仓（组合）挂单",
             ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU,
             0,
             0,
             0,
             252,
             186,
             "宋体",
             9,
             {
                 {"Static", 0, "货币对：", 8, 14, 52, 10, label},
                 {"ComboBox", D::IDC_PRODUCT, "", 64, 12, 140, 13,
                  ui::WS_VISIBLE | ui::WS_TABSTOP | ui::CBS_DROPDOWNLIST | ui::CBS_SORT},
                 {"Static", 0, "买卖方向：", 8, 34, 52, 10, label},
                 {"Button", D::IDC_SELL, "卖出", 64, 33, 44, 12, radio},
                 {"Button", D::IDC_BUY, "买入", 114, 33, 44, 12, radio},
                 {"Static", 0, "开仓汇率：", 8, 54, 52, 10, label},
                 {"Edit", D::IDC_OPEN_RATE, "", 64, 52, 70, 13, field},
                 {"msctls_updown32", D::IDC_OPEN_SPIN, "", 134, 52, 10, 13, spin},
                 {"Static", 0, "交易手数：", 8, 74, 52, 10, label},
                 {"Edit", D::IDC_LOTS, "", 64, 72, 70, 13, field},
                 {"Button", 0, "自动平仓条件", 7, 92, 238, 60, ui::WS_VISIBLE | ui::BS_GROUPBOX},
                 {"Button", D::IDC_TAKE_PROFIT_CHECK, "止盈汇率:", 13, 108, 48, 12, check},
                 {"Edit", D::IDC_TAKE_PROFIT, "", 64, 107, 70, 13, field},
                 {"msctls_updown32", D::IDC_TAKE_PROFIT_SPIN, "", 134, 107, 10, 13, spin},
                 {"Static", D::IDC_TAKE_PROFIT_RANGE, "", 148, 109, 95, 10, text},
                 {"Button", D::IDC_STOP_LOSS_CHECK, "止损汇率:", 13, 130, 48, 12, check},
                 {"Edit", D::IDC_STOP_LOSS, "", 64, 129, 70, 13, field},
                 {"msctls_updown32", D::IDC_STOP_LOSS_SPIN, "", 134, 129, 10, 13, spin},
                 {"Static", D::IDC_STOP_LOSS_RANGE, "", 148, 131, 95, 10, text},
                 {"Static", 0, "", 7, 160, 238, 1, ui::WS_VISIBLE | ui::SS_ETCHEDHORZ},
                 {"Button", ui::IDOK, "确认", 135, 167, 50, 14, button | ui::BS_DEFPUSHBUTTON},
                 {"Button", ui::IDCANCEL, "关闭", 195, 167, 50, 14, button},
             }});
    });
}

}  // namespace

BEGIN_MESSAGE_MAP(dlg_combo_order, CTradeDlg)
ON_CBN_SELCHANGE(dlg_combo_order::IDC_PRODUCT, &dlg_combo_order::OnCbnSelchangeProduct)
ON_BN_CLICKED(dlg_combo_order::IDC_SELL, &dlg_combo_order::OnBnClickedSell)
ON_BN_CLICKED(dlg_combo_order::IDC_BUY, &dlg_combo_order::OnBnClickedBuy)
ON_EN_CHANGE(dlg_combo_order::IDC_OPEN_RATE, &dlg_combo_order::OnEnChangeOpenRate)
ON_BN_CLICKED(dlg_combo_order::IDC_TAKE_PROFIT_CHECK, &dlg_combo_order::OnBnClickedTakeProfit)
ON_BN_CLICKED(dlg_combo_order::IDC_STOP_LOSS_CHECK, &dlg_combo_order::OnBnClickedStopLoss)
ON_BN_CLICKED(ui::IDOK, &dlg_combo_order::OnBnClickedOk)
END_MESSAGE_MAP()

dlg_combo_order::dlg_combo_order(ui::CWnd* pParent)
    : CTradeDlg(IDD, pParent, trade_roads::combo_order) {
    // The template must be registered before DoModal looks up IDD, so the constructor does it.
    register_combo_order_dlg_template();
}

// Waiting here keeps the worker, which reads this dialog's controls and lots, from outliving them.
dlg_combo_order::~dlg_combo_order() { wait_for_worker(); }

void dlg_combo_order::DoDataExchange(ui::CDataExchange* pDX) {
    CTradeDlg::DoDataExchange(pDX);
    ui::DDX_Control(pDX, IDC_PRODUCT, m_product_box);
    ui::DDX_Control(pDX, IDC_SELL, m_sell_radio);
    ui::DDX_Control(pDX, IDC_TAKE_PROFIT_CHECK, m_tp_check);
    ui::DDX_Control(pDX, IDC_STOP_LOSS_CHECK, m_sl_check);
    ui::DDX_Control(pDX, IDC_OPEN_RATE, m_open_edit);
    ui::DDX_Control(pDX, IDC_TAKE_PROFIT, m_tp_edit);
    ui::DDX_Control(pDX, IDC_STOP_LOSS, m_sl_edit);
    ui::DDX_Control(pDX, IDC_LOTS, m_lots_edit);
    ui::DDX_Control(pDX, IDC_OPEN_SPIN, m_open_spin);
    ui::DDX_Control(pDX, IDC_TAKE_PROFIT_SPIN, m_tp_spin);
    ui::DDX_Control(pDX, IDC_STOP_LOSS_SPIN, m_sl_spin);
    // Lots and both range texts go both ways: UpdateData(FALSE) shows them, UpdateData(TRUE) reads
    // them back.
    ui::DDX_Text(pDX, IDC_LOTS, lots);
    ui::DDX_Text(pDX, IDC_TAKE_PROFIT_RANGE, m_tp_range_text);
    ui::DDX_Text(pDX, IDC_STOP_LOSS_RANGE, m_sl_range_text);
}

ui::BOOL dlg_combo_order::OnInitDialog() {
    CTradeDlg::OnInitDialog();
    // The buddies must be set before set_rate_fields so that each spin writes its own edit.
    m_open_spin.SetBuddy(&m_open_edit);
    m_tp_spin.SetBuddy(&m_tp_edit);
    m_sl_spin.SetBuddy(&m_sl_edit);
    const cfg_mgr& settings = get_cfg_mgr();
    for (const std::string& code : product_codes) {
        // Each item is the code, three spaces and the display name; product_code relies on the
        // code filling the first six characters.
        const int item = m_product_box.AddString(code + "   " + settings.pair_display_name(code));
        m_product_box.SetItemHeight(item, combo_item_height);
    }
    m_product_box.SetCurSel(0);
    std::optional<product_quote> quote;
    // An empty preset list leaves no quote, so the fields take 2 decimals.
    if (!product_codes.empty()) {
        quote = get_order_frame().quote_of(product_codes.front());
    }
    const int decimals = decimals_of(quote);
    // The open rate's spin writes its field, and its change computes the labels, which are
    // nonetheless shown as zero ranges below until the customer changes something.
    set_rate_fields(decimals, open_rate);
    // Sell starts checked, matching the preset open rate, which is the sell price.
    m_sell_radio.SetCheck(ui::BST_CHECKED);
    set_busy(false);
    m_tp_range_text = range_text(0, 0, decimals);
    m_sl_range_text = m_tp_range_text;
    // Pushes the preset lots and the zero range texts into their controls.
    UpdateData(ui::FALSE);
    return ui::TRUE;
}

void dlg_combo_order::set_rate_fields(int decimals, const std::string& rate) {
    for (CNumEdit* edit : {&m_open_edit, &m_tp_edit, &m_sl_edit}) {
        edit->SetDecimalPlaces(decimals);
    }
    for (ui::CNumSpinCtrl* spin : {&m_open_spin, &m_sl_spin, &m_tp_spin}) {
        set_rate_spin(*spin, decimals, to_double(rate));
    }
    // No rate leaves the fields empty: the spins wrote a 0, which reads as a rate.
    if (rate.empty()) {
        for (CNumEdit* edit : {&m_open_edit, &m_tp_edit, &m_sl_edit}) {
            edit->SetWindowText("");
        }
    }
}

std::string dlg_combo_order::product_code() const {
    // An item "EURUSD" followed by the name gives "EURUSD"; with nothing selected the text is
    // empty and so is the code.
    return m_product_box.GetWindowText().substr(0, 6);
}

void dlg_combo_order::show_ranges(const condition_ranges& ranges, int decimals) {
    // The texts are formatted on the caller's thread; only the member and label writes go to the
    // user-interface thread, so the worker may call this too.
    const std::string tp = range_text(ranges.take_profit.low, ranges.take_profit.high, decimals);
    const std::string sl = range_text(ranges.stop_loss.low, ranges.stop_loss.high, decimals);
    OnUiThread(
        [&tp, &sl](ui::CWnd& w) {
            auto& self = static_cast<dlg_combo_order&>(w);
            self.m_tp_range_text = tp;
            self.m_sl_range_text = sl;
            self.SetDlgItemText(IDC_TAKE_PROFIT_RANGE, tp);
            self.SetDlgItemText(IDC_STOP_LOSS_RANGE, sl);
            return true;
        },
        false);
}

// Runs on every change of the open field, including the ones the spin and set_rate_fields cause,
// and from refresh_product.
void dlg_combo_order::OnEnChangeOpenRate() {
    const std::string code = product_code();
    if (code.empty()) {
        return;
    }
    const std::optional<product_quote> quote = get_order_frame().quote_of(code);
    if (!quote || !quote->prices) {
        // No price to range around: another product's ranges, or a former price's, would
        // read as this one's.
        show_ranges({}, decimals_of(quote));
        return;
    }
    const bool buy = m_sell_radio.GetCheck() != ui::BST_CHECKED;
    const int decimals = rate_decimals(quote->decimals);
    // The ranges sit around the spin's position, not the edit's text; when combo_condition_ranges
    // gives none, the labels show zero ranges.
    const std::optional<condition_ranges> ranges =
        combo_condition_ranges(code, m_open_spin.GetPos(), *quote->prices, buy, decimals);
    show_ranges(ranges.value_or(condition_ranges{}), decimals);
}

void dlg_combo_order::refresh_product(bool full) {
    const std::string code = product_code();
    std::string refusal;
    priced_quote quote;
    // A refusal still redraws the labels before the message is shown, so they never keep an
    // earlier product's ranges.
    if (!check_quote(get_order_frame(), code, "0802", refusal, quote)) {
        if (full) {
            // Another product's rates would read as this one's; 确认 refuses it with the
            // same check.
            set_rate_fields(decimals_of(get_order_frame().quote_of(code)), "");
        }
        OnEnChangeOpenRate();
        show(refusal);
        return;
    }
    // The labels follow at once; on a product change set_rate_fields then rewrites the open field,
    // whose change handler redraws them again for the new rate.
    OnEnChangeOpenRate();
    if (!full) {
        return;
    }
    const bool sell = m_sell_radio.GetCheck() == ui::BST_CHECKED;
    const int decimals = rate_decimals(quote.decimals);
    // The new rate is the live price of the checked side, formatted with the product's decimals.
    set_rate_fields(decimals, fixed_point_text(sell ? quote.sell : quote.buy, decimals));
    // The product's default lots from the configuration replace whatever was typed.
    m_lots_edit.SetWindowText(trade_defaults_of(code, *get_cfg_mgr().values()).lots);
}

void dlg_combo_order::OnCbnSelchangeProduct() { refresh_product(true); }

// A direction change keeps the typed rates and lots; only the labels follow.
void dlg_combo_order::OnBnClickedSell() { refresh_product(false); }

void dlg_combo_order::OnBnClickedBuy() { refresh_product(false); }

void dlg_combo_order::OnBnClickedTakeProfit() {
    // The flag is the only record of the condition state, since the box does not toggle itself.
    m_tp_checked = !m_tp_checked;
    show_condition(IDC_TAKE_PROFIT_CHECK, IDC_TAKE_PROFIT, IDC_TAKE_PROFIT_SPIN, m_tp_checked);
}

void dlg_combo_order::OnBnClickedStopLoss() {
    m_sl_checked = !m_sl_checked;
    show_condition(IDC_STOP_LOSS_CHECK, IDC_STOP_LOSS, IDC_STOP_LOSS_SPIN, m_sl_checked);
}

void dlg_combo_order::OnBnClickedOk() {
    if (is_working() || is_busy()) {
        return;  // the worker reads the lots the data exchange writes; a busy dialog is ending
    }
    // Reads lots before the worker starts, as the worker uses the member, not the field.
    UpdateData(ui::TRUE);
    const bool any_condition =
        m_tp_check.GetCheck() == ui::BST_CHECKED || m_sl_check.GetCheck() == ui::BST_CHECKED;
    // The road is fixed at the press; combined() reads it in validate, success_fields and
    // show_receipt, so all three take the same branch.
    set_road(any_condition ? trade_roads::combo_order : trade_roads::open_order);
    start_trade();
}

trade_operation dlg_combo_order::validate(std::string& message) {
    return combined() ? validate_combo_order(message) : validate_open_order(message);
}

trade_operation dlg_combo_order::validate_open_order(std::string& message) {
    order_frame& frame = get_order_frame();
    if (!check_trade_gate(frame, message)) {
        return {};
    }
    const std::string code = product_code();
    const bool sell = m_sell_radio.GetCheck() == ui::BST_CHECKED;
    // The open rate is the spin's position, so the spin's rounding to the field's decimals
    // applies.
    const double rate = m_open_spin.GetPos();
    // The trimmed lots are written back into the member, which is what gets sent.
    lots = trimmed_field(lots);
    return open_order_operation(frame, code, sell, rate, lots, message);
}

trade_operation dlg_combo_order::validate_combo_order(std::string& message) {
    order_frame& frame = get_order_frame();
    const std::string code = product_code();
    priced_quote quote;
    if (!check_trade_gate(frame, message) || !check_quote(frame, code, "0802", message, quote)) {
        return {};
    }
    const bool sell = m_sell_radio.GetCheck() == ui::BST_CHECKED;
    // The reference is the live price of the order's own side: sell price for a sell, buy price
    // for a buy.
    const double reference = sell ? quote.sell : quote.buy;
    const double rate = m_open_spin.GetPos();
    const int decimals = rate_decimals(quote.decimals);
    if (!check_open_trigger(code, rate, reference, decimals, "0803", "0804", message)) {
        return {};
    }
    // The order kind is "0" when is_limit_trigger holds for this rate against the reference with
    // the buy flag, else "1".
    const char* kind = is_limit_trigger(rate, reference, !sell) ? "0" : "1";
    lots = trimmed_field(lots);
    if (!check_lots(lots, {"0805", "0806", "0807", "0808"}, message)) {
        return {};
    }
    // The ranges are computed around the open rate and shown before the condition checks, so a
    // range refusal matches the labels on screen.
    const condition_ranges ranges = combo_ranges_at(code, rate, quote, !sell, decimals);
    show_ranges(ranges, decimals);
    const bool tp_checked = m_tp_check.GetCheck() == ui::BST_CHECKED;
    const bool sl_checked = m_sl_check.GetCheck() == ui::BST_CHECKED;
    if (!tp_checked && !sl_checked) {
        message = get_error_message().GetText("0813", true);
        return {};
    }
    // A condition not ticked is sent as 0, which "%f" writes as "0.000000".
    double take_profit = 0;
    double stop_loss = 0;
    if (tp_checked) {
        take_profit = m_tp_spin.GetPos();
        // Each ticked rate must lie in its band; e.g. a take-profit band 1.0900 to 1.1200 refuses
        // 1.0850 with message "0809" quoting both limits.
        if (!ranges.take_profit.holds(take_profit)) {
            message =
                range_message("0809", ranges.take_profit.low, ranges.take_profit.high, decimals);
            return {};
        }
    }
    if (sl_checked) {
        stop_loss = m_sl_spin.GetPos();
        if (!ranges.stop_loss.holds(stop_loss)) {
            message = range_message("0810", ranges.stop_loss.low, ranges.stop_loss.high, decimals);
            return {};
        }
    }
    // Code, side, rates and kind are copied into the operation; lots is read through `this` when
    // it sends, already trimmed.
    return [this, code, sell, rate, take_profit, stop_loss, kind](Json::Value& reply) {
        return get_core_txn_sender().place_combo_order(
            code, sell ? DIRECTION_SELL : DIRECTION_BUY, string_format("%f", rate),
            string_format("%f", take_profit), string_format("%f", stop_loss), lots, kind, reply);
    };
}

void dlg_combo_order::enable_controls() {
    // While busy every control, Cancel included, is disabled; when idle, show_condition then lays
    // out each condition's box and fields by its flag.
    const bool idle = !is_busy();
    for (int id :
         {IDC_PRODUCT, IDC_SELL, IDC_BUY, IDC_OPEN_RATE, IDC_OPEN_SPIN, IDC_LOTS,
          IDC_TAKE_PROFIT_CHECK, IDC_TAKE_PROFIT, IDC_TAKE_PROFIT_SPIN, IDC_STOP_LOSS_CHECK,
          IDC_STOP_LOSS, IDC_STOP_LOSS_SPIN, ui::IDOK, ui::IDCANCEL}) {
        enable_item(id, idle);
    }
    if (!idle) {
        return;
    }
    show_condition(IDC_STOP_LOSS_CHECK, IDC_STOP_LOSS, IDC_STOP_LOSS_SPIN, m_sl_checked);
    show_condition(IDC_TAKE_PROFIT_CHECK, IDC_TAKE_PROFIT, IDC_TAKE_PROFIT_SPIN, m_tp_checked);
}

std::vector<std::string> dlg_combo_order::success_fields(const Json::Value& reply) {
    // A plain open order uses the shared open-order log fields.
    if (!combined()) {
        return open_order_log_fields(reply);
    }
    // Seven log fields for a combined order; the first joins the reply's DYHB and DEHB texts.
    return {reply_text(reply, "DYHB") + reply_text(reply, "DEHB"),
            order_side_word(reply),
            reply_text(reply, "KPHL"),
            reply_text(reply, "YLHL"),
            reply_text(reply, "ZSHL"),
            reply_text(reply, "JYSL"),
            reply_text(reply, "GPLSH")};
}

void dlg_combo_order::show_receipt(const Json::Value& reply) {
    if (combined()) {
        // Each road has its own receipt; both read the reply through the pointer during their
        // modal run.
        dlg_combo_order_ret receipt(this);
        receipt.set_reply(&reply);
        receipt.DoModal();
        return;
    }
    dlg_open_order_ret receipt(this);
    receipt.set_reply(&reply);
    receipt.DoModal();
}

void run_combo_order_dialog(const order_presets& presets) {
    // No parent window; the preset sell rate becomes the dialog's starting open rate.
    dlg_combo_order dlg(nullptr);
    dlg.product_codes = presets.products;
    dlg.open_rate = presets.sell_rate;
    dlg.lots = presets.lots;
    dlg.DoModal();
}
