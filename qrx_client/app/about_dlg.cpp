/*
 * Builds the About box from a dialog template registered in code, and fills its static line with
 * the program's version text when the dialog initialises.
 */
#include "qrx_client/app/about_dlg.h"

#include <mutex>

#include "platform/ui/core/control_defs.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/foundation/util/version_text.h"

namespace {

void register_about_dlg_template() {
    // call_once registers the template a single time, even when several About boxes are made or
    // threads race to make them.
    static std::once_flag once;
    std::call_once(once, [] {
        ui::register_dialog_template({CAboutDlg::IDD,
                                      "关于",
                                      ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU,
                                      0,
                                      0,
                                      0,
                                      235,
                                      55,
                                      "宋体",
                                      9,
                                      {
                                          {"Static", CAboutDlg::IDC_VERSION, "", 40, 14, 180, 8,
                                           ui::WS_VISIBLE | ui::SS_NOPREFIX},
                                          {"Button", ui::IDOK, "确定", 178, 34, 50, 14,
                                           ui::WS_VISIBLE | ui::WS_TABSTOP | ui::BS_DEFPUSHBUTTON},
                                      }});
    });
}

}  // namespace

std::string about_version_line() {
    return "禾悦宝交易系统，" + get_file_version_text(nullptr) + " 版";
}

// The comma expression registers the template before the base constructor receives IDD, so the
// dialog's id already names a known template.
CAboutDlg::CAboutDlg(ui::CWnd* pParent) : ui::CDialog((register_about_dlg_template(), IDD), pParent) {}

ui::BOOL CAboutDlg::OnInitDialog() {
    ui::CDialog::OnInitDialog();
    // The template leaves the static text empty; it is filled here once the control exists.
    SetDlgItemText(IDC_VERSION, about_version_line());
    return ui::TRUE;
}
