/*
 * Runs the trade-settings dialog, which edits six default texts (tolerance points and lots for the
 * US-dollar products, XAUCNY and XAGCNY) and checks them before saving. The first constructor
 * registers the template, and OnInitDialog copies the stored texts from cfg_mgr into the six
 * CNumEdit fields bound in DoDataExchange. On OK the trimmed texts go through the static check,
 * whose first refusal names the field to focus and the catalogue message to show. When every rule
 * passes, OnOK writes the texts through cfg_mgr::update, has the price view reload its tile
 * defaults and closes.
 */
#include "qrx_client/settings/dlg_delegate_set.h"

#include <limits>
#include <memory>
#include <mutex>

#include "platform/ui/core/control_defs.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/controls/dialogs/show_message.h"
#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/foundation/util/string_util.h"
#include "qrx_client/prices/view_advaced_price.h"

namespace {

// Two side-by-side group boxes, points on the left and lots on the right, each with a label, edit
// and unit row per product; 保存设置 is IDOK and 关闭 is IDCANCEL. call_once stops later dialogs from
// registering the template again.
void register_dlg_delegate_set_template() {
    static std::once_flag once;
    std::call_once(once, [] {
        const ui::DWORD label = ui::WS_VISIBLE | ui::SS_RIGHT;
        const ui::DWORD unit = ui::WS_VISIBLE | ui::SS_LEFT;
        const ui::DWORD group = ui::WS_VISIBLE | ui::BS_GROUPBOX;
        const ui::DWORD field =
            ui::WS_VISIBLE | ui::WS_TABSTOP | ui::WS_BORDER | ui::ES_AUTOHSCROLL;
        ui::register_dialog_template(
            {dlg_delegate_set::IDD,
             "交易设置",
             ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU,
             0,
             0,
             0,
             250,
             112,
             "宋体",
             9,
             {
                 {"Button", 0, "默认容忍点差", 7, 5, 115, 78, group},
                 {"Static", 0, "美元产品:", 10, 22, 45, 10, label},
                 {"Edit", dlg_delegate_set::IDC_USD_POINTS, "", 58, 20, 45, 13, field},
                 {"Static", 0, "点", 106, 22, 12, 10, unit},
                 {"Static", 0, "XAUCNY:", 10, 42, 45, 10, label},
                 {"Edit", dlg_delegate_set::IDC_XAU_POINTS, "", 58, 40, 45, 13, field},
                 {"Static", 0, "点", 106, 42, 12, 10, unit},
                 {"Static", 0, "XAGCNY:", 10, 62, 45, 10, label},
                 {"Edit", dlg_delegate_set::IDC_XAG_POINTS, "", 58, 60, 45, 13, field},
                 {"Static", 0, "点", 106, 62, 12, 10, unit},
                 {"Button", 0, "默认交易手数", 128, 5, 115, 78, group},
                 {"Static", 0, "美元产品:", 131, 22, 45, 10, label},
                 {"Edit", dlg_delegate_set::IDC_USD_LOTS, "", 179, 20, 45, 13, field},
                 {"Static", 0, "手", 227, 22, 12, 10, unit},
                 {"Static", 0, "XAUCNY:", 131, 42, 45, 10, label},
                 {"Edit", dlg_delegate_set::IDC_XAU_LOTS, "", 179, 40, 45, 13, field},
                 {"Static", 0, "手", 227, 42, 12, 10, unit},
                 {"Static", 0, "XAGCNY:", 131, 62, 45, 10, label},
                 {"Edit", dlg_delegate_set::IDC_XAG_LOTS, "", 179, 60, 45, 13, field},
                 {"Static", 0, "手", 227, 62, 12, 10, unit},
                 {"Button", ui::IDOK, "保存设置", 65, 91, 50, 14,
                  ui::WS_VISIBLE | ui::WS_TABSTOP | ui::BS_DEFPUSHBUTTON},
                 {"Button", ui::IDCANCEL, "关闭", 135, 91, 50, 14, ui::WS_VISIBLE | ui::WS_TABSTOP},
             }});
    });
}

// The leading digits as an unsigned number (0 without any); held at the largest value.
unsigned long long leading_number(const std::string& text) {
    unsigned long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            // Parsing ends at the first non-digit, so "12.5" gives 12, and "-3" or "abc" give 0.
            break;
        }
        const unsigned digit = static_cast<unsigned>(c - '0');
        // Stops before value * 10 + digit would pass the largest value, so a 20-digit
        // 20000000000000000000 returns the maximum instead of wrapping, and above() still finds it
        // over any limit.
        if (value > (std::numeric_limits<unsigned long long>::max() - digit) / 10) {
            return std::numeric_limits<unsigned long long>::max();
        }
        value = value * 10 + digit;
    }
    return value;
}

// The catalogue text of `code` with its "%d" filled.
std::string with_limit(const char* code, int limit) {
    // Only the first "%d" is replaced; a text without one comes back unchanged.
    std::string text = get_error_message().GetText(code, true);
    const auto at = text.find("%d");
    if (at != std::string::npos) {
        text.replace(at, 2, std::to_string(limit));
    }
    return text;
}

bool above(const std::string& text, int limit) {
    // A negative limit refuses every text. Otherwise only the leading number counts: with a limit
    // of 100, "100.9" passes (100) and "101" is refused.
    return limit < 0 || leading_number(text) > static_cast<unsigned long long>(limit);
}

}  // namespace

dlg_delegate_set::dlg_delegate_set(ui::CWnd* pParent) : ui::CDialog(IDD, pParent) {
    register_dlg_delegate_set_template();
}

void dlg_delegate_set::DoDataExchange(ui::CDataExchange* pDX) {
    ui::CDialog::DoDataExchange(pDX);
    ui::DDX_Control(pDX, IDC_USD_POINTS, m_usdPoints);
    ui::DDX_Control(pDX, IDC_USD_LOTS, m_usdLots);
    ui::DDX_Control(pDX, IDC_XAU_POINTS, m_xauPoints);
    ui::DDX_Control(pDX, IDC_XAU_LOTS, m_xauLots);
    ui::DDX_Control(pDX, IDC_XAG_POINTS, m_xagPoints);
    ui::DDX_Control(pDX, IDC_XAG_LOTS, m_xagLots);
}

ui::BOOL dlg_delegate_set::OnInitDialog() {
    ui::CDialog::OnInitDialog();
    // The texts are shown exactly as stored, so they read as OnOK last saved them.
    const std::shared_ptr<const cfg_values> settings = get_cfg_mgr().values();
    m_usdPoints.SetWindowText(settings->point);
    m_usdLots.SetWindowText(settings->amout);
    m_xauPoints.SetWindowText(settings->xau_point);
    m_xauLots.SetWindowText(settings->xau_amout);
    m_xagPoints.SetWindowText(settings->xag_point);
    m_xagLots.SetWindowText(settings->xag_amout);
    CenterWindow();
    return ui::TRUE;
}

dlg_delegate_set::refusal dlg_delegate_set::check(
    const std::string& usd_points, const std::string& usd_lots, const std::string& xau_points,
    const std::string& xau_lots, const std::string& xag_points, const std::string& xag_lots) {
    struct empty_rule {
        const std::string& text;
        int field;
        const char* code;
    };
    // Empty fields are looked for first: points in the order USD, XAG, XAU, then lots in the same
    // order. With several empty fields, the first one in this list is refused. These are the only
    // refusals that set focus_first.
    const empty_rule empties[] = {
        {usd_points, IDC_USD_POINTS, "0404"}, {xag_points, IDC_XAG_POINTS, "0414"},
        {xau_points, IDC_XAU_POINTS, "0409"}, {usd_lots, IDC_USD_LOTS, "0401"},
        {xag_lots, IDC_XAG_LOTS, "0411"},     {xau_lots, IDC_XAU_LOTS, "0406"},
    };
    for (const empty_rule& rule : empties) {
        if (rule.text.empty()) {
            return {rule.field, get_error_message().GetText(rule.code, true), true};
        }
    }
    struct limit_rule {
        const std::string& text;
        int field;
        const char* zero_code;  // null: no zero check
        const char* limit_code;
    };
    const limit_rule lots[] = {
        {usd_lots, IDC_USD_LOTS, "0402", "0403"},
        {xau_lots, IDC_XAU_LOTS, "0407", "0408"},
        {xag_lots, IDC_XAG_LOTS, "0412", "0413"},
    };
    // A lot whose leading number is 0 is refused with its zero text, so "0.5" or "abc" fails here
    // even though it is not empty.
    for (const limit_rule& rule : lots) {
        if (leading_number(rule.text) == 0) {
            return {rule.field, get_error_message().GetText(rule.zero_code, true), false};
        }
    }
    // Every lot is checked against max_lots before any point is checked against
    // max_tolerance_points.
    const std::shared_ptr<const cfg_values> settings = get_cfg_mgr().values();
    for (const limit_rule& rule : lots) {
        if (above(rule.text, settings->max_lots)) {
            return {rule.field, with_limit(rule.limit_code, settings->max_lots), false};
        }
    }
    // Points have no zero check (zero_code is null and never read), so "0" points pass.
    const limit_rule points[] = {
        {usd_points, IDC_USD_POINTS, nullptr, "0405"},
        {xau_points, IDC_XAU_POINTS, nullptr, "0410"},
        {xag_points, IDC_XAG_POINTS, nullptr, "0415"},
    };
    for (const limit_rule& rule : points) {
        if (above(rule.text, settings->max_tolerance_points)) {
            return {rule.field, with_limit(rule.limit_code, settings->max_tolerance_points), false};
        }
    }
    // A default refusal has field 0, which OnOK reads as success; all six control ids are
    // non-zero.
    return {};
}

void dlg_delegate_set::OnOK() {
    // The same trimmed texts are checked and stored, so surrounding spaces never reach the
    // settings.
    const std::string usd_points = trimmed(m_usdPoints.GetWindowText());
    const std::string usd_lots = trimmed(m_usdLots.GetWindowText());
    const std::string xau_points = trimmed(m_xauPoints.GetWindowText());
    const std::string xau_lots = trimmed(m_xauLots.GetWindowText());
    const std::string xag_points = trimmed(m_xagPoints.GetWindowText());
    const std::string xag_lots = trimmed(m_xagLots.GetWindowText());
    const refusal refused = check(usd_points, usd_lots, xau_points, xau_lots, xag_points, xag_lots);
    if (refused.field != 0) {
        // An empty field gets the focus before its message as well; every refusal sets the focus
        // again afterwards.
        if (refused.focus_first) {
            GetDlgItem(refused.field)->SetFocus();
        }
        show_message({this, refused.message, ui::MB_ICONINFORMATION});
        // The closed box does not hand the focus back to the field it had: set it again.
        GetDlgItem(refused.field)->SetFocus();
        return;
    }
    // The text is stored, not the parsed number: lots of "12.5" are saved as "12.5", though the
    // checks compared 12.
    get_cfg_mgr().update([&](cfg_values& settings) {
        settings.point = usd_points;
        settings.amout = usd_lots;
        settings.xau_point = xau_points;
        settings.xau_amout = xau_lots;
        settings.xag_point = xag_points;
        settings.xag_amout = xag_lots;
    });
    show_message({this, get_error_message().GetText("0416", true), ui::MB_ICONINFORMATION});
    // Without a price view, only the settings change.
    if (g_price_view != nullptr) {
        g_price_view->refresh_tile_defaults();
    }
    EndDialog(ui::IDOK);
}
