/*
 * Shows a read-only dialog of five values from cfg_mgr: the maximum tolerance points, the three
 * risk ratios and the maximum lots per order. The first constructor registers the template, and
 * OnInitDialog writes the formatted values into its static fields. There are no inputs and nothing
 * is stored.
 */
#include "qrx_client/settings/dlg_sys_cfg_query.h"

#include <memory>
#include <mutex>

#include "platform/ui/core/control_defs.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/util/string_util.h"

namespace {

// Each row pairs a right-aligned label with a left-aligned value static whose id OnInitDialog
// fills; 确定 is the only button.
void register_dlg_sys_cfg_query_template() {
    static std::once_flag once;
    std::call_once(once, [] {
        const ui::DWORD label = ui::WS_VISIBLE | ui::SS_RIGHT;
        const ui::DWORD value = ui::WS_VISIBLE | ui::SS_LEFT;
        ui::register_dialog_template(
            {dlg_sys_cfg_query::IDD,
             "系统参数查询",
             ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU,
             0,
             0,
             0,
             170,
             122,
             "宋体",
             9,
             {
                 {"Static", 0, "最大容忍点差：", 10, 12, 70, 10, label},
                 {"Static", dlg_sys_cfg_query::IDC_MAX_POINTS, "", 85, 12, 70, 10, value},
                 {"Static", 0, "补仓提示阀值：", 10, 28, 70, 10, label},
                 {"Static", dlg_sys_cfg_query::IDC_MARGIN_CALL, "", 85, 28, 70, 10, value},
                 {"Static", 0, "补仓警戒阀值：", 10, 44, 70, 10, label},
                 {"Static", dlg_sys_cfg_query::IDC_WARNING, "", 85, 44, 70, 10, value},
                 {"Static", 0, "强制平仓阀值：", 10, 60, 70, 10, label},
                 {"Static", dlg_sys_cfg_query::IDC_LIQUIDATION, "", 85, 60, 70, 10, value},
                 {"Static", 0, "单笔最大手数：", 10, 76, 70, 10, label},
                 {"Static", dlg_sys_cfg_query::IDC_MAX_LOTS, "", 85, 76, 70, 10, value},
                 {"Button", ui::IDOK, "确定", 60, 98, 50, 14,
                  ui::WS_VISIBLE | ui::WS_TABSTOP | ui::BS_DEFPUSHBUTTON},
             }});
    });
}

}  // namespace

dlg_sys_cfg_query::dlg_sys_cfg_query(ui::CWnd* pParent) : ui::CDialog(IDD, pParent) {
    register_dlg_sys_cfg_query_template();
}

ui::BOOL dlg_sys_cfg_query::OnInitDialog() {
    ui::CDialog::OnInitDialog();
    // Values are read once when the dialog opens; a later settings change does not update an open
    // dialog.
    const std::shared_ptr<const cfg_values> settings = get_cfg_mgr().values();
    SetDlgItemText(IDC_MAX_POINTS, string_format("%d", settings->max_tolerance_points));
    // Ratios are printed as stored, with two decimals and a percent sign and no scaling: a stored
    // 150.5 shows as "150.50%".
    SetDlgItemText(IDC_MARGIN_CALL, string_format("%.2f%%", settings->margin_call_ratio));
    SetDlgItemText(IDC_WARNING, string_format("%.2f%%", settings->warning_ratio));
    SetDlgItemText(IDC_LIQUIDATION, string_format("%.2f%%", settings->liquidation_ratio));
    SetDlgItemText(IDC_MAX_LOTS, string_format("%d", settings->max_lots));
    CenterWindow();
    return ui::TRUE;
}
