/*
 * Builds the About box of the Update program from a dialog template and draws the update icon into
 * it when it opens. Each constructor asks for the template to be registered, so it exists before a
 * dialog of IDD is created.
 */
#include "update/about_dlg.h"

#include <mutex>

#include "platform/ui/core/control_defs.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "update/update_icon.h"

namespace {

// Where the icon stands, in dialog units.
constexpr ui::RECT icon_place{14, 14, 34, 34};

// std::call_once makes repeated or concurrent constructions register the template only once.
void register_about_dlg_template() {
    static std::once_flag once;
    std::call_once(once, [] {
        ui::register_dialog_template(
            {CAboutDlg::IDD,
             "关于 Update",
             ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU | ui::DS_CENTER,
             0,
             0,
             0,
             170,
             62,
             "宋体",
             9,
             {
                 {"Static", CAboutDlg::IDC_ABOUT_TEXT, "Update 1.0 版", 42, 14, 114, 8,
                  ui::WS_VISIBLE | ui::SS_NOPREFIX},
                 {"Button", ui::IDOK, "确定", 113, 41, 50, 14,
                  ui::WS_VISIBLE | ui::WS_TABSTOP | ui::WS_GROUP | ui::BS_DEFPUSHBUTTON},
             }});
    });
}

}  // namespace

CAboutDlg::CAboutDlg(ui::CWnd* pParent) : ui::CDialog(IDD, pParent) { register_about_dlg_template(); }

// The base OnInitDialog runs first, so the dialog is set up before the icon is drawn at
// icon_place.
ui::BOOL CAboutDlg::OnInitDialog() {
    ui::CDialog::OnInitDialog();
    ui::show_drawn_icon(*this, icon_place, paint_update_icon);
    return ui::TRUE;
}
