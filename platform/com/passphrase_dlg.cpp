/*
 * Asks for the passphrase of one certificate in a modal dialog and keeps what OK took in a wiping
 * buffer. The first prompt built registers the layout once per process. Initialisation shows the
 * subject above the masked field and focuses the field. OK copies the field's text into the
 * buffer, wipes the temporary copy and empties the field before the dialog closes.
 */
#include "platform/com/passphrase_dlg.h"

#include <mutex>

#include "platform/ui/core/control_defs.h"
#include "platform/ui/dialogs/dialog_template.h"

namespace platform::com {
namespace {

void register_passphrase_dlg_template() {
    static std::once_flag once;
    std::call_once(once, [] {
        ui::register_dialog_template(
            {CPassphraseDlg::IDD,
             "证书密码",
             ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU,
             0,
             0,
             0,
             260,
             80,
             "宋体",
             9,
             {
                 {"Static", CPassphraseDlg::IDC_SUBJECT, "", 7, 7, 246, 20, ui::WS_VISIBLE},
                 {"Static", 0, "证书密码：", 7, 36, 45, 10, ui::WS_VISIBLE},
                 {"Edit", CPassphraseDlg::IDC_PASSPHRASE, "", 55, 34, 198, 13,
                  ui::WS_VISIBLE | ui::WS_TABSTOP | ui::WS_BORDER | ui::ES_PASSWORD |
                      ui::ES_AUTOHSCROLL},
                 {"Button", ui::IDOK, "确定", 148, 59, 50, 14,
                  ui::WS_VISIBLE | ui::WS_TABSTOP | ui::BS_DEFPUSHBUTTON},
                 {"Button", ui::IDCANCEL, "取消", 203, 59, 50, 14, ui::WS_VISIBLE | ui::WS_TABSTOP},
             }});
    });
}

}  // namespace

CPassphraseDlg::CPassphraseDlg(std::string subject, ui::CWnd* pParent)
    : ui::CDialog(IDD, pParent), m_subject(std::move(subject)) {
    register_passphrase_dlg_template();
}

void CPassphraseDlg::DoDataExchange(ui::CDataExchange* pDX) {
    ui::CDialog::DoDataExchange(pDX);
    ui::DDX_Control(pDX, IDC_PASSPHRASE, m_field);
}

ui::BOOL CPassphraseDlg::OnInitDialog() {
    ui::CDialog::OnInitDialog();
    GetDlgItem(IDC_SUBJECT)->SetWindowText("证书：" + m_subject);
    CenterWindow();
    m_field.SetFocus();
    return ui::FALSE;
}

void CPassphraseDlg::OnOK() {
    std::string typed = m_field.GetWindowText();
    m_passphrase.assign(typed);
    // The string read from the field holds the passphrase as well. Wiping it and emptying the
    // field leave the buffer as the one copy this dialog keeps.
    wipe_bytes(typed.data(), typed.size());
    m_field.SetWindowText("");
    ui::CDialog::OnOK();
}

}  // namespace platform::com
