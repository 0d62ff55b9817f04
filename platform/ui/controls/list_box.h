#pragma once

// CListBox: a list of GBK strings with one selected (LBS_SORT keeps them sorted). With
// LBS_NOTIFY the parent gets LBN_SELCHANGE when the user changes the selection and
// LBN_DBLCLK on a double click. Every item has the same height: the font's, or the one set.

#include <string>

#include "platform/ui/core/control_defs.h"
#include "platform/ui/core/wnd.h"

namespace ui {

class CListBox : public CWnd {
public:
    int AddString(const std::string& text);
    int InsertString(int nIndex, const std::string& text);  // -1 appends
    int DeleteString(UINT nIndex);  // the number left; LB_ERR for a bad index
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;       // LB_ERR when nothing is selected
    int SetCurSel(int nSelect);  // -1 clears the selection
    void GetText(int nIndex, std::string& text) const;
    int GetTextLen(int nIndex) const;
    int FindStringExact(int nIndexStart, const std::string& text) const;
    DWORD_PTR GetItemData(int nIndex) const;
    int SetItemData(int nIndex, DWORD_PTR dwItemData);
    // The height of every item in pixels, 1 to 255 (the index is not used: the items share
    // one height); LB_ERR for another height or without a window.
    int SetItemHeight(int nIndex, UINT cyItemHeight);
    int GetItemHeight(int nIndex) const;

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    friend class list_box_access;
    int m_programmatic = 0;
};

}  // namespace ui
