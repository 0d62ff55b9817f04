/*
 * The update dialog's half of the shared close-order form: sells() follows the order's own
 * direction, the number and direction fields show the row's values, and the condition fields start
 * from the existing rates or, when both are "0", from the live price of the order's side. OK
 * starts the gated trade, whose worker checks the quote and the two rates and then sends the
 * modification with the checked texts; the reply feeds the log fields and a modal receipt.
 */
#include "qrx_client/orders/close_order_update_dlg.h"

#include <optional>

#include "platform/ui/core/control_defs.h"
#include "qrx_client/foundation/config/price_text.h"
#include "qrx_client/net/txn/core_txn_sender.h"
#include "qrx_client/orders/order_frame.h"
#include "qrx_client/orders/order_receipt_dlg.h"
#include "qrx_client/orders/pending_orders.h"
#include "qrx_client/orders/trade_checks.h"

IMPLEMENT_DYNAMIC(CCloseOrederUpdateDlg, ui::CDialog)

BEGIN_MESSAGE_MAP(CCloseOrederUpdateDlg, CCloseOrderFormDlg)
ON_BN_CLICKED(ui::IDOK, &CCloseOrederUpdateDlg::OnBnClickedOk)
END_MESSAGE_MAP()

CCloseOrederUpdateDlg::CCloseOrederUpdateDlg(ui::CWnd* pParent)
    : CCloseOrderFormDlg({IDD, "平仓挂单修改", 271, 153, "挂单流水号：", "确定", false}, pParent,
                         trade_roads::update_close) {}

CCloseOrederUpdateDlg::~CCloseOrederUpdateDlg() { wait_for_worker(); }

// An order that buys closes a sold position; any other sells.
bool CCloseOrederUpdateDlg::sells() const { return direction != "买"; }

void CCloseOrederUpdateDlg::DoDataExchange(ui::CDataExchange* pDX) {
    CCloseOrderFormDlg::DoDataExchange(pDX);
    if (!pDX->m_bSaveAndValidate) {
        SetDlgItemText(IDC_NUMBER, order_no);
        SetDlgItemText(IDC_SIDE, direction);
    }
}

ui::BOOL CCloseOrederUpdateDlg::OnInitDialog() {
    CCloseOrderFormDlg::OnInitDialog();
    // Without a record the pair has no decimals and no price of its own, and before its first
    // quote no price: either way there is no band to show.
    const std::optional<product_quote> quote = get_order_frame().quote_of(pair);
    // Without a product record the fields take 4 decimals.
    const int decimals = quote ? quote->decimals : 4;
    std::optional<double> reference;
    if (quote && quote->prices) {
        reference = sells() ? quote->prices->sell : quote->prices->buy;
    }
    const double tp = to_double(take_profit);
    const double sl = to_double(stop_loss);
    // Only when both existing rates are zero do both spins start at the reference price (or 0
    // without one); with one rate set, e.g. stop_loss "1.0800" and take_profit "0", the spins show
    // 1.0800 and 0.
    const bool none = tp == 0 && sl == 0;
    const double at = reference.value_or(0);
    init_conditions(decimals, none ? at : sl, none ? at : tp, reference);
    // Clearing busy lets enable_controls lay out the boxes, fields and buttons by the two
    // conditions.
    set_busy(false);
    return ui::TRUE;
}

void CCloseOrederUpdateDlg::OnBnClickedOk() { start_gated_trade(); }

void CCloseOrederUpdateDlg::run_trade() { run_order(); }

void CCloseOrederUpdateDlg::run_order() {
    std::string sl;
    std::string tp;
    run_checks_in_worker(
        [&](std::string& message) {
            // check_quote runs first and fills `quote`; a refusal stops the && chain, so
            // check_rates never runs and the message is the quote's.
            priced_quote quote;
            return check_quote(get_order_frame(), pair, "1103", message, quote) &&
                   check_rates(quote, "1201", "1202", message, sl, tp);
        },
        [&](Json::Value& reply) {
            // direction_code gives "B" when sells() holds, else "O"; the lots are the preset ones
            // from the row.
            return get_core_txn_sender().modify_order(order_no, sl, tp, pair, direction_code(),
                                                      lots, "1", reply);
        });
}

std::vector<std::string> CCloseOrederUpdateDlg::success_fields(const Json::Value& reply) {
    return modify_log_fields(reply);
}

void CCloseOrederUpdateDlg::show_receipt(const Json::Value& reply) {
    // The receipt keeps a pointer to `reply`, which stays alive for the whole modal run.
    CUpdateCloseOrderRetDlg receipt(this);
    receipt.set_reply(&reply);
    receipt.DoModal();
}
