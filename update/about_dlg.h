#pragma once

// The updater's About box (dialog 100): the program icon, "Update 1.0 版" and 确定.

#include "platform/ui/dialogs/dialog.h"

class CAboutDlg : public ui::CDialog {
public:
    enum { IDD = 100, IDC_ABOUT_TEXT = 1002 };
    explicit CAboutDlg(ui::CWnd* pParent = nullptr);

    ui::BOOL OnInitDialog() override;
};
