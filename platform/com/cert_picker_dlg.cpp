/*
 * Shows the certificate subjects in a modal picker and records which index OK took. The first
 * picker built registers the dialog's layout once per process, so the base dialog can find it
 * under IDD. Data exchange ties the list control to the list box. Initialisation fills the list in
 * the given order and selects the preselected entry. OK, or a double click, stores the current
 * selection before the dialog closes.
 */
#include "platform/com/cert_picker_dlg.h"

#include <mutex>

#include "platform/ui/core/control_defs.h"
#include "platform/ui/dialogs/dialog_template.h"

namespace platform::com {
namespace {

void register_cert_picker_dlg_template() {
    static std::once_flag once;
    // call_once stops repeated constructions, from any thread, from registering the template
    // twice. LBS_NOTIFY on the list box lets its double clicks reach the message map below.
    std::call_once(once, [] {
        ui::register_dialog_template(
            {CCertPickerDlg::IDD,
             "选择证书",
             ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU,
             0,
             0,
             0,
             260,
             120,
             "宋体",
             9,
             {
                 {"Static", 0, "请选择用于签名的证书：", 7, 7, 246, 10, ui::WS_VISIBLE},
                 {"ListBox", CCertPickerDlg::IDC_SUBJECTS, "", 7, 20, 246, 72,
                  ui::WS_VISIBLE | ui::WS_TABSTOP | ui::WS_BORDER | ui::LBS_NOTIFY},
                 {"Button", ui::IDOK, "确定", 148, 99, 50, 14,
                  ui::WS_VISIBLE | ui::WS_TABSTOP | ui::BS_DEFPUSHBUTTON},
                 {"Button", ui::IDCANCEL, "取消", 203, 99, 50, 14, ui::WS_VISIBLE | ui::WS_TABSTOP},
             }});
    });
}

}  // namespace

BEGIN_MESSAGE_MAP(CCertPickerDlg, ui::CDialog)
ON_LBN_DBLCLK(IDC_SUBJECTS, &CCertPickerDlg::OnDoubleClick)
END_MESSAGE_MAP()

CCertPickerDlg::CCertPickerDlg(std::vector<std::string> subjects, int preselected,
                               ui::CWnd* pParent)
    : ui::CDialog(IDD, pParent), m_subjects(std::move(subjects)), m_preselected(preselected) {
    register_cert_picker_dlg_template();
}

void CCertPickerDlg::DoDataExchange(ui::CDataExchange* pDX) {
    ui::CDialog::DoDataExchange(pDX);
    ui::DDX_Control(pDX, IDC_SUBJECTS, m_list);
}

ui::BOOL CCertPickerDlg::OnInitDialog() {
    ui::CDialog::OnInitDialog();
    for (const std::string& subject : m_subjects) {
        m_list.AddString(subject);
    }
    const int count = static_cast<int>(m_subjects.size());
    // A preselection out of range, such as 5 with three subjects, or -1, falls back to the first
    // entry.
    m_list.SetCurSel(m_preselected >= 0 && m_preselected < count ? m_preselected : 0);
    CenterWindow();
    // Focus goes to the list so the arrow keys and Enter act on it at once; FALSE is returned
    // after the focus is placed here.
    m_list.SetFocus();
    return ui::FALSE;
}

void CCertPickerDlg::OnOK() {
    const int selected = m_list.GetCurSel();
    if (selected < 0) {
        return;  // nothing chosen yet: the picker stays
    }
    m_chosen = selected;
    ui::CDialog::OnOK();
}

}  // namespace platform::com
