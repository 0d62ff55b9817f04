#pragma once

// The signing control's certificate picker: the subjects of the customer's certificates in a
// list, one of them selected. OK (or a double click) takes the selected one; Cancel, Escape and
// the close box take none. A worker may run it: it shows on the user-interface thread.

#include <string>
#include <vector>

#include "platform/ui/controls/list_box.h"
#include "platform/ui/dialogs/dialog.h"

namespace platform::com {

class CCertPickerDlg : public ui::CDialog {
public:
    enum { IDD = 20001 };
    static constexpr int IDC_SUBJECTS = 1001;

    // Lists `subjects` (GBK) in their order with `preselected` selected (the first one when it
    // is out of range).
    CCertPickerDlg(std::vector<std::string> subjects, int preselected, ui::CWnd* pParent = nullptr);

    // The index chosen with OK; -1 before, or when the dialog ended otherwise.
    int chosen() const { return m_chosen; }

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    ui::BOOL OnInitDialog() override;
    void OnOK() override;
    void OnDoubleClick() { OnOK(); }
    DECLARE_MESSAGE_MAP()

private:
    std::vector<std::string> m_subjects;
    int m_preselected;
    int m_chosen = -1;
    ui::CListBox m_list;
};

}  // namespace platform::com
