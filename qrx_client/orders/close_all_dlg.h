#pragma once

// CCloseAllDlg: the outcome of a close-all, one row per contract it tried to close with the
// contract number and a status text, in the order tried. It does no work of its own: the
// close-all worker fills `results` and runs DoModal on its own thread once every contract has
// been tried. No buttons: Escape and the close box end it.

#include <string>
#include <utility>
#include <vector>

#include "platform/ui/controls/list_ctrl.h"
#include "platform/ui/dialogs/dialog.h"

class CCloseAllDlg : public ui::CDialog {
public:
    enum { IDD = 158 };
    static constexpr int IDC_RESULT_LIST = 1117;

    explicit CCloseAllDlg(ui::CWnd* pParent = nullptr);

    // (contract id, status text), in the order the close-all tried them.
    std::vector<std::pair<std::string, std::string>> results;

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    ui::BOOL OnInitDialog() override;

private:
    ui::CListCtrl m_resultList;
};
