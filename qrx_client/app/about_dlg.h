#pragma once

// CAboutDlg: the About box (dialog 100, "关于"); its line 1137 names the program's version.

#include "platform/ui/dialogs/dialog.h"

class CAboutDlg : public ui::CDialog {
public:
    enum { IDD = 100 };
    static constexpr int IDC_VERSION = 1137;

    explicit CAboutDlg(ui::CWnd* pParent = nullptr);

    ui::BOOL OnInitDialog() override;
};

// "禾悦宝交易系统，" + the running program's version + " 版" (the version part is empty when
// the program carries none).
std::string about_version_line();
