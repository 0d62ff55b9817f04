#pragma once

// CComboBox: a drop-down list (CBS_DROPDOWNLIST) or a drop-down combo with an edit field
// (CBS_DROPDOWN); CBS_SORT keeps the strings sorted. Strings are GBK. The window text is the
// selected string (or the edit field's text).
//
// The parent gets CBN_SELCHANGE when the user changes the selection (not for SetCurSel and
// the other calls here), CBN_DROPDOWN and CBN_CLOSEUP when the list opens and closes.
//
// With CBS_OWNERDRAWFIXED the owner draws: DrawItem for each list item (ODS_SELECTED on the
// highlighted one) and for the selection field (itemID the selection, -1 when none, with
// ODS_COMBOBOXEDIT); MeasureItem is asked once for the list items' height unless
// SetItemHeight gave one.

#include <string>

#include "platform/ui/core/control_defs.h"
#include "platform/ui/core/wnd.h"

namespace ui {

class CComboBox : public CWnd {
public:
    CComboBox() = default;
    // Ends the window while the whole combo box is here: its list asks it while it is torn
    // down.
    ~CComboBox() override;

    // The new string's index; CB_ERR when the window is gone.
    int AddString(const std::string& text);
    int InsertString(int nIndex, const std::string& text);  // -1 appends
    // The number of strings left; CB_ERR for a bad index.
    int DeleteString(UINT nIndex);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;       // CB_ERR when nothing is selected
    int SetCurSel(int nSelect);  // -1 clears the selection; CB_ERR for a bad index
    void GetLBText(int nIndex, std::string& text) const;
    int GetLBTextLen(int nIndex) const;  // bytes; CB_ERR for a bad index
    // Exact, case-blind search after nStartAfter (-1: from the top), wrapping round.
    int FindStringExact(int nIndexStart, const std::string& text) const;
    // Selects the first string that starts with `text` after nStartAfter; its index or CB_ERR.
    int SelectString(int nStartAfter, const std::string& text);
    DWORD_PTR GetItemData(int nIndex) const;
    int SetItemData(int nIndex, DWORD_PTR dwItemData);
    // nIndex -1: the selection field; otherwise the list items.
    int SetItemHeight(int nIndex, UINT cyItemHeight);
    int GetItemHeight(int nIndex) const;
    BOOL GetDroppedState() const;
    void ShowDropDown(BOOL bShowIt = TRUE);

    // Owner-drawn combo boxes (user-interface thread, while painting).
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);

protected:
    // A button-down that no input event brought (posted or sent by the program) drops or
    // closes a drop-down list, as a click on it would.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    QWidget* CreateWidget(QWidget* parent) override;
    QString WidgetText() const override;
    void SetWidgetText(const QString& text) override;

private:
    friend class combo_access;
    int insert_at(int index, const QString& text);
    int list_item_height();

    int m_item_height = 0;  // 0: not measured yet
    bool m_dropped = false;
    int m_programmatic = 0;  // > 0 while a call here changes the selection
};

}  // namespace ui
