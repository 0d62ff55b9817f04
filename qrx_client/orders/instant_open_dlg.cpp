#include "qrx_client/orders/instant_open_dlg.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <optional>

#include "platform/ui/core/control_defs.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/config/price_text.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/net/txn/core_txn_sender.h"
#include "qrx_client/net/txn/session_account_info.h"
#include "qrx_client/orders/order_frame.h"
#include "qrx_client/orders/order_receipt_dlg.h"
#include "qrx_client/orders/trade_checks.h"
#include "qrx_client/session/product_trade_defaults.h"

namespace {

// The rates changed under the lock: the label shows the checked direction's rate again.
constexpr ui::UINT WM_RATES_CHANGED = ui::WM_USER + 40;
constexpr int product_item_height = 20;

void register_instant_open_dlg_template() {
    static std::once_flag once;
    std::call_once(once, [] {
        const ui::DWORD label = ui::WS_VISIBLE | ui::SS_RIGHT;
        const ui::DWORD text = ui::WS_VISIBLE | ui::SS_LEFT | ui::SS_NOPREFIX;
        const ui::DWORD field =
            ui::WS_VISIBLE | ui::WS_TABSTOP | ui::WS_BORDER | ui::ES_AUTOHSCROLL;
        const ui::DWORD radio = ui::WS_VISIBLE | ui::WS_TABSTOP | ui::BS_AUTORADIOBUTTON;
        const ui::DWORD button = ui::WS_VISIBLE | ui::WS_TABSTOP;
        ui::register_dialog_template(
            {CInstantOpenDlg::IDD,
             "即时开仓",
             ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU,
             0,
             0,
             0,
             272,
             141,
             "宋体",
             9,
             {
                 {"Static", 0, "货币对：", 10, 14, 62, 10, label},
                 {"ComboBox", CInstantOpenDlg::IDC_PRODUCT, "", 76, 12, 130, 13,
                  ui::WS_VISIBLE | ui::WS_TABSTOP | ui::CBS_DROPDOWNLIST},
                 {"Static", 0, "买卖方向：", 10, 34, 62, 10, label},
                 {"Button", CInstantOpenDlg::IDC_SELL, "卖出", 76, 33, 44, 12, radio},
                 {"Button", CInstantOpenDlg::IDC_BUY, "买入", 126, 33, 44, 12, radio},
                 {"Static", 0, "即时汇率：", 10, 54, 62, 10, label},
                 {"Static", CInstantOpenDlg::IDC_RATE, "", 76, 52, 130, 14, text},
                 {"Static", 0, "交易手数：", 10, 76, 62, 10, label},
                 {"Edit", CInstantOpenDlg::IDC_LOTS, "", 76, 74, 60, 13, field},
                 {"Static", CInstantOpenDlg::IDC_HINT, "", 142, 76, 120, 10, text},
                 {"Static", 0, "容忍点差：", 10, 96, 62, 10, label},
                 {"Edit", CInstantOpenDlg::IDC_POINTS, "", 76, 94, 60, 13, field},
                 {"Static", 0, "", 7, 114, 258, 1, ui::WS_VISIBLE | ui::SS_ETCHEDHORZ},
                 {"Button", ui::IDOK, "确定", 152, 121, 50, 14, button | ui::BS_DEFPUSHBUTTON},
                 {"Button", ui::IDCANCEL, "关闭", 212, 121, 50, 14, button},
             }});
    });
}

std::string first_six(const std::string& text) { return text.substr(0, 6); }

// The whole lots in `quotient`, cut toward zero: none below one, and at most the largest count
// of 64 bits. A huge leverage and funds over a tiny lot's worth give finite quotients beyond
// it, whose conversion would be undefined.
std::int64_t whole_lots(double quotient) {
    constexpr double beyond_count = 9223372036854775808.0;  // 2^63
    if (!(quotient >= 1)) {
        return 0;
    }
    if (quotient >= beyond_count) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int64_t>(quotient);
}

// The value of one lot in US dollars (the metals' in renminbi): the contract size, times the
// rate unless the base currency is the dollar, converted through the quote currency's dollar
// rate when a store for it exists. None while that dollar rate is no price (not arrived, or
// not above 0): a lot's worth is not known until it is.
std::optional<double> lot_value(order_frame& frame, const std::string& code, int size,
                                double rate) {
    const std::string base = code.substr(0, 3);
    const std::string quote = code.size() >= 6 ? code.substr(3, 3) : std::string();
    if (base == "USD") {
        return size;
    }
    const double value = size * rate;
    if (code == "XAGCNY" || code == "XAUCNY" || quote == "USD") {
        return value;
    }
    if (const auto to_usd = frame.quote_of(quote + "USD")) {
        if (!to_usd->prices) {
            return std::nullopt;
        }
        return value * to_usd->prices->buy;
    }
    if (const auto from_usd = frame.quote_of("USD" + quote)) {
        if (!from_usd->prices) {
            return std::nullopt;
        }
        return value / from_usd->prices->sell;
    }
    return value;
}

}  // namespace

BEGIN_MESSAGE_MAP(CInstantOpenDlg, CTradeDlg)
ON_CBN_SELCHANGE(CInstantOpenDlg::IDC_PRODUCT, &CInstantOpenDlg::OnCbnSelchangeProduct)
ON_BN_CLICKED(CInstantOpenDlg::IDC_SELL, &CInstantOpenDlg::OnBnClickedSell)
ON_BN_CLICKED(CInstantOpenDlg::IDC_BUY, &CInstantOpenDlg::OnBnClickedBuy)
ON_BN_CLICKED(ui::IDOK, &CInstantOpenDlg::OnBnClickedOk)
ON_MESSAGE(WM_RATES_CHANGED, &CInstantOpenDlg::OnRatesChanged)
END_MESSAGE_MAP()

CInstantOpenDlg::CInstantOpenDlg(ui::CWnd* pParent)
    : CTradeDlg(IDD, pParent, trade_roads::instant_open) {
    register_instant_open_dlg_template();
}

CInstantOpenDlg::~CInstantOpenDlg() { wait_for_worker(); }

void CInstantOpenDlg::preset_rates(const std::string& sell, const std::string& buy) {
    std::lock_guard hold(m_rates_lock);
    m_sell_rate = sell;
    m_buy_rate = buy;
}

void CInstantOpenDlg::set_rates(const std::string& sell, const std::string& buy) {
    // A quote not above 0 is no rate to open at: the label shows none.
    const bool price = quote_is_price(figure_value(sell), figure_value(buy));
    {
        std::lock_guard hold(m_rates_lock);
        m_sell_rate = price ? sell : std::string();
        m_buy_rate = price ? buy : std::string();
        m_rate = m_sell_checked ? m_sell_rate : m_buy_rate;
    }
    // One repaint request at a time; a window that is gone (or not yet made) drops it.
    if (!m_repaint_pending.exchange(true) && !PostMessage(WM_RATES_CHANGED)) {
        m_repaint_pending = false;
    }
}

std::string CInstantOpenDlg::get_product() const {
    std::lock_guard hold(m_rates_lock);
    if (m_product.empty() && !product_list.empty()) {
        return first_six(product_list.front());
    }
    return m_product;
}

std::string CInstantOpenDlg::rate_text() const {
    std::lock_guard hold(m_rates_lock);
    return m_rate;
}

ui::LRESULT CInstantOpenDlg::OnRatesChanged(ui::WPARAM, ui::LPARAM) {
    m_repaint_pending = false;
    m_rate_label.SetWindowText(rate_text());
    // Made again at each tick: the funds and a lot's dollar worth change and become known or
    // unknown without a tick of their own, and a hint from what is gone would still read as
    // what the account affords.
    update_max_lots();
    return 0;
}

bool CInstantOpenDlg::has_rates() const {
    std::lock_guard hold(m_rates_lock);
    return quote_is_price(figure_value(m_sell_rate), figure_value(m_buy_rate));
}

void CInstantOpenDlg::DoDataExchange(ui::CDataExchange* pDX) {
    CTradeDlg::DoDataExchange(pDX);
    ui::DDX_Control(pDX, IDC_PRODUCT, m_product_box);
    ui::DDX_Control(pDX, IDC_SELL, m_sell_radio);
    ui::DDX_Control(pDX, IDC_RATE, m_rate_label);
    ui::DDX_Control(pDX, IDC_LOTS, m_lots_edit);
    ui::DDX_Control(pDX, IDC_POINTS, m_points_edit);
    ui::DDX_Text(pDX, IDC_LOTS, lots_text);
    ui::DDX_Text(pDX, IDC_POINTS, points_text);
}

ui::BOOL CInstantOpenDlg::OnInitDialog() {
    CTradeDlg::OnInitDialog();
    const cfg_mgr& settings = get_cfg_mgr();
    for (const std::string& code : product_list) {
        const int item = m_product_box.AddString(code + "   " + settings.pair_display_name(code));
        m_product_box.SetItemHeight(item, product_item_height);
    }
    m_product_box.SetCurSel(0);
    {
        std::lock_guard hold(m_rates_lock);
        m_product = first_six(m_product_box.GetWindowText());
    }
    const bool sell = direction == 1;
    m_sell_radio.SetCheck(sell ? ui::BST_CHECKED : ui::BST_UNCHECKED);
    static_cast<ui::CButton*>(GetDlgItem(IDC_BUY))
        ->SetCheck(sell ? ui::BST_UNCHECKED : ui::BST_CHECKED);
    m_sell_checked = sell;
    m_preset_sell = sell;
    if (!free_choice) {
        m_product_box.EnableWindow(ui::FALSE);
        GetDlgItem(sell ? IDC_BUY : IDC_SELL)->EnableWindow(ui::FALSE);
    }
    m_rate_font.CreateFont(20, 0, 0, 0, ui::FW_BOLD, ui::FALSE, ui::FALSE, 0, ui::GB2312_CHARSET,
                           ui::OUT_DEFAULT_PRECIS, ui::CLIP_DEFAULT_PRECIS, ui::DEFAULT_QUALITY,
                           ui::FF_SWISS, "新宋体");
    m_rate_label.SetFont(&m_rate_font);
    set_busy(false);
    show_rate_of_direction();
    update_max_lots();
    UpdateData(ui::FALSE);
    return ui::TRUE;
}

void CInstantOpenDlg::show_rate_of_direction() {
    std::string rate;
    {
        std::lock_guard hold(m_rates_lock);
        m_rate = m_sell_checked ? m_sell_rate : m_buy_rate;
        rate = m_rate;
    }
    m_rate_label.SetWindowText(rate);
}

void CInstantOpenDlg::OnCbnSelchangeProduct() {
    const std::string code = first_six(m_product_box.GetWindowText());
    {
        std::lock_guard hold(m_rates_lock);
        m_product = code;
    }
    std::string refusal;
    priced_quote quote;
    if (!check_quote(get_order_frame(), code, "0602", refusal, quote)) {
        // Another product's rate and lots would read as this one's.
        preset_rates("", "");
        show_rate_of_direction();
        update_max_lots();
        show(refusal);
        return;
    }
    const int decimals = rate_decimals(quote.decimals);
    preset_rates(fixed_point_text(quote.sell, decimals), fixed_point_text(quote.buy, decimals));
    show_rate_of_direction();
    const product_trade_defaults defaults = trade_defaults_of(code, *get_cfg_mgr().values());
    m_lots_edit.SetWindowText(defaults.lots);
    m_points_edit.SetWindowText(defaults.points);
    update_max_lots();
}

void CInstantOpenDlg::OnBnClickedSell() {
    if (m_sell_radio.GetCheck() == ui::BST_CHECKED) {
        m_sell_checked = true;
        direction = 1;
        show_rate_of_direction();
        update_max_lots();
    }
}

void CInstantOpenDlg::OnBnClickedBuy() {
    if (m_sell_radio.GetCheck() != ui::BST_CHECKED) {
        m_sell_checked = false;
        direction = 2;
        show_rate_of_direction();
        update_max_lots();
    }
}

void CInstantOpenDlg::update_max_lots() { SetDlgItemText(IDC_HINT, max_lots_hint()); }

std::string CInstantOpenDlg::max_lots_hint() const {
    // Without a price the product's lots are not known: another product's would read as its.
    if (!has_rates()) {
        return {};
    }
    const std::string code = get_product();
    const int size = get_cfg_mgr().get_contract_size(code.c_str());
    const std::string account = code == "XAGCNY" || code == "XAUCNY" ? "CNY" : "USD";
    order_frame& frame = get_order_frame();
    const std::optional<account_fund_record> record =
        get_session_account_info().funds.find(account);
    // An account the session holds no fund record of has no funds to count: its panel reads
    // "--", and "( 0 手)" would say it affords none.
    if (!record) {
        return {};
    }
    const double funds = frame.available_funds(account);
    const int ratio = record->leverage;
    double buy_rate = 0;
    {
        std::lock_guard hold(m_rates_lock);
        buy_rate = std::strtod(m_buy_rate.c_str(), nullptr);
    }
    const std::optional<double> value = lot_value(frame, code, size, buy_rate);
    // Nor while a lot's worth or the funds are: "( 0 手)" would say the account affords none.
    if (!value || !std::isfinite(funds)) {
        return {};
    }
    const std::int64_t lots = *value != 0 ? whole_lots(ratio * funds / *value) : 0;
    return "( " + std::to_string(lots) + " 手)";
}

void CInstantOpenDlg::OnBnClickedOk() { start_trade(); }

trade_operation CInstantOpenDlg::validate(std::string& message) {
    order_frame& frame = get_order_frame();
    if (!check_trade_gate(frame, message)) {
        return {};
    }
    const std::string code = first_six(m_product_box.GetWindowText());
    const std::string direct =
        m_sell_radio.GetCheck() == ui::BST_CHECKED ? DIRECTION_SELL : DIRECTION_BUY;
    const std::string lots = trimmed_field(m_lots_edit.GetWindowText());
    const std::string points = trimmed_field(m_points_edit.GetWindowText());
    priced_quote quote;
    if (!check_lots(lots, {"0603", "0604", "0605", "0606"}, message) ||
        !check_quote(frame, code, "0602", message, quote) ||
        !check_points(points, {"0607", "0608", "0609"}, message)) {
        return {};
    }
    // The member the pushed prices keep, which the label shows: the label's window may already
    // be gone, and its text is only a picture of the rate.
    const std::string rate = dealing_rate(rate_text(), quote, direct == DIRECTION_SELL);
    return [code, direct, rate, points, lots](Json::Value& reply) {
        return get_core_txn_sender().instant_open(code, direct, rate, points, lots, reply);
    };
}

void CInstantOpenDlg::enable_controls() {
    const bool idle = !is_busy();
    for (int id : {ui::IDOK, ui::IDCANCEL, IDC_POINTS, IDC_LOTS}) {
        enable_item(id, idle);
    }
    enable_item(IDC_PRODUCT, idle && free_choice);
    enable_item(IDC_SELL, idle && (free_choice || m_preset_sell));
    enable_item(IDC_BUY, idle && (free_choice || !m_preset_sell));
}

std::vector<std::string> CInstantOpenDlg::success_fields(const Json::Value& reply) {
    return {reply_text(reply, "DYHB") + reply_text(reply, "DEHB"), reply_text(reply, "MMFX"),
            reply_text(reply, "KPHL"), reply_text(reply, "JYSL"), reply_text(reply, "HYH")};
}

void CInstantOpenDlg::show_receipt(const Json::Value& reply) {
    dlg_instant_open_ret receipt(this);
    receipt.set_reply(&reply);
    receipt.DoModal();
}

namespace {

// What the frame holds while the dialog runs.
class instant_open_for_frame final : public instant_open_dialog {
public:
    instant_open_for_frame(ui::CWnd* parent, const order_presets& presets) : dlg_(parent) {
        dlg_.product_list = presets.products;
        dlg_.preset_rates(presets.sell_rate, presets.buy_rate);
        dlg_.lots_text = presets.lots;
        dlg_.points_text = presets.points;
        dlg_.direction = presets.direction;
        dlg_.free_choice = presets.free_choice;
    }
    std::string get_product() override { return dlg_.get_product(); }
    void set_rates(const std::string& sell, const std::string& buy) override {
        dlg_.set_rates(sell, buy);
    }
    int DoModal() override { return static_cast<int>(dlg_.DoModal()); }

private:
    CInstantOpenDlg dlg_;
};

}  // namespace

std::unique_ptr<instant_open_dialog> make_instant_open_dialog(ui::CWnd* parent,
                                                              const order_presets& presets) {
    return std::make_unique<instant_open_for_frame>(parent, presets);
}
