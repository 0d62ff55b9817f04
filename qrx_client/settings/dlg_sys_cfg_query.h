#pragma once

// dlg_sys_cfg_query: "系统参数查询" (template 174) shows the trading limits and the risk
// thresholds the server gave the session. Enter and Escape close it.

#include "platform/ui/dialogs/dialog.h"

class dlg_sys_cfg_query : public ui::CDialog {
public:
    enum { IDD = 174 };
    static constexpr int IDC_MAX_POINTS = 1083;
    static constexpr int IDC_MARGIN_CALL = 1084;
    static constexpr int IDC_WARNING = 1085;
    static constexpr int IDC_LIQUIDATION = 1086;
    static constexpr int IDC_MAX_LOTS = 1087;

    explicit dlg_sys_cfg_query(ui::CWnd* pParent = nullptr);

protected:
    ui::BOOL OnInitDialog() override;
};
