/*
 * Closes one open position at the live rate. update_price may run on any thread: it stores the
 * formatted close rate under m_rate_lock and posts at most one repaint message. OnRateChanged
 * handles that message on the user-interface thread and copies the stored rate into the bold
 * label. OK copies the tolerance points out of the edit and starts the trade. validate checks, in
 * order, the gate, the points and the quote, then returns the operation that sends the close.
 */
#include "qrx_client/orders/instant_close_dlg.h"

#include <mutex>

#include "platform/ui/core/control_defs.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/config/price_text.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/net/txn/core_txn_sender.h"
#include "qrx_client/orders/order_frame.h"
#include "qrx_client/orders/order_receipt_dlg.h"
#include "qrx_client/orders/trade_checks.h"

namespace {

// The close rate changed under the lock: the label shows it again.
constexpr ui::UINT WM_RATE_CHANGED = ui::WM_USER + 41;

// Each row advances y by 15, except the close-rate row, which takes 18 with a 14-high value for
// its larger font. Trace: rows at 10, 25, 40, 55, 70, 88 and 103; points at 118; the separator at
// 138; buttons at 145, ending at 159 inside the 170 height.
void register_instant_close_dlg_template() {
    static std::once_flag once;
    std::call_once(once, [] {
        const ui::DWORD label = ui::WS_VISIBLE | ui::SS_RIGHT;
        const ui::DWORD value = ui::WS_VISIBLE | ui::SS_LEFT | ui::SS_NOPREFIX;
        const ui::DWORD button = ui::WS_VISIBLE | ui::WS_TABSTOP;
        std::vector<ui::dialog_item> items;
        const struct {
            const char* caption;
            int id;
        } rows[] = {{"合约号：", CInstantCloseDlg::IDC_CONTRACT},
                    {"货币对：", CInstantCloseDlg::IDC_PRODUCT},
                    {"持仓部位：", CInstantCloseDlg::IDC_POSITION_SIDE},
                    {"开仓汇率：", CInstantCloseDlg::IDC_OPEN_RATE},
                    {"即时平仓汇率：", CInstantCloseDlg::IDC_CLOSE_RATE},
                    {"平仓方向：", CInstantCloseDlg::IDC_CLOSE_SIDE},
                    {"交易手数：", CInstantCloseDlg::IDC_LOTS}};
        int y = 10;
        for (const auto& row : rows) {
            const bool rate = row.id == CInstantCloseDlg::IDC_CLOSE_RATE;
            items.push_back({"Static", 0, row.caption, 7, y + (rate ? 2 : 0), 70, 10, label});
            items.push_back({"Static", row.id, "", 82, y, 108, rate ? 14 : 10, value});
            y += rate ? 18 : 15;
        }
        items.push_back({"Static", 0, "容忍点差：", 7, y + 2, 70, 10, label});
        items.push_back({"Edit", CInstantCloseDlg::IDC_POINTS, "", 82, y, 60, 13,
                         button | ui::WS_BORDER | ui::ES_AUTOHSCROLL});
        y += 20;
        items.push_back({"Static", 0, "", 7, y, 184, 1, ui::WS_VISIBLE | ui::SS_ETCHEDHORZ});
        y += 7;
        items.push_back({"Button", ui::IDOK, "确定", 84, y, 50, 14, button | ui::BS_DEFPUSHBUTTON});
        items.push_back({"Button", ui::IDCANCEL, "关闭", 141, y, 50, 14, button});
        ui::register_dialog_template({CInstantCloseDlg::IDD, "即时平仓",
                                      ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, 0, 0, 0, 198,
                                      170, "宋体", 9, std::move(items)});
    });
}

// A bought position is closed by selling.
bool bought(const std::string& position_side) { return position_side == "买"; }

}  // namespace

BEGIN_MESSAGE_MAP(CInstantCloseDlg, CTradeDlg)
ON_BN_CLICKED(ui::IDOK, &CInstantCloseDlg::OnBnClickedOk)
ON_MESSAGE(WM_RATE_CHANGED, &CInstantCloseDlg::OnRateChanged)
END_MESSAGE_MAP()

CInstantCloseDlg::CInstantCloseDlg(ui::CWnd* pParent)
    : CTradeDlg(IDD, pParent, trade_roads::instant_close) {
    register_instant_close_dlg_template();
}

// The operation returned by validate captures this, so the worker must be done before members go.
CInstantCloseDlg::~CInstantCloseDlg() { wait_for_worker(); }

void CInstantCloseDlg::preset_close_rate(const std::string& rate) {
    std::lock_guard hold(m_rate_lock);
    m_close_rate = rate;
}

std::string CInstantCloseDlg::close_rate() const {
    std::lock_guard hold(m_rate_lock);
    return m_close_rate;
}

// Codes other than product_code are ignored. A bought position takes the sell price, any other
// side the buy price. A non-price quote stores no_figure_text.
void CInstantCloseDlg::update_price(const std::string& code, double sell, double buy,
                                    int decimals) {
    if (code != product_code) {
        return;
    }
    // A quote not above 0 is no rate to close at: the label shows none.
    preset_close_rate(quote_is_price(sell, buy)
                          ? fixed_point_text(bought(position_side) ? sell : buy,
                                             rate_decimals(decimals))
                          : no_figure_text);
    // One repaint request at a time; a window that is gone (or not yet made) drops it.
    if (!m_repaint_pending.exchange(true) && !PostMessage(WM_RATE_CHANGED)) {
        m_repaint_pending = false;
    }
}

ui::LRESULT CInstantCloseDlg::OnRateChanged(ui::WPARAM, ui::LPARAM) {
    // The flag is cleared before the rate is read. A price stored after the read then posts a
    // fresh message instead of being lost.
    m_repaint_pending = false;
    m_close_rate_label.SetWindowText(close_rate());
    return 0;
}

void CInstantCloseDlg::DoDataExchange(ui::CDataExchange* pDX) {
    CTradeDlg::DoDataExchange(pDX);
    ui::DDX_Control(pDX, IDC_CLOSE_RATE, m_close_rate_label);
    ui::DDX_Control(pDX, IDC_POINTS, m_points_edit);
    // This moves the points both ways: into the edit on show, and back into tolerance_points on
    // save.
    ui::DDX_Text(pDX, IDC_POINTS, tolerance_points);
    // The position's texts are only shown, never read back: the price thread reads the
    // product and the side at any time. The close rate is the pushed prices' own.
    if (!pDX->m_bSaveAndValidate) {
        SetDlgItemText(IDC_CONTRACT, contract_id);
        SetDlgItemText(IDC_PRODUCT, product_code);
        SetDlgItemText(IDC_POSITION_SIDE, position_side);
        SetDlgItemText(IDC_OPEN_RATE, open_rate);
        SetDlgItemText(IDC_CLOSE_SIDE, close_side);
        SetDlgItemText(IDC_LOTS, lots);
        m_close_rate_label.SetWindowText(close_rate());
    }
}

ui::BOOL CInstantCloseDlg::OnInitDialog() {
    CTradeDlg::OnInitDialog();
    // The font is a member because the label keeps using it for as long as the window lives.
    m_rate_font.CreateFont(20, 0, 0, 0, ui::FW_BOLD, ui::FALSE, ui::FALSE, 0, ui::GB2312_CHARSET,
                           ui::OUT_DEFAULT_PRECIS, ui::CLIP_DEFAULT_PRECIS, ui::DEFAULT_QUALITY,
                           ui::FF_SWISS, "新宋体");
    m_close_rate_label.SetFont(&m_rate_font);
    set_busy(false);
    return ui::TRUE;
}

void CInstantCloseDlg::OnBnClickedOk() {
    if (is_working() || is_busy()) {
        return;  // the worker reads the points the data exchange writes; a busy dialog is ending
    }
    // This copies the edit into tolerance_points before the worker reads it. The guard above keeps
    // this from writing while a worker runs.
    UpdateData(ui::TRUE);
    start_trade();
}

trade_operation CInstantCloseDlg::validate(std::string& message) {
    order_frame& frame = get_order_frame();
    const std::string points = trimmed_field(tolerance_points);
    priced_quote quote;
    if (!check_trade_gate(frame, message) ||
        !check_points(points, {"0701", "0702", "0703"}, message) ||
        !check_quote(frame, product_code, "0706", message, quote)) {
        return {};
    }
    // The closing direction is the opposite of the position: "卖" closes by buying, any other side
    // by selling.
    const std::string direct = position_side == "卖" ? DIRECTION_BUY : DIRECTION_SELL;
    // The member the pushed prices keep, which the label shows: the label's window may already
    // be gone, and its text is only a picture of the rate.
    const std::string rate = dealing_rate(close_rate(), quote, bought(position_side));
    // direct, points and rate are copied into the operation. product_code, contract_id and lots
    // are read through this when it runs.
    return [this, direct, points, rate](Json::Value& reply) {
        return get_core_txn_sender().instant_close(product_code, direct, contract_id, lots, points,
                                                   rate, reply);
    };
}

void CInstantCloseDlg::enable_controls() {
    // Only the points, OK and Cancel can change state; every other field is static text.
    for (int id : {IDC_POINTS, ui::IDOK, ui::IDCANCEL}) {
        enable_item(id, !is_busy());
    }
}

std::vector<std::string> CInstantCloseDlg::success_fields(const Json::Value& reply) {
    // The fields are: the product, the closing side, then the reply's "PPHL", "YHDC" and "HYH"
    // texts, in that order.
    return {product_code, bought(position_side) ? "卖" : "买", reply_text(reply, "PPHL"),
            reply_text(reply, "YHDC"), reply_text(reply, "HYH")};
}

void CInstantCloseDlg::show_receipt(const Json::Value& reply) {
    CInstantCloseRetDlg receipt(this);
    receipt.set_reply(&reply);
    // The receipt gets the product code as well as the reply.
    receipt.set_product(product_code);
    receipt.DoModal();
}
