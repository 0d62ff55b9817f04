#include "qrx_client/orders/close_order_dlg.h"

#include <optional>

#include "platform/kits/html_drawer.h"
#include "platform/ui/core/control_defs.h"
#include "platform/ui/desktop/message_beep.h"
#include "qrx_client/controls/dialogs/show_message.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/config/price_text.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/net/txn/core_txn_sender.h"
#include "qrx_client/orders/order_frame.h"
#include "qrx_client/orders/order_receipt_dlg.h"
#include "qrx_client/orders/pending_orders.h"
#include "qrx_client/orders/trade_checks.h"

namespace {

bool cancelling(const trade_road& road) { return &road == &trade_roads::cancel_order; }
bool modifying(const trade_road& road) { return &road == &trade_roads::modify_close; }

}  // namespace

IMPLEMENT_DYNAMIC(CCloseOrderDlg, ui::CDialog)

BEGIN_MESSAGE_MAP(CCloseOrderDlg, CCloseOrderFormDlg)
ON_BN_CLICKED(ui::IDOK, &CCloseOrderDlg::OnBnClickedOk)
ON_BN_CLICKED(CCloseOrderDlg::IDC_CANCEL_ORDER, &CCloseOrderDlg::OnBnClickedCancelOrder)
END_MESSAGE_MAP()

CCloseOrderDlg::CCloseOrderDlg(ui::CWnd* pParent)
    : CCloseOrderFormDlg({IDD, "平仓挂单", 277, 147, "合约号：", "新增", true}, pParent,
                         trade_roads::close_order) {}

CCloseOrderDlg::~CCloseOrderDlg() { wait_for_worker(); }

// Closing a bought position sells.
bool CCloseOrderDlg::sells() const { return side == "买"; }

void CCloseOrderDlg::DoDataExchange(ui::CDataExchange* pDX) {
    CCloseOrderFormDlg::DoDataExchange(pDX);
    if (!pDX->m_bSaveAndValidate) {
        SetDlgItemText(IDC_NUMBER, contract_no);
        SetDlgItemText(IDC_SIDE, side);
    }
}

ui::BOOL CCloseOrderDlg::OnInitDialog() {
    CCloseOrderFormDlg::OnInitDialog();
    const double close = to_double(close_rate);
    const double tp = to_double(take_profit);
    const double sl = to_double(stop_loss);
    // Without a record the pair has no decimals of its own, and no band to show; nor before
    // its first quote, when the row shows no close rate to centre one on (also when the quote
    // arrived after the row last read it: the next tick brings the band).
    const std::optional<product_quote> quote = get_order_frame().quote_of(pair);
    const int decimals = quote ? quote->decimals : 4;
    const bool no_rates = tp == 0 && sl == 0;
    // Two rates of 0 say the position has no close order. A blank is no rate of 0 but one the
    // row received none of: the order the row names stays, to be changed or cancelled, since
    // the server takes no second one.
    if (no_rates && !take_profit.empty() && !stop_loss.empty()) {
        order_no.clear();
    }
    init_conditions(decimals, no_rates ? close : sl, no_rates ? close : tp,
                    quote && quote->prices && close_rate != no_figure_text
                        ? std::optional<double>(close)
                        : std::nullopt);
    SetDlgItemText(ui::IDOK, order_no.empty() ? "新增" : "变更");
    set_busy(false);
    GotoDlgCtrl(focus_take_profit != 0 ? &tp_edit : &sl_edit);
    return ui::FALSE;
}

void CCloseOrderDlg::OnBnClickedOk() {
    if (is_working() || is_busy()) {
        return;  // a second OK while a trade runs or the cancel question is open
    }
    set_road(order_no.empty() ? trade_roads::close_order : trade_roads::modify_close);
    start_trade();
}

void CCloseOrderDlg::OnBnClickedCancelOrder() {
    // The busy flag of a running worker is that worker's to clear, never the question's.
    if (order_no.empty() || is_busy() || is_working()) {
        return;
    }
    set_busy(true);
    const int answer = show_message({this, prefixed_text_with("1301", ui::html_escape(order_no)),
                                     static_cast<int>(ui::MB_OKCANCEL | ui::MB_ICONQUESTION)});
    if (answer != ui::IDOK) {
        set_busy(false);
        return;
    }
    set_road(trade_roads::cancel_order);
    start_busy_trade();
}

void CCloseOrderDlg::run_trade() {
    if (cancelling(road())) {
        run_cancel();
    } else {
        run_order();
    }
}

void CCloseOrderDlg::run_order() { CCloseOrderFormDlg::run_trade(); }

void CCloseOrderDlg::run_cancel() {
    run_checks_in_worker(
        [](std::string&) { return true; },
        [this](Json::Value& reply) { return get_core_txn_sender().cancel_order(order_no, reply); });
}

trade_operation CCloseOrderDlg::validate(std::string& message) {
    order_frame& frame = get_order_frame();
    priced_quote quote;
    std::string sl;
    std::string tp;
    if (!check_trade_gate(frame, message) || !check_quote(frame, pair, "1103", message, quote) ||
        !check_rates(quote, "1101", "1102", message, sl, tp)) {
        return {};
    }
    if (order_no.empty()) {
        return [this, sl, tp](Json::Value& reply) {
            return get_core_txn_sender().place_close_order(pair, direction_code(), contract_no, sl,
                                                           tp, reply);
        };
    }
    return [this, sl, tp](Json::Value& reply) {
        return get_core_txn_sender().modify_order(order_no, sl, tp, pair, direction_code(), lots,
                                                  "1", reply);
    };
}

void CCloseOrderDlg::enable_controls() {
    CCloseOrderFormDlg::enable_controls();
    enable_item(IDC_CANCEL_ORDER, !is_busy() && !order_no.empty());
}

std::vector<std::string> CCloseOrderDlg::success_fields(const Json::Value& reply) {
    if (cancelling(road())) {
        return {reply_text(reply, "GDLSH")};
    }
    if (modifying(road())) {
        return modify_log_fields(reply);
    }
    return {reply_text(reply, "DYHB") + reply_text(reply, "DEHB"),
            reply_text(reply, "MMFX"),
            reply_text(reply, "YLHL"),
            reply_text(reply, "ZSHL"),
            reply_text(reply, "JYSL"),
            reply_text(reply, "GPLSH")};
}

void CCloseOrderDlg::show_receipt(const Json::Value& reply) {
    if (cancelling(road())) {
        COrderCancleRetDlg receipt(this);
        receipt.set_reply(&reply);
        receipt.DoModal();
    } else if (modifying(road())) {
        CUpdateCloseOrderRetDlg receipt(this);
        receipt.set_reply(&reply);
        receipt.DoModal();
    } else {
        CCloseOrderRetDlg receipt(this);
        receipt.set_reply(&reply);
        receipt.DoModal();
    }
}
