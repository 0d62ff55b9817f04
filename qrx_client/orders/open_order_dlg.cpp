/*
 * Runs the "开仓挂单" dialog, whose layout is built in code and registered once before the first
 * window is made. On open and on each product change it fills the rate field and its spin from a
 * quote snapshot, and the sell and buy radios choose which of the two stored rate texts is shown.
 * 确定 hands off to CTradeDlg's trade road, which calls validate for the operation, enable_controls
 * while busy, and success_fields and show_receipt when the reply succeeds.
 */
#include "qrx_client/orders/open_order_dlg.h"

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

// Called from every constructor, but call_once builds and registers the template only on the first
// call, so later dialogs reuse it; the sizes are in dialog units, the whole dialog being 232 by
// 121.
void register_open_order_dlg_template() {
    static std::once_flag once;
    std::call_once(once, [] {
        const ui::DWORD label = ui::WS_VISIBLE | ui::SS_RIGHT;
        const ui::DWORD field =
            ui::WS_VISIBLE | ui::WS_TABSTOP | ui::WS_BORDER | ui::ES_AUTOHSCROLL;
        const ui::DWORD radio = ui::WS_VISIBLE | ui::WS_TABSTOP | ui::BS_AUTORADIOBUTTON;
        const ui::DWORD button = ui::WS_VISIBLE | ui::WS_TABSTOP;
        ui::register_dialog_template(
            {dlg_open_order::IDD,
             "开仓挂单",
             ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU,
             0,
             0,
             0,
             232,
             121,
             "宋体",
             9,
             {
                 {"Static", 0, "货币对：", 10, 14, 62, 10, label},
                 {"ComboBox", dlg_open_order::IDC_PRODUCT, "", 76, 12, 100, 13,
                  ui::WS_VISIBLE | ui::WS_TABSTOP | ui::CBS_DROPDOWNLIST | ui::CBS_SORT},
                 {"Static", 0, "买卖方向：", 10, 34, 62, 10, label},
                 {"Button", dlg_open_order::IDC_SELL, "卖出", 76, 33, 44, 12, radio},
                 {"Button", dlg_open_order::IDC_BUY, "买入", 126, 33, 44, 12, radio},
                 {"Static", 0, "即时汇率：", 10, 54, 62, 10, label},
                 {"Edit", dlg_open_order::IDC_RATE, "", 76, 52, 88, 13, field},
                 {"msctls_updown32", dlg_open_order::IDC_RATE_SPIN, "", 164, 52, 12, 13,
                  ui::WS_VISIBLE},
                 {"Static", 0, "交易手数：", 10, 74, 62, 10, label},
                 {"Edit", dlg_open_order::IDC_LOTS, "", 76, 72, 100, 13, field},
                 {"Static", 0, "", 7, 94, 218, 1, ui::WS_VISIBLE | ui::SS_ETCHEDHORZ},
                 {"Button", ui::IDOK, "确定", 112, 101, 50, 14, button | ui::BS_DEFPUSHBUTTON},
                 {"Button", ui::IDCANCEL, "关闭", 172, 101, 50, 14, button},
             }});
    });
}

// The decimals of a product's rates; 4 while its record is missing.
int decimals_of(const std::string& code) {
    const std::optional<product_quote> quote = get_order_frame().quote_of(code);
    return rate_decimals(quote ? quote->decimals : product_quote{}.decimals);
}

}  // namespace

BEGIN_MESSAGE_MAP(dlg_open_order, CTradeDlg)
ON_CBN_SELCHANGE(dlg_open_order::IDC_PRODUCT, &dlg_open_order::OnCbnSelchangeProduct)
ON_BN_CLICKED(dlg_open_order::IDC_SELL, &dlg_open_order::OnBnClickedSell)
ON_BN_CLICKED(dlg_open_order::IDC_BUY, &dlg_open_order::OnBnClickedBuy)
ON_BN_CLICKED(ui::IDOK, &dlg_open_order::OnBnClickedOk)
END_MESSAGE_MAP()

dlg_open_order::dlg_open_order(ui::CWnd* pParent)
    : CTradeDlg(IDD, pParent, trade_roads::open_order) {
    register_open_order_dlg_template();
}

// The worker reads this dialog's controls, so the object must not be destroyed while a trade is
// still running.
dlg_open_order::~dlg_open_order() { wait_for_worker(); }

void dlg_open_order::DoDataExchange(ui::CDataExchange* pDX) {
    CTradeDlg::DoDataExchange(pDX);
    ui::DDX_Control(pDX, IDC_PRODUCT, m_product_box);
    ui::DDX_Control(pDX, IDC_SELL, m_sell_radio);
    ui::DDX_Control(pDX, IDC_RATE, m_rate_edit);
    ui::DDX_Control(pDX, IDC_RATE_SPIN, m_rate_spin);
    ui::DDX_Control(pDX, IDC_LOTS, m_lots_edit);
    // Together with UpdateData(FALSE) in OnInitDialog, this puts default_lots into the lots field
    // once; later product changes overwrite the field with that product's configured lots.
    ui::DDX_Text(pDX, IDC_LOTS, default_lots);
}

ui::BOOL dlg_open_order::OnInitDialog() {
    CTradeDlg::OnInitDialog();
    for (const std::string& code : product_codes) {
        m_product_box.AddString(code);
    }
    // The template gives the box CBS_SORT, so index 0 is the first code in sorted order.
    m_product_box.SetCurSel(0);
    const bool sell = direction == 1;
    m_sell_radio.SetCheck(sell ? ui::BST_CHECKED : ui::BST_UNCHECKED);
    static_cast<ui::CButton*>(GetDlgItem(IDC_BUY))
        ->SetCheck(sell ? ui::BST_UNCHECKED : ui::BST_CHECKED);
    m_rate_edit.SetRange(0, 1e9);
    m_rate_spin.SetBuddy(&m_rate_edit);
    // With no products an empty code is passed, so the rate field takes the default decimals.
    set_rate_field(decimals_of(product_codes.empty() ? std::string() : product_codes.front()),
                   sell ? sell_rate : buy_rate);
    // The dialog opens idle, before the fields are written.
    set_busy(false);
    UpdateData(ui::FALSE);
    return ui::TRUE;
}

void dlg_open_order::set_rate_field(int decimals, const std::string& rate) {
    m_rate_edit.SetDecimalPlaces(decimals);
    set_rate_spin(m_rate_spin, decimals, to_double(rate));
    show_rate(rate);
}

void dlg_open_order::show_rate(const std::string& rate) {
    // No rate leaves the field empty: the spin would write a 0, which reads as a rate.
    if (rate.empty()) {
        // An empty rate clears the field's text but does not move the spin.
        m_rate_edit.SetWindowText("");
    } else {
        // The spin writes the value back into its buddy field, using the places that
        // set_rate_field gave it. For example, "6.835" with 4 places is shown as 6.8350.
        m_rate_spin.SetPos(to_double(rate));
    }
}

void dlg_open_order::OnCbnSelchangeProduct() {
    const std::string code = m_product_box.GetWindowText();
    std::string refusal;
    priced_quote quote;
    // If the product has no usable quote, the rates are cleared and the refusal text is shown, so
    // neither radio can bring back the previous product's rate.
    if (!check_quote(get_order_frame(), code, "0802", refusal, quote)) {
        // Another product's rate would read as this one's; 确定 refuses it with the same check.
        sell_rate.clear();
        buy_rate.clear();
        set_rate_field(decimals_of(code), "");
        show(refusal);
        return;
    }
    const int decimals = rate_decimals(quote.decimals);
    sell_rate = fixed_point_text(quote.sell, decimals);
    buy_rate = fixed_point_text(quote.buy, decimals);
    // The radio still checked from before decides which of the fresh rates is shown.
    set_rate_field(decimals,
                   m_sell_radio.GetCheck() == ui::BST_CHECKED ? sell_rate : buy_rate);
    // Each product change resets the lots to that product's configured default, discarding
    // whatever was typed.
    m_lots_edit.SetWindowText(trade_defaults_of(code, *get_cfg_mgr().values()).lots);
}

void dlg_open_order::OnBnClickedSell() {
    // Auto radio buttons have already changed their check by the time this runs, so the check
    // state tells whether the click really selected 卖出.
    if (m_sell_radio.GetCheck() == ui::BST_CHECKED) {
        show_rate(sell_rate);
        direction = 1;
    }
}

void dlg_open_order::OnBnClickedBuy() {
    if (m_sell_radio.GetCheck() != ui::BST_CHECKED) {
        show_rate(buy_rate);
        direction = 2;
    }
}

void dlg_open_order::OnBnClickedOk() { start_trade(); }

trade_operation dlg_open_order::validate(std::string& message) {
    order_frame& frame = get_order_frame();
    if (!check_trade_gate(frame, message)) {
        return {};
    }
    const std::string code = m_product_box.GetWindowText();
    const bool sell = m_sell_radio.GetCheck() == ui::BST_CHECKED;
    // The rate is taken from the spin's position, not from the edit text, and is passed to
    // open_order_operation together with the direction read from the radio.
    const double rate = m_rate_spin.GetPos();
    const std::string lots = trimmed_field(m_lots_edit.GetWindowText());
    return open_order_operation(frame, code, sell, rate, lots, message);
}

void dlg_open_order::enable_controls() {
    // Every input and both buttons are disabled while a trade is busy, so the values the worker
    // reads cannot change under it.
    const bool idle = !is_busy();
    for (int id : {IDC_PRODUCT, IDC_SELL, IDC_BUY, IDC_RATE, IDC_RATE_SPIN, IDC_LOTS, ui::IDOK,
                   ui::IDCANCEL}) {
        enable_item(id, idle);
    }
}

std::vector<std::string> dlg_open_order::success_fields(const Json::Value& reply) {
    return open_order_log_fields(reply);
}

void dlg_open_order::show_receipt(const Json::Value& reply) {
    // The receipt holds a pointer to `reply`, which stays valid because DoModal returns before
    // this function does.
    dlg_open_order_ret receipt(this);
    receipt.set_reply(&reply);
    receipt.DoModal();
}

void run_open_order_dialog(const order_presets& presets) {
    dlg_open_order dlg(nullptr);
    dlg.product_codes = presets.products;
    dlg.sell_rate = presets.sell_rate;
    dlg.buy_rate = presets.buy_rate;
    dlg.default_lots = presets.lots;
    // The dialog always opens with 卖出 checked, whatever the presets say.
    dlg.direction = 1;
    dlg.DoModal();
}
