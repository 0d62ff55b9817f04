/*
 * Lets the user give a pending open order a new trigger rate. The dialog template is registered
 * once per process when the first dialog is built. OnInitDialog sets the rate field's decimal
 * places from the product's quote and seeds the spin with the preset open rate. OK hands over to
 * the base class's gated run, whose run_trade builds two closures that share locals by reference:
 * checks reads the spin and validates it against the live price, and send sends the change. The
 * remaining overrides decide the enabled controls and the receipt's fields and window.
 */
#include "qrx_client/orders/update_open_order_dlg.h"

#include <mutex>
#include <optional>

#include "platform/ui/core/control_defs.h"
#include "platform/ui/desktop/cursor.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/config/price_text.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/foundation/util/string_util.h"
#include "qrx_client/net/txn/core_txn_sender.h"
#include "qrx_client/orders/order_frame.h"
#include "qrx_client/orders/order_receipt_dlg.h"
#include "qrx_client/orders/trade_checks.h"

namespace {

// The order type of a pending open order in a modification.
const std::string ORDER_TYPE_OPEN = "0";

// std::call_once registers the template only once, however many dialogs are built and on whatever
// thread.
void register_update_open_order_dlg_template() {
    static std::once_flag once;
    std::call_once(once, [] {
        const ui::DWORD label = ui::WS_VISIBLE | ui::SS_RIGHT;
        const ui::DWORD text = ui::WS_VISIBLE | ui::SS_LEFT | ui::SS_NOPREFIX;
        const ui::DWORD field =
            ui::WS_VISIBLE | ui::WS_TABSTOP | ui::WS_BORDER | ui::ES_AUTOHSCROLL;
        const ui::DWORD button = ui::WS_VISIBLE | ui::WS_TABSTOP;
        ui::register_dialog_template(
            {CUpdateOpenOrderDlg::IDD,
             "开仓挂单修改",
             ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU,
             0,
             0,
             0,
             232,
             141,
             "宋体",
             9,
             {
                 {"Static", 0, "挂单流水号：", 10, 14, 62, 10, label},
                 {"Static", CUpdateOpenOrderDlg::IDC_ORDER_NO, "", 76, 14, 140, 10, text},
                 {"Static", 0, "货币对：", 10, 32, 62, 10, label},
                 {"Static", CUpdateOpenOrderDlg::IDC_PAIR, "", 76, 32, 140, 10, text},
                 {"Static", 0, "买卖方向：", 10, 50, 62, 10, label},
                 {"Static", CUpdateOpenOrderDlg::IDC_DIRECTION, "", 76, 50, 140, 10, text},
                 {"Static", 0, "开仓汇率：", 10, 68, 62, 10, label},
                 {"Edit", CUpdateOpenOrderDlg::IDC_RATE, "", 76, 66, 88, 13, field},
                 {"msctls_updown32", CUpdateOpenOrderDlg::IDC_RATE_SPIN, "", 164, 66, 12, 13,
                  ui::WS_VISIBLE},
                 {"Static", 0, "交易手数：", 10, 88, 62, 10, label},
                 {"Static", CUpdateOpenOrderDlg::IDC_LOTS, "", 76, 88, 140, 10, text},
                 {"Static", 0, "", 7, 114, 218, 1, ui::WS_VISIBLE | ui::SS_ETCHEDHORZ},
                 {"Button", ui::IDOK, "确定", 112, 121, 50, 14, button | ui::BS_DEFPUSHBUTTON},
                 {"Button", ui::IDCANCEL, "关闭", 172, 121, 50, 14, button},
             }});
    });
}

}  // namespace

BEGIN_MESSAGE_MAP(CUpdateOpenOrderDlg, CTradeDlg)
ON_BN_CLICKED(ui::IDOK, &CUpdateOpenOrderDlg::OnBnClickedOk)
END_MESSAGE_MAP()

CUpdateOpenOrderDlg::CUpdateOpenOrderDlg(ui::CWnd* pParent)
    : CTradeDlg(IDD, pParent, trade_roads::update_open_order) {
    register_update_open_order_dlg_template();
}

CUpdateOpenOrderDlg::~CUpdateOpenOrderDlg() { wait_for_worker(); }

void CUpdateOpenOrderDlg::DoDataExchange(ui::CDataExchange* pDX) {
    CTradeDlg::DoDataExchange(pDX);
    ui::DDX_Control(pDX, IDC_RATE, m_rate_edit);
    ui::DDX_Control(pDX, IDC_RATE_SPIN, m_rate_spin);
    ui::DDX_Text(pDX, IDC_ORDER_NO, order_no);
    ui::DDX_Text(pDX, IDC_PAIR, pair);
    ui::DDX_Text(pDX, IDC_DIRECTION, direction);
    ui::DDX_Text(pDX, IDC_LOTS, lots);
}

ui::BOOL CUpdateOpenOrderDlg::OnInitDialog() {
    CTradeDlg::OnInitDialog();
    // The page offers only the session's products; a pair without a record keeps 4 places.
    const std::optional<product_quote> quote = get_order_frame().quote_of(pair);
    const int decimals = rate_decimals(quote ? quote->decimals : product_quote{}.decimals);
    m_rate_edit.SetDecimalPlaces(decimals);
    // The edit accepts rates from 0 up to 1e9.
    m_rate_edit.SetRange(0, 1e9);
    m_rate_spin.SetBuddy(&m_rate_edit);
    // The spin starts at the preset open rate, parsed as a double, and uses the same decimal
    // places as the edit, so both show the same precision.
    set_rate_spin(m_rate_spin, decimals, to_double(open_rate));
    set_busy(false);
    // FALSE pushes the presets (number, pair, direction, lots) into their static fields.
    UpdateData(ui::FALSE);
    return ui::TRUE;
}

void CUpdateOpenOrderDlg::OnBnClickedOk() { start_gated_trade(); }

void CUpdateOpenOrderDlg::run_trade() {
    const ui::CWaitCursor hourglass;
    order_frame& frame = get_order_frame();
    std::string rate_text;
    bool buy = false;
    bool limit = false;
    bool rate_refused = false;
    // This closure fills rate_text, buy, limit and rate_refused; send reads buy, limit and
    // rate_text, so it depends on a successful checks run.
    const auto checks = [&](std::string& message) {
        // The rate comes from the spin's position, not from the edit's text; "%f" writes six
        // decimals, so 1.2345 becomes "1.234500".
        const double rate = m_rate_spin.GetPos();
        rate_text = string_format("%f", rate);
        priced_quote quote;
        if (!check_quote(frame, pair, "0908", message, quote)) {
            return false;
        }
        buy = direction == LABEL_BUY;
        // A buy order is compared with the quote's buy price, anything else with its sell price.
        const double reference = buy ? quote.buy : quote.sell;
        if (!check_open_trigger(pair, rate, reference, rate_decimals(quote.decimals), "0901",
                                "0902", message)) {
            rate_refused = true;
            return false;
        }
        limit = is_limit_trigger(rate, reference, buy);
        return true;
    };
    const auto send = [&](Json::Value& reply) {
        // The rate goes into exactly one of the two rate arguments and the other gets "0": the
        // second when the trigger is a limit, the first otherwise.
        return get_core_txn_sender().modify_order(
            order_no, limit ? "0" : rate_text, limit ? rate_text : "0", pair,
            buy ? DIRECTION_BUY : DIRECTION_SELL, lots, ORDER_TYPE_OPEN, reply);
    };
    run_checks_in_worker(checks, send);
    if (rate_refused) {
        m_rate_spin.SetFocus();
    }
}

void CUpdateOpenOrderDlg::enable_controls() {
    const bool idle = !is_busy();
    // While busy, the rate field, its spin and both buttons are disabled together, so neither a
    // second send nor closing can start mid-run.
    for (int id : {IDC_RATE, IDC_RATE_SPIN, ui::IDOK, ui::IDCANCEL}) {
        enable_item(id, idle);
    }
}

std::vector<std::string> CUpdateOpenOrderDlg::success_fields(const Json::Value& reply) {
    // DYYLHL is shown when it parses above zero, otherwise DYZSHL; for example a reply with DYYLHL
    // "0" shows DYZSHL.
    const std::string limit = reply_text(reply, "DYYLHL");
    return {pair, direction, to_double(limit) > 0 ? limit : reply_text(reply, "DYZSHL"),
            reply_text(reply, "JYSL"), reply_text(reply, "GPLSH")};
}

void CUpdateOpenOrderDlg::show_receipt(const Json::Value& reply) {
    CUpdateOpenOrderRetDlg receipt(this);
    // The receipt keeps only a pointer to the reply, which stays valid because the receipt is
    // modal and ends before this call returns.
    receipt.set_reply(&reply);
    receipt.DoModal();
}
