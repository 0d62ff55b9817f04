/*
 * Edits a pending combined order: its open trigger rate and the take-profit and stop-loss that go
 * with it. The constructor registers the in-memory dialog template. OnInitDialog sets the decimals
 * of the three rate fields from the pair's quote, seeds the spins from the preset strings and
 * picks the first focus. Every change to the open rate recomputes the two allowed ranges from the
 * live quote and writes them to the range labels. OK goes to start_gated_trade, and run_trade then
 * checks the input with check_input and sends modify_combo_order with the derived values and the
 * order's presets.
 */
#include "qrx_client/orders/combo_order_update_dlg.h"

#include <mutex>
#include <optional>

#include "platform/ui/core/control_defs.h"
#include "platform/ui/dialogs/dialog_template.h"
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

namespace {

// The decimals of a pair the client keeps no record of.
constexpr int decimals_without_record = 4;

// call_once keeps the registration to one per process, even when many dialogs are built. Each
// constructor still calls it, so the template is in place before any dialog is created from IDD.
void register_combo_order_update_dlg_template() {
    static std::once_flag once;
    std::call_once(once, [] {
        using D = CComboOrderUpdateDlg;
        const ui::DWORD label = ui::WS_VISIBLE | ui::SS_RIGHT;
        const ui::DWORD text = ui::WS_VISIBLE | ui::SS_LEFT | ui::SS_NOPREFIX;
        const ui::DWORD field =
            ui::WS_VISIBLE | ui::WS_TABSTOP | ui::WS_BORDER | ui::ES_AUTOHSCROLL;
        const ui::DWORD spin = ui::WS_VISIBLE;
        const ui::DWORD check = ui::WS_VISIBLE | ui::WS_TABSTOP | ui::BS_CHECKBOX;
        const ui::DWORD button = ui::WS_VISIBLE | ui::WS_TABSTOP;
        ui::register_dialog_template(
            {D::IDD,
             "组合挂单修改",
             ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU,
             0,
             0,
             0,
             271,
             157,
             "宋体",
             9,
             {
                 {"Static", 0, "组合挂单流水号：", 8, 10, 74, 10, label},
                 {"Static", D::IDC_ORDER_NO, "", 86, 10, 120, 10, text},
                 {"Static", 0, "货币对：", 8, 24, 74, 10, label},
                 {"Static", D::IDC_PAIR, "", 86, 24, 120, 10, text},
                 {"Static", 0, "买卖方向：", 8, 38, 74, 10, label},
                 {"Static", D::IDC_DIRECTION, "", 86, 38, 120, 10, text},
                 {"Static", 0, "开仓汇率：", 8, 56, 74, 10, label},
                 {"Edit", D::IDC_OPEN_RATE, "", 86, 54, 70, 13, field},
                 {"msctls_updown32", D::IDC_OPEN_SPIN, "", 156, 54, 10, 13, spin},
                 {"Button", 0, "自动平仓条件", 7, 74, 257, 54, ui::WS_VISIBLE | ui::BS_GROUPBOX},
                 {"Button", D::IDC_TAKE_PROFIT_CHECK, "止盈汇率:", 30, 89, 52, 12, check},
                 {"Edit", D::IDC_TAKE_PROFIT, "", 86, 88, 70, 13, field},
                 {"msctls_updown32", D::IDC_TAKE_PROFIT_SPIN, "", 156, 88, 10, 13, spin},
                 {"Static", D::IDC_TAKE_PROFIT_RANGE, "[0.00000 , 0.0000]", 170, 90, 92, 10, text},
                 {"Button", D::IDC_STOP_LOSS_CHECK, "止损汇率:", 30, 109, 52, 12, check},
                 {"Edit", D::IDC_STOP_LOSS, "", 86, 108, 70, 13, field},
                 {"msctls_updown32", D::IDC_STOP_LOSS_SPIN, "", 156, 108, 10, 13, spin},
                 {"Static", D::IDC_STOP_LOSS_RANGE, "[0.00000 , 0.0000]", 170, 110, 92, 10, text},
                 {"Button", ui::IDOK, "确定", 150, 137, 50, 14, button | ui::BS_DEFPUSHBUTTON},
                 {"Button", ui::IDCANCEL, "取消", 210, 137, 50, 14, button},
             }});
    });
}

}  // namespace

IMPLEMENT_DYNAMIC(CComboOrderUpdateDlg, ui::CDialog)

BEGIN_MESSAGE_MAP(CComboOrderUpdateDlg, CTradeDlg)
ON_EN_CHANGE(CComboOrderUpdateDlg::IDC_OPEN_RATE, &CComboOrderUpdateDlg::OnEnChangeOpenRate)
ON_BN_CLICKED(CComboOrderUpdateDlg::IDC_TAKE_PROFIT_CHECK,
              &CComboOrderUpdateDlg::OnBnClickedTakeProfit)
ON_BN_CLICKED(CComboOrderUpdateDlg::IDC_STOP_LOSS_CHECK, &CComboOrderUpdateDlg::OnBnClickedStopLoss)
ON_BN_CLICKED(ui::IDOK, &CComboOrderUpdateDlg::OnBnClickedOk)
END_MESSAGE_MAP()

CComboOrderUpdateDlg::CComboOrderUpdateDlg(ui::CWnd* pParent)
    : CTradeDlg(IDD, pParent, trade_roads::combo_update) {
    register_combo_order_update_dlg_template();
}

// The worker reads the edits, the boxes and the presets of this object, so it must be finished
// before they are destroyed.
CComboOrderUpdateDlg::~CComboOrderUpdateDlg() { wait_for_worker(); }

void CComboOrderUpdateDlg::DoDataExchange(ui::CDataExchange* pDX) {
    CTradeDlg::DoDataExchange(pDX);
    ui::DDX_Control(pDX, IDC_TAKE_PROFIT_CHECK, m_tp_check);
    ui::DDX_Control(pDX, IDC_STOP_LOSS_CHECK, m_sl_check);
    ui::DDX_Control(pDX, IDC_OPEN_RATE, m_open_edit);
    ui::DDX_Control(pDX, IDC_TAKE_PROFIT, m_tp_edit);
    ui::DDX_Control(pDX, IDC_STOP_LOSS, m_sl_edit);
    ui::DDX_Control(pDX, IDC_OPEN_SPIN, m_open_spin);
    ui::DDX_Control(pDX, IDC_TAKE_PROFIT_SPIN, m_tp_spin);
    ui::DDX_Control(pDX, IDC_STOP_LOSS_SPIN, m_sl_spin);
    // The order's texts are only shown, never read back: the worker reads them at any time.
    if (!pDX->m_bSaveAndValidate) {
        SetDlgItemText(IDC_ORDER_NO, order_no);
        SetDlgItemText(IDC_PAIR, pair);
        SetDlgItemText(IDC_DIRECTION, direction);
    }
}

ui::BOOL CComboOrderUpdateDlg::OnInitDialog() {
    CTradeDlg::OnInitDialog();
    m_open_spin.SetBuddy(&m_open_edit);
    m_tp_spin.SetBuddy(&m_tp_edit);
    m_sl_spin.SetBuddy(&m_sl_edit);
    // A pair with no quote record falls back to decimals_without_record. This is the same rule
    // OnEnChangeOpenRate uses, so the fields and the labels agree.
    const std::optional<product_quote> quote = get_order_frame().quote_of(pair);
    const int decimals = quote ? rate_decimals(quote->decimals) : decimals_without_record;
    for (CNumEdit* edit : {&m_open_edit, &m_tp_edit, &m_sl_edit}) {
        edit->SetDecimalPlaces(decimals);
    }
    // Presets of "0" put the take-profit and stop-loss spins at zero.
    set_rate_spin(m_open_spin, decimals, to_double(open_rate));
    set_rate_spin(m_sl_spin, decimals, to_double(stop_loss));
    set_rate_spin(m_tp_spin, decimals, to_double(take_profit));
    // A condition starts enabled when its preset is above zero, or when the row asked for focus on
    // it. For example, take_profit "0" with focus_field 1 still starts with take-profit enabled.
    m_tp_enabled = to_double(take_profit) > 0 || focus_field == 1;
    m_sl_enabled = to_double(stop_loss) > 0 || focus_field == 2;
    set_busy(false);
    // This writes zero ranges before the quote is consulted. OnEnChangeOpenRate, called below,
    // replaces them when a quote exists.
    show_ranges({}, decimals);
    // This runs DoDataExchange in the show direction, which writes the order number, the pair and
    // the direction texts.
    UpdateData(ui::FALSE);
    GotoDlgCtrl(focus_field == 1   ? static_cast<ui::CWnd*>(&m_tp_edit)
                : focus_field == 2 ? static_cast<ui::CWnd*>(&m_sl_edit)
                                   : static_cast<ui::CWnd*>(&m_open_edit));
    // Calling this once makes the labels show the ranges for the preset open rate without waiting
    // for an edit.
    OnEnChangeOpenRate();
    // FALSE, because GotoDlgCtrl already set the focus. TRUE would let the default focus override
    // it.
    return ui::FALSE;
}

double CComboOrderUpdateDlg::typed_open_rate() const {
    return to_double(m_open_edit.GetWindowText());
}

// The texts are built on the caller's thread. The lambda captures them by reference, so it is only
// valid while show_ranges has not returned.
void CComboOrderUpdateDlg::show_ranges(const condition_ranges& ranges, int decimals) {
    const std::string tp = range_text(ranges.take_profit.low, ranges.take_profit.high, decimals);
    const std::string sl = range_text(ranges.stop_loss.low, ranges.stop_loss.high, decimals);
    OnUiThread(
        [&tp, &sl](ui::CWnd& w) {
            w.SetDlgItemText(IDC_TAKE_PROFIT_RANGE, tp);
            w.SetDlgItemText(IDC_STOP_LOSS_RANGE, sl);
            return true;
        },
        false);
}

// There are three fallbacks. An empty pair changes nothing. A missing record gives zero ranges at
// the default decimals. A record without prices gives zero ranges at the pair's decimals. A
// nullopt from combo_condition_ranges also shows zero ranges.
void CComboOrderUpdateDlg::OnEnChangeOpenRate() {
    if (pair.empty()) {
        return;
    }
    // A pair the client keeps no record of shows zero ranges, and so does one whose first
    // quote has not arrived.
    const std::optional<product_quote> quote = get_order_frame().quote_of(pair);
    if (!quote) {
        show_ranges({}, decimals_without_record);
        return;
    }
    const int decimals = rate_decimals(quote->decimals);
    if (!quote->prices) {
        show_ranges({}, decimals);
        return;
    }
    // buying() treats any direction other than "卖" as buying.
    const bool buy = buying();
    const std::optional<condition_ranges> ranges =
        combo_condition_ranges(pair, typed_open_rate(), *quote->prices, buy, decimals);
    show_ranges(ranges.value_or(condition_ranges{}), decimals);
}

// The box is a plain BS_CHECKBOX, which does not toggle itself on a click. The flag is flipped
// here, and show_condition brings the controls in line with it.
void CComboOrderUpdateDlg::OnBnClickedTakeProfit() {
    m_tp_enabled = !m_tp_enabled;
    show_condition(IDC_TAKE_PROFIT_CHECK, IDC_TAKE_PROFIT, IDC_TAKE_PROFIT_SPIN, m_tp_enabled);
}

void CComboOrderUpdateDlg::OnBnClickedStopLoss() {
    m_sl_enabled = !m_sl_enabled;
    show_condition(IDC_STOP_LOSS_CHECK, IDC_STOP_LOSS, IDC_STOP_LOSS_SPIN, m_sl_enabled);
}

void CComboOrderUpdateDlg::OnBnClickedOk() { start_gated_trade(); }

// The checks run in a fixed order, and the first failure sets message. Order: quote, open trigger,
// then at least one ticked condition, then each ticked value inside its range.
bool CComboOrderUpdateDlg::check_input(std::string& message, bool& focus_open_rate,
                                       std::string& direct, std::string& pay1, std::string& lose1,
                                       std::string& pay2, std::string& lose2) {
    priced_quote quote;
    if (!check_quote(get_order_frame(), pair, "1007", message, quote)) {
        return false;
    }
    const bool buy = buying();
    direct = buy ? DIRECTION_BUY : DIRECTION_SELL;
    // The open trigger is checked against the buy price when buying and against the sell price
    // otherwise.
    const double reference = buy ? quote.buy : quote.sell;
    const double rate = typed_open_rate();
    const int decimals = rate_decimals(quote.decimals);
    if (!check_open_trigger(pair, rate, reference, decimals, "1001", "1002", message)) {
        focus_open_rate = true;
        return false;
    }
    // is_limit_trigger decides which of pay1 and lose1 carries the rate.
    const bool limit = is_limit_trigger(rate, reference, buy);
    const condition_ranges ranges = combo_ranges_at(pair, rate, quote, buy, decimals);
    // The labels are refreshed from this quote before the range checks, so a range message matches
    // what is shown.
    show_ranges(ranges, decimals);
    const bool tp_ticked = m_tp_check.GetCheck() == ui::BST_CHECKED;
    const bool sl_ticked = m_sl_check.GetCheck() == ui::BST_CHECKED;
    if (!tp_ticked && !sl_ticked) {
        message = get_error_message().GetText("1003", true);
        return false;
    }
    // An unticked condition is sent as 0.
    double take = 0;
    double loss = 0;
    if (tp_ticked) {
        take = to_double(m_tp_edit.GetWindowText());
        if (!ranges.take_profit.holds(take)) {
            message =
                range_message("1004", ranges.take_profit.low, ranges.take_profit.high, decimals);
            return false;
        }
    }
    if (sl_ticked) {
        loss = to_double(m_sl_edit.GetWindowText());
        if (!ranges.stop_loss.holds(loss)) {
            message = range_message("1005", ranges.stop_loss.low, ranges.stop_loss.high, decimals);
            return false;
        }
    }
    // "%f" prints six decimals, so 1.2345 becomes "1.234500".
    const std::string rate_text = string_format("%f", rate);
    // Exactly one of pay1 and lose1 carries the rate; the other is "0".
    pay1 = limit ? rate_text : "0";
    lose1 = limit ? "0" : rate_text;
    pay2 = string_format("%f", take);
    lose2 = string_format("%f", loss);
    return true;
}

void CComboOrderUpdateDlg::run_trade() {
    bool focus_open_rate = false;
    std::string direct;
    std::string pay1;
    std::string lose1;
    std::string pay2;
    std::string lose2;
    // Both lambdas capture the locals by reference. The checking lambda fills them, and the
    // sending lambda reads them afterwards.
    run_checks_in_worker(
        [&](std::string& message) {
            return check_input(message, focus_open_rate, direct, pay1, lose1, pay2, lose2);
        },
        [&](Json::Value& reply) {
            // The argument order is lose before pay, for both legs.
            return get_core_txn_sender().modify_combo_order(order_no, lose1, pay1, lose2, pay2,
                                                            pair, direct, lots, reply);
        });
    // After the box, with the controls enabled again.
    if (focus_open_rate) {
        GotoDlgCtrl(&m_open_edit);
    }
}

// While busy, every input, OK and Cancel are disabled. When idle, the two condition states are
// applied again after the blanket enable, so the fields follow the flags.
void CComboOrderUpdateDlg::enable_controls() {
    const bool idle = !is_busy();
    for (int id : {IDC_OPEN_RATE, IDC_OPEN_SPIN, IDC_TAKE_PROFIT_CHECK, IDC_TAKE_PROFIT,
                   IDC_TAKE_PROFIT_SPIN, IDC_STOP_LOSS_CHECK, IDC_STOP_LOSS, IDC_STOP_LOSS_SPIN,
                   ui::IDOK, ui::IDCANCEL}) {
        enable_item(id, idle);
    }
    if (!idle) {
        return;
    }
    show_condition(IDC_TAKE_PROFIT_CHECK, IDC_TAKE_PROFIT, IDC_TAKE_PROFIT_SPIN, m_tp_enabled);
    show_condition(IDC_STOP_LOSS_CHECK, IDC_STOP_LOSS, IDC_STOP_LOSS_SPIN, m_sl_enabled);
}

std::vector<std::string> CComboOrderUpdateDlg::success_fields(const Json::Value& reply) {
    return modify_log_fields(reply);
}

// The receipt holds a pointer to reply, which is valid only while this call runs. That is why
// DoModal runs before returning.
void CComboOrderUpdateDlg::show_receipt(const Json::Value& reply) {
    CComboOrderUpdateRetDlg receipt(this);
    receipt.set_reply(&reply);
    receipt.DoModal();
}
