/*
 * Runs the server-entry editor on a dialog layout built in code. The constructor registers that
 * layout once per process. OnInitDialog writes the caption and the three labels for the trade or
 * the quote server according to kind, and DoDataExchange ties the name, address and port members
 * to their edits. OK reads the edits back into those members and closes with IDOK only when none
 * is empty, so a caller reading the members after IDOK always gets three non-empty texts.
 */
#include "qrx_client/settings/net_setting_dlg.h"

#include <mutex>

#include "platform/ui/core/control_defs.h"
#include "platform/ui/desktop/message_beep.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/controls/dialogs/show_message.h"
#include "qrx_client/foundation/texts/error_message.h"

namespace {

void register_net_setting_dlg_template() {
    // call_once registers the template a single time, however many dialogs are built and from
    // whatever thread.
    static std::once_flag once;
    std::call_once(once, [] {
        const ui::DWORD edit = ui::WS_VISIBLE | ui::WS_TABSTOP | ui::WS_BORDER | ui::ES_AUTOHSCROLL;
        const ui::DWORD label = ui::WS_VISIBLE | ui::SS_RIGHT;
        // The caption and label texts are left empty here because OnInitDialog fills them, so one
        // layout serves both kinds of server.
        ui::register_dialog_template(
            {CNetSettingDlg::IDD,
             "",
             ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU | ui::DS_CENTER,
             0,
             0,
             0,
             206,
             90,
             "宋体",
             9,
             {
                 {"Static", CNetSettingDlg::IDC_NAME_LABEL, "", 7, 12, 66, 8, label},
                 {"Edit", CNetSettingDlg::IDC_NAME, "", 76, 10, 122, 12, edit},
                 {"Static", CNetSettingDlg::IDC_ADDRESS_LABEL, "", 7, 30, 66, 8, label},
                 {"Edit", CNetSettingDlg::IDC_ADDRESS, "", 76, 28, 122, 12, edit},
                 {"Static", CNetSettingDlg::IDC_PORT_LABEL, "", 7, 48, 66, 8, label},
                 {"Edit", CNetSettingDlg::IDC_PORT, "", 76, 46, 50, 12, edit},
                 {"Button", ui::IDOK, "确定", 92, 69, 50, 14,
                  ui::WS_VISIBLE | ui::WS_TABSTOP | ui::BS_DEFPUSHBUTTON},
                 {"Button", ui::IDCANCEL, "取消", 148, 69, 50, 14, ui::WS_VISIBLE | ui::WS_TABSTOP},
             }});
    });
}

}  // namespace

BEGIN_MESSAGE_MAP(CNetSettingDlg, ui::CDialog)
ON_BN_CLICKED(ui::IDOK, &CNetSettingDlg::OnBnClickedOk)
END_MESSAGE_MAP()

CNetSettingDlg::CNetSettingDlg(ui::CWnd* pParent) : ui::CDialog(IDD, pParent) {
    register_net_setting_dlg_template();
}

void CNetSettingDlg::DoDataExchange(ui::CDataExchange* pDX) {
    ui::CDialog::DoDataExchange(pDX);
    ui::DDX_Text(pDX, IDC_NAME, name);
    ui::DDX_Text(pDX, IDC_ADDRESS, address);
    ui::DDX_Text(pDX, IDC_PORT, port);
}

ui::BOOL CNetSettingDlg::OnInitDialog() {
    // Any kind other than 0 gets the quote-server texts.
    const bool trade = kind == 0;
    SetWindowText(trade ? "修改交易主站" : "修改行情主站");
    SetDlgItemText(IDC_NAME_LABEL, trade ? "交易主站名称：" : "行情主站名称：");
    SetDlgItemText(IDC_ADDRESS_LABEL, trade ? "交易主站地址：" : "行情主站地址：");
    SetDlgItemText(IDC_PORT_LABEL, "服务端口：");
    return ui::CDialog::OnInitDialog();
}

void CNetSettingDlg::OnBnClickedOk() {
    // Copies the three edits into the members before they are checked, so a refused OK still keeps
    // what the user typed.
    UpdateData(ui::TRUE);
    // The first empty field is named; the dialog stays open for it.
    const char* missing = name.empty()      ? "1501"
                          : address.empty() ? "1502"
                          : port.empty()    ? "1503"
                                            : nullptr;
    if (missing != nullptr) {
        show_message({this, get_error_message().GetText(missing, true), ui::MB_ICONINFORMATION});
        return;
    }
    EndDialog(ui::IDOK);
}
