/*
 * Runs the network-settings dialog on a layout registered in code. OnInitDialog fills the proxy
 * combo and edits from cfg_mgr's values, and the two read-only server lines from server_address.
 * The edit and default buttons each change one server entry in server_address at once, set
 * m_bServerChanged and refresh that entry's line. Changing the combo's selection switches the four
 * proxy edits on or off. Only OK writes the proxy kind, host, port, user and password to cfg_mgr,
 * in one update, applies them and closes, so Cancel keeps the stored proxy but does not undo a
 * server change.
 */
#include "qrx_client/settings/proxy_dlg.h"

#include <charconv>
#include <mutex>
#include <string>

#include "platform/ui/core/control_defs.h"
#include "platform/ui/desktop/message_beep.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/controls/dialogs/show_message.h"
#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/net/txn/server_address.h"
#include "qrx_client/settings/apply_proxy_settings.h"
#include "qrx_client/settings/net_setting_dlg.h"

namespace {

void register_proxy_dlg_template() {
    // The template is registered once per process, however many of these dialogs are constructed.
    static std::once_flag once;
    std::call_once(once, [] {
        const ui::DWORD edit = ui::WS_VISIBLE | ui::WS_TABSTOP | ui::WS_BORDER | ui::ES_AUTOHSCROLL;
        // The server lines are bordered but read-only and outside the tab order, so they change
        // only through the buttons beside them.
        const ui::DWORD line =
            ui::WS_VISIBLE | ui::WS_BORDER | ui::ES_AUTOHSCROLL | ui::ES_READONLY;
        const ui::DWORD label = ui::WS_VISIBLE;
        const ui::DWORD button = ui::WS_VISIBLE | ui::WS_TABSTOP;
        const ui::DWORD group = ui::WS_VISIBLE | ui::BS_GROUPBOX;
        // Controls with id -1 are the group boxes and fixed labels that the code never addresses.
        // The port edit takes digits only, and the password edit masks its text.
        ui::register_dialog_template(
            {CProxyDlg::IDD,
             "网络设置",
             ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU | ui::DS_CENTER,
             0,
             0,
             0,
             256,
             178,
             "宋体",
             9,
             {
                 {"Button", -1, "主站", 7, 5, 242, 54, group},
                 {"Static", -1, "交易主站：", 14, 21, 42, 8, label},
                 {"Edit", CProxyDlg::IDC_TRADE_SERVER, "", 56, 19, 106, 12, line},
                 {"Button", CProxyDlg::IDC_EDIT_TRADE_SERVER, "修改主站", 166, 18, 38, 14, button},
                 {"Button", CProxyDlg::IDC_DEFAULT_TRADE_SERVER, "默认设置", 206, 18, 38, 14,
                  button},
                 {"Static", -1, "行情主站：", 14, 40, 42, 8, label},
                 {"Edit", CProxyDlg::IDC_QUOTE_SERVER, "", 56, 38, 106, 12, line},
                 {"Button", CProxyDlg::IDC_EDIT_QUOTE_SERVER, "修改主站", 166, 37, 38, 14, button},
                 {"Button", CProxyDlg::IDC_DEFAULT_QUOTE_SERVER, "默认设置", 206, 37, 38, 14,
                  button},
                 {"Button", -1, "设置代理服务器", 7, 64, 242, 86, group},
                 {"Static", -1, "请选择代理服务器：", 14, 80, 72, 8, label},
                 {"ComboBox", CProxyDlg::IDC_PROXY_KIND, "", 88, 77, 100, 13,
                  button | ui::CBS_DROPDOWNLIST},
                 {"Static", -1, "服务器地址：", 14, 100, 48, 8, label},
                 {"Edit", CProxyDlg::IDC_PROXY_ADDRESS, "", 62, 98, 110, 12, edit},
                 {"Static", -1, "端口：", 178, 100, 24, 8, label},
                 {"Edit", CProxyDlg::IDC_PROXY_PORT, "", 202, 98, 40, 12, edit | ui::ES_NUMBER},
                 {"Static", -1, "用户名：", 14, 122, 48, 8, label},
                 {"Edit", CProxyDlg::IDC_PROXY_USER, "", 62, 120, 72, 12, edit},
                 {"Static", -1, "密码：", 142, 122, 24, 8, label},
                 {"Edit", CProxyDlg::IDC_PROXY_PASSWORD, "", 166, 120, 76, 12,
                  edit | ui::ES_PASSWORD},
                 {"Button", ui::IDOK, "确定", 143, 158, 50, 14, button | ui::BS_DEFPUSHBUTTON},
                 {"Button", ui::IDCANCEL, "取消", 199, 158, 50, 14, button},
             }});
    });
}

// The decimal number at the start of `text`; 0 when there is none or it does not fit an int.
int leading_port_number(const std::string& text) {
    int value = 0;
    // from_chars reads the leading digits (and a leading minus sign) and stops at the first other
    // character, so "8080x" gives 8080. Empty text, " 80" or "abc" give invalid_argument, and a
    // number too big for an int gives result_out_of_range.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A negative number such as "-1" is refused as well, so the result is never below 0.
    return error == std::errc() && value >= 0 ? value : 0;
}

// The entry's name, three blanks and its address in parentheses.
std::string server_line(const std::string& name, const std::string& address) {
    return name + "   (" + address + ")";
}

}  // namespace

BEGIN_MESSAGE_MAP(CProxyDlg, ui::CDialog)
ON_CBN_SELCHANGE(CProxyDlg::IDC_PROXY_KIND, &CProxyDlg::OnCbnSelchangeProxyKind)
ON_BN_CLICKED(CProxyDlg::IDC_EDIT_TRADE_SERVER, &CProxyDlg::OnBnClickedEditTradeServer)
ON_BN_CLICKED(CProxyDlg::IDC_EDIT_QUOTE_SERVER, &CProxyDlg::OnBnClickedEditQuoteServer)
ON_BN_CLICKED(CProxyDlg::IDC_DEFAULT_TRADE_SERVER, &CProxyDlg::OnBnClickedDefaultTradeServer)
ON_BN_CLICKED(CProxyDlg::IDC_DEFAULT_QUOTE_SERVER, &CProxyDlg::OnBnClickedDefaultQuoteServer)
ON_BN_CLICKED(ui::IDOK, &CProxyDlg::OnBnClickedOk)
END_MESSAGE_MAP()

CProxyDlg::CProxyDlg(ui::CWnd* pParent) : ui::CDialog(IDD, pParent) { register_proxy_dlg_template(); }

void CProxyDlg::DoDataExchange(ui::CDataExchange* pDX) {
    ui::CDialog::DoDataExchange(pDX);
    ui::DDX_Control(pDX, IDC_PROXY_KIND, m_proxyKind);
}

ui::BOOL CProxyDlg::OnInitDialog() {
    ui::CDialog::OnInitDialog();
    // Because they are added in this order, the entries' indexes 0, 1 and 2 are the proxy_type
    // values (none, HTTP, SOCKS5) that SetCurSel and OnBnClickedOk use.
    for (const char* kind : {"不设置代理", "HTTP代理", "SOCKS5代理"}) {
        m_proxyKind.AddString(kind);
    }
    const auto settings = get_cfg_mgr().values();
    m_proxyKind.SetCurSel(settings->proxy_type);
    // With no proxy stored, the four edits are left empty.
    if (settings->proxy_type != 0) {
        SetDlgItemText(IDC_PROXY_ADDRESS, settings->proxy_host);
        SetDlgItemText(IDC_PROXY_PORT, std::to_string(settings->proxy_port));
        SetDlgItemText(IDC_PROXY_USER, settings->proxy_user);
        SetDlgItemText(IDC_PROXY_PASSWORD, settings->proxy_password);
    }
    // This runs after the selection is set, so the edits' enabled state matches the stored kind.
    apply_enabling();
    show_trade_server();
    show_quote_server();
    return ui::TRUE;
}

void CProxyDlg::apply_enabling() {
    const int kind = m_proxyKind.GetCurSel();
    // Any index other than 1 or 2, including 0, disables the four edits.
    const ui::BOOL enable = kind == 1 || kind == 2 ? ui::TRUE : ui::FALSE;
    for (int id : {IDC_PROXY_ADDRESS, IDC_PROXY_PORT, IDC_PROXY_USER, IDC_PROXY_PASSWORD}) {
        GetDlgItem(id)->EnableWindow(enable);
    }
}

void CProxyDlg::OnCbnSelchangeProxyKind() { apply_enabling(); }

void CProxyDlg::show_trade_server() {
    // The address is read fresh each time, so the line follows any edit or reset made in this
    // dialog.
    const server_address address = get_server_address();
    SetDlgItemText(IDC_TRADE_SERVER, server_line(address.trade_name, address.trade_host));
}

void CProxyDlg::show_quote_server() {
    const server_address address = get_server_address();
    SetDlgItemText(IDC_QUOTE_SERVER, server_line(address.quote_name, address.quote_host));
}

bool CProxyDlg::edit_server(int kind) {
    // This is a copy of the current entries. Only the selected kind's three fields are changed in
    // it, and the other entry goes back to set_server_address as it was.
    server_address address = get_server_address();
    std::string& name = kind == 0 ? address.trade_name : address.quote_name;
    std::string& host = kind == 0 ? address.trade_host : address.quote_host;
    std::string& port = kind == 0 ? address.trade_port : address.quote_port;
    CNetSettingDlg dlg(this);
    dlg.kind = kind;
    dlg.name = name;
    dlg.address = host;
    dlg.port = port;
    // Cancel leaves server_address and m_bServerChanged untouched.
    if (dlg.DoModal() != ui::IDOK) {
        return false;
    }
    name = dlg.name;
    host = dlg.address;
    port = dlg.port;
    // The change is live before this dialog's own OK or Cancel, and neither of them can undo it.
    set_server_address(address);
    m_bServerChanged = true;
    return true;
}

bool CProxyDlg::reset_server(int kind, const char* question) {
    // question is an error-message id: "1504" for the trade entry and "1505" for the quote entry.
    const int answer = show_message({this, get_error_message().GetText(question, true),
                                     static_cast<int>(ui::MB_OKCANCEL | ui::MB_ICONQUESTION)});
    if (answer != ui::IDOK) {
        return false;
    }
    // The built-in name, host and port replace those of one kind only; the other entry keeps any
    // edit made to it.
    const server_address built_in = default_server_address();
    server_address address = get_server_address();
    if (kind == 0) {
        address.trade_name = built_in.trade_name;
        address.trade_host = built_in.trade_host;
        address.trade_port = built_in.trade_port;
    } else {
        address.quote_name = built_in.quote_name;
        address.quote_host = built_in.quote_host;
        address.quote_port = built_in.quote_port;
    }
    set_server_address(address);
    m_bServerChanged = true;
    return true;
}

void CProxyDlg::OnBnClickedEditTradeServer() {
    if (edit_server(0)) {
        show_trade_server();
    }
}

void CProxyDlg::OnBnClickedEditQuoteServer() {
    if (edit_server(1)) {
        show_quote_server();
    }
}

void CProxyDlg::OnBnClickedDefaultTradeServer() {
    if (reset_server(0, "1504")) {
        show_trade_server();
    }
}

void CProxyDlg::OnBnClickedDefaultQuoteServer() {
    if (reset_server(1, "1505")) {
        show_quote_server();
    }
}

void CProxyDlg::OnBnClickedOk() {
    const int kind = m_proxyKind.GetCurSel();
    std::string host, port, user, password;
    // Without a proxy nothing of one is kept, whatever the edits still hold.
    if (kind != 0) {
        GetDlgItemText(IDC_PROXY_ADDRESS, host);
        GetDlgItemText(IDC_PROXY_PORT, port);
        GetDlgItemText(IDC_PROXY_USER, user);
        GetDlgItemText(IDC_PROXY_PASSWORD, password);
    }
    // All five fields are set in one update call. The port text becomes a number here: "1080"
    // gives 1080, and an empty text, as with no proxy, gives 0.
    get_cfg_mgr().update([&](cfg_values& v) {
        v.proxy_host = host;
        v.proxy_port = leading_port_number(port);
        v.proxy_user = user;
        v.proxy_password = password;
        v.proxy_type = kind;
    });
    // This runs after the update, once the new values are stored.
    apply_proxy_settings();
    EndDialog(ui::IDOK);
}
