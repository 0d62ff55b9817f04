/*
 * Implements the shared close-order form: a stop-loss and a take-profit rate, each with a check
 * box, an edit, a spin and a text giving its allowed range. The constructor registers the template
 * for the layout's id, once per id. update_price rewrites both range texts under m_range_lock and
 * posts WM_RANGES_CHANGED, so the user-interface thread shows them. A subclass's OnInitDialog
 * calls init_conditions once the controls are attached, and validation calls check_rates, which
 * tests each checked rate against a band centred on the quote.
 */
#include "qrx_client/orders/close_order_form.h"

#include <cstdio>
#include <set>

#include "platform/ui/core/control_defs.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/config/price_band.h"
#include "qrx_client/foundation/config/price_text.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/orders/trade_checks.h"
#include "qrx_client/session/product_stores.h"

namespace {

// The range texts changed under the lock: the statics show them again.
constexpr ui::UINT WM_RANGES_CHANGED = ui::WM_USER + 43;

// The static set makes a call for an id already registered return at once; the mutex guards it
// when dialogs are built on different threads. Buttons are laid right to left from right = width -
// 10: for width 277 and height 147, 取消 is at x 217, 撤销 at 159 and OK at 101 (159 without 撤销), all
// at y 125.
void register_template(const ui::UINT id, const char* caption, int width, int height,
                       const char* number_label, const char* ok_caption, bool cancel_order) {
    static std::mutex lock;
    static std::set<ui::UINT> made;
    std::lock_guard hold(lock);
    if (!made.insert(id).second) {
        return;
    }
    using form = CCloseOrderFormDlg;
    const ui::DWORD label = ui::WS_VISIBLE | ui::SS_RIGHT;
    // SS_NOPREFIX shows an ampersand in a value as itself, not as an underline marker.
    const ui::DWORD value = ui::WS_VISIBLE | ui::SS_LEFT | ui::SS_NOPREFIX;
    const ui::DWORD box = ui::WS_VISIBLE | ui::WS_TABSTOP | ui::BS_CHECKBOX;
    const ui::DWORD field = ui::WS_VISIBLE | ui::WS_TABSTOP | ui::WS_BORDER | ui::ES_AUTOHSCROLL;
    const ui::DWORD spin = ui::WS_VISIBLE | ui::UDS_ARROWKEYS;
    const ui::DWORD button = ui::WS_VISIBLE | ui::WS_TABSTOP;
    const int right = width - 10;
    std::vector<ui::dialog_item> items{
        {"Static", 0, number_label, 8, 12, 62, 10, label},
        {"Static", form::IDC_NUMBER, "", 72, 12, 80, 10, value},
        {"Static", 0, "货币对：", 150, 12, 50, 10, label},
        {"Static", form::IDC_PAIR, "", 202, 12, right - 202, 10, value},
        {"Static", 0, "持仓部位：", 8, 28, 62, 10, label},
        {"Static", form::IDC_SIDE, "", 72, 28, 80, 10, value},
        {"Static", 0, "开仓汇率：", 150, 28, 50, 10, label},
        {"Static", form::IDC_OPEN_RATE, "", 202, 28, right - 202, 10, value},
        {"Static", 0, "交易手数：", 8, 44, 62, 10, label},
        {"Static", form::IDC_LOTS, "", 72, 44, 80, 10, value},
        {"Button", form::IDC_STOP_LOSS_BOX, "止损汇率：", 14, 66, 56, 12, box},
        {"Edit", form::IDC_STOP_LOSS, "", 72, 65, 66, 13, field},
        {"msctls_updown32", form::IDC_STOP_LOSS_SPIN, "", 138, 65, 10, 13, spin},
        {"Static", form::IDC_STOP_LOSS_RANGE, "", 154, 67, right - 154, 10, value},
        {"Button", form::IDC_TAKE_PROFIT_BOX, "止盈汇率：", 14, 86, 56, 12, box},
        {"Edit", form::IDC_TAKE_PROFIT, "", 72, 85, 66, 13, field},
        {"msctls_updown32", form::IDC_TAKE_PROFIT_SPIN, "", 138, 85, 10, 13, spin},
        {"Static", form::IDC_TAKE_PROFIT_RANGE, "", 154, 87, right - 154, 10, value},
        {"Static", 0, "", 7, height - 32, width - 14, 1, ui::WS_VISIBLE | ui::SS_ETCHEDHORZ},
    };
    const int y = height - 22;
    int x = right - 50;
    items.push_back({"Button", ui::IDCANCEL, "取消", x, y, 50, 14, button});
    if (cancel_order) {
        x -= 58;
        items.push_back({"Button", form::IDC_CANCEL_ORDER, "撤销", x, y, 50, 14, button});
    }
    x -= 58;
    items.push_back({"Button", ui::IDOK, ok_caption, x, y, 50, 14, button | ui::BS_DEFPUSHBUTTON});
    ui::register_dialog_template({id, caption, ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, 0, 0,
                                  0, width, height, "宋体", 9, std::move(items)});
}

}  // namespace

// Bounds around reference from price_band; selling and buying closes take its two pairs of bounds
// in opposite order.
close_order_ranges close_ranges(const std::string& pair, double reference, int decimals,
                                bool sells) {
    const auto band = price_band(pair.c_str(), reference, decimals);
    if (sells) {
        return {band[0], band[1], band[2], band[3]};
    }
    return {band[2], band[3], band[0], band[1]};
}

BEGIN_MESSAGE_MAP(CCloseOrderFormDlg, CTradeDlg)
ON_BN_CLICKED(CCloseOrderFormDlg::IDC_STOP_LOSS_BOX, &CCloseOrderFormDlg::OnBnClickedStopLoss)
ON_BN_CLICKED(CCloseOrderFormDlg::IDC_TAKE_PROFIT_BOX, &CCloseOrderFormDlg::OnBnClickedTakeProfit)
ON_MESSAGE(WM_RANGES_CHANGED, &CCloseOrderFormDlg::OnRangesChanged)
END_MESSAGE_MAP()

CCloseOrderFormDlg::CCloseOrderFormDlg(const form_layout& layout, ui::CWnd* pParent,
                                       const trade_road& road)
    : CTradeDlg(layout.id, pParent, road) {
    register_template(layout.id, layout.caption, layout.width, layout.height, layout.number_label,
                      layout.ok_caption, layout.cancel_order_button);
    // Default ranges at 4 decimals, so the range texts exist before any quote or init_conditions.
    set_ranges({}, 4);
}

CCloseOrderFormDlg::~CCloseOrderFormDlg() { wait_for_worker(); }

// Quotes for other pairs are ignored; the band centres on the sell price for a selling close and
// on the buy price otherwise.
void CCloseOrderFormDlg::update_price(const std::string& code, double sell, double buy,
                                      int decimals) {
    if (code != pair) {
        return;
    }
    const int d = rate_decimals(decimals);
    // A quote not above 0 gives no band to centre on.
    set_ranges(quote_is_price(sell, buy) ? close_ranges(pair, sells() ? sell : buy, d, sells())
                                         : close_order_ranges{},
               d);
    // One repaint request at a time; a window that is gone (or not yet made) drops it.
    if (!m_repaint_pending.exchange(true) && !PostMessage(WM_RANGES_CHANGED)) {
        // exchange(true) returns the earlier flag, so only the first tick after a redraw posts;
        // later ticks just update the texts that message will read. When posting fails the flag is
        // cleared, or no later tick could post again.
        m_repaint_pending = false;
    }
}

// Copied under m_range_lock, so the user-interface thread never reads a text a price thread is
// rewriting.
std::string CCloseOrderFormDlg::sl_range() const {
    std::lock_guard hold(m_range_lock);
    return m_sl_range;
}

std::string CCloseOrderFormDlg::tp_range() const {
    std::lock_guard hold(m_range_lock);
    return m_tp_range;
}

void CCloseOrderFormDlg::set_ranges(const close_order_ranges& ranges, int decimals) {
    std::lock_guard hold(m_range_lock);
    m_sl_range = range_text(ranges.stop_loss_low, ranges.stop_loss_high, decimals);
    m_tp_range = range_text(ranges.take_profit_low, ranges.take_profit_high, decimals);
}

void CCloseOrderFormDlg::show_ranges() {
    SetDlgItemText(IDC_STOP_LOSS_RANGE, sl_range());
    SetDlgItemText(IDC_TAKE_PROFIT_RANGE, tp_range());
}

ui::LRESULT CCloseOrderFormDlg::OnRangesChanged(ui::WPARAM, ui::LPARAM) {
    // The flag is cleared before the texts are read: a tick landing after the clear posts anew, so
    // its change is still shown; clearing after the read could drop it unseen.
    m_repaint_pending = false;
    show_ranges();
    return 0;
}

void CCloseOrderFormDlg::DoDataExchange(ui::CDataExchange* pDX) {
    CTradeDlg::DoDataExchange(pDX);
    ui::DDX_Control(pDX, IDC_STOP_LOSS_BOX, m_sl_box);
    ui::DDX_Control(pDX, IDC_TAKE_PROFIT_BOX, m_tp_box);
    ui::DDX_Control(pDX, IDC_STOP_LOSS, sl_edit);
    ui::DDX_Control(pDX, IDC_TAKE_PROFIT, tp_edit);
    ui::DDX_Control(pDX, IDC_STOP_LOSS_SPIN, sl_spin);
    ui::DDX_Control(pDX, IDC_TAKE_PROFIT_SPIN, tp_spin);
    // The texts are only shown, never read back: the price threads read the pair at any time.
    if (!pDX->m_bSaveAndValidate) {
        SetDlgItemText(IDC_PAIR, pair);
        SetDlgItemText(IDC_OPEN_RATE, open_rate);
        SetDlgItemText(IDC_LOTS, lots);
        show_ranges();
    }
}

// Needs the controls DoDataExchange attaches. Sets both edits and spins to the rate decimals and
// starting values, then the range texts: around reference when given, default ranges when not.
void CCloseOrderFormDlg::init_conditions(int decimals, double sl_value, double tp_value,
                                         std::optional<double> reference) {
    const int d = rate_decimals(decimals);
    for (CNumEdit* edit : {&sl_edit, &tp_edit}) {
        edit->SetDecimalPlaces(d);
    }
    sl_spin.SetBuddy(&sl_edit);
    tp_spin.SetBuddy(&tp_edit);
    set_rate_spin(sl_spin, d, sl_value);
    set_rate_spin(tp_spin, d, tp_value);
    set_ranges(reference ? close_ranges(pair, *reference, d, sells()) : close_order_ranges{}, d);
    show_ranges();
    enable_controls();
}

// Bounds come from the quote passed in, not the texts on screen. Only checked rates are read; the
// stop-loss is tested first, and its failure message is the one returned. Bounds are inclusive,
// and the negated test also fails a NaN. An unchecked rate goes out as 0 in six-decimal text.
bool CCloseOrderFormDlg::check_rates(const priced_quote& quote, const char* sl_code,
                                     const char* tp_code, std::string& message,
                                     std::string& sl_text, std::string& tp_text) {
    const int d = rate_decimals(quote.decimals);
    const close_order_ranges r = close_ranges(pair, sells() ? quote.sell : quote.buy, d, sells());
    double sl = 0;
    double tp = 0;
    if (sl_enabled) {
        sl = to_double(sl_edit.GetWindowText());
        if (!(sl >= r.stop_loss_low && sl <= r.stop_loss_high)) {
            message = range_message(sl_code, r.stop_loss_low, r.stop_loss_high, d);
            return false;
        }
    }
    if (tp_enabled) {
        tp = to_double(tp_edit.GetWindowText());
        if (!(tp >= r.take_profit_low && tp <= r.take_profit_high)) {
            message = range_message(tp_code, r.take_profit_low, r.take_profit_high, d);
            return false;
        }
    }
    sl_text = fixed_point_text(sl, 6);
    tp_text = fixed_point_text(tp, 6);
    return true;
}

std::string CCloseOrderFormDlg::direction_code() const {
    return sells() ? DIRECTION_SELL : DIRECTION_BUY;
}

// While busy every button and box is disabled. Checks are redrawn from the flags only when idle,
// and GetSafeHwnd skips a box not yet attached to a window; each edit and spin is enabled only
// when idle and its flag is set.
void CCloseOrderFormDlg::enable_controls() {
    const bool idle = !is_busy();
    for (int id : {ui::IDOK, ui::IDCANCEL, IDC_STOP_LOSS_BOX, IDC_TAKE_PROFIT_BOX}) {
        enable_item(id, idle);
    }
    const bool sl = sl_enabled;
    const bool tp = tp_enabled;
    if (idle) {
        if (m_sl_box.GetSafeHwnd() != 0) {
            m_sl_box.SetCheck(sl ? ui::BST_CHECKED : ui::BST_UNCHECKED);
        }
        if (m_tp_box.GetSafeHwnd() != 0) {
            m_tp_box.SetCheck(tp ? ui::BST_CHECKED : ui::BST_UNCHECKED);
        }
    }
    for (int id : {IDC_STOP_LOSS, IDC_STOP_LOSS_SPIN}) {
        enable_item(id, idle && sl);
    }
    for (int id : {IDC_TAKE_PROFIT, IDC_TAKE_PROFIT_SPIN}) {
        enable_item(id, idle && tp);
    }
}

// A BS_CHECKBOX button does not toggle itself, so the flag is flipped here and enable_controls
// draws the check.
void CCloseOrderFormDlg::OnBnClickedStopLoss() {
    sl_enabled = !sl_enabled;
    enable_controls();
}

void CCloseOrderFormDlg::OnBnClickedTakeProfit() {
    tp_enabled = !tp_enabled;
    enable_controls();
}
