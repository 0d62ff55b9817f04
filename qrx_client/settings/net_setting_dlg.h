#pragma once

// CNetSettingDlg: edits one server entry (template 138): its display name, address and port.
// The caller sets kind, name, address and port, runs it modally and reads the three texts back
// after IDOK. OK refuses an empty field with "1501", "1502" or "1503", in that order.

#include <string>

#include "platform/ui/dialogs/dialog.h"

class CNetSettingDlg : public ui::CDialog {
public:
    enum { IDD = 138 };
    static constexpr int IDC_NAME_LABEL = 1158;
    static constexpr int IDC_ADDRESS_LABEL = 1159;
    static constexpr int IDC_PORT_LABEL = 1160;
    static constexpr int IDC_NAME = 1161;
    static constexpr int IDC_ADDRESS = 1162;
    static constexpr int IDC_PORT = 1163;

    explicit CNetSettingDlg(ui::CWnd* pParent = nullptr);

    int kind = 0;  // 0 the trade server, 1 the quote server
    std::string name;
    std::string address;
    std::string port;

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    ui::BOOL OnInitDialog() override;
    void OnBnClickedOk();

    DECLARE_MESSAGE_MAP()
};
