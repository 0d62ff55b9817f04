#pragma once

// CListCtrl in report view: columns under its own header (GetHeaderCtrl), rows of GBK cell
// texts with item data and state. Points and rectangles are in the list's client
// coordinates, whose top part is the header.
//
// Notifications to the parent (a subclass sees them first through ON_NOTIFY_REFLECT):
// NM_CLICK (NMITEMACTIVATE: row and column under the click, -1 for no row) after a left
// click whose press reached the default processing; NM_DBLCLK likewise; LVN_ITEMCHANGED
// (NMLISTVIEW, LVIF_STATE with the old and new states) whenever a row's state changes: a
// check box ticked by a click or by SetCheck (state images 1 unticked, 2 ticked), a row
// selected or deselected; LVN_COLUMNCLICK (iSubItem: the column) for a click on a title; and
// NM_CUSTOMDRAW while it paints: CDDS_PREPAINT, then with CDRF_NOTIFYITEMDRAW CDDS_ITEMPREPAINT
// per row, then with CDRF_NOTIFYSUBITEMDRAW CDDS_ITEMPREPAINT | CDDS_SUBITEM per cell, where
// the owner may set clrText, clrTextBk and select a font into the device context for that
// cell. The header's HDN_ notifications reach the list (ON_NOTIFY(HDN_..., 0, ...)).
//
// With LVS_OWNERDRAWFIXED the owner draws each visible row (DrawItem with the row's bounds,
// ODS_SELECTED and ODS_FOCUS); MeasureItem gives the row height, asked again after a
// WM_WINDOWPOSCHANGED. Extended styles: LVS_EX_CHECKBOXES, LVS_EX_GRIDLINES,
// LVS_EX_FULLROWSELECT (else only the first cell shows the selection), LVS_EX_HEADERDRAGDROP,
// LVS_EX_TRACKSELECT (the row under the mouse is selected after the hover time) and
// LVS_EX_UNDERLINEHOT (its texts are underlined); LVS_EX_FLATSB is accepted and looks as usual.

#include <memory>
#include <string>

#include "platform/ui/controls/header_ctrl.h"
#include "platform/ui/controls/list_defs.h"
#include "platform/ui/core/wnd.h"

namespace ui {

class list_model;

class CListCtrl : public CWnd {
public:
    CListCtrl();
    ~CListCtrl() override;

    // Columns.
    int InsertColumn(int nCol, const std::string& heading, int nFormat = LVCFMT_LEFT,
                     int nWidth = -1, int nSubItem = -1);
    BOOL DeleteColumn(int nCol);
    int GetColumnWidth(int nCol) const;
    BOOL SetColumnWidth(int nCol, int cx);
    BOOL GetColumn(int nCol, LVCOLUMN* pColumn) const;
    BOOL SetColumn(int nCol, const LVCOLUMN* pColumn);
    CHeaderCtrl* GetHeaderCtrl();

    // Rows.
    int InsertItem(int nItem, const std::string& text);  // the new row's index, -1 on failure
    BOOL DeleteItem(int nItem);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    BOOL SetItemText(int nItem, int nSubItem, const std::string& text);
    std::string GetItemText(int nItem, int nSubItem) const;
    BOOL SetItemData(int nItem, DWORD_PTR dwData);
    DWORD_PTR GetItemData(int nItem) const;
    // nItem -1: every row.
    BOOL SetItemState(int nItem, UINT nState, UINT nMask);
    UINT GetItemState(int nItem, UINT nMask) const;
    BOOL SetCheck(int nItem, BOOL fCheck = TRUE);
    BOOL GetCheck(int nItem) const;
    int GetNextItem(int nItem, int nFlags) const;
    UINT GetSelectedCount() const;
    int GetSelectionMark() const;
    BOOL EnsureVisible(int nItem, BOOL bPartialOK);
    int GetTopIndex() const;
    int GetCountPerPage() const;
    // Orders the rows by pfnCompare(item data 1, item data 2, dwData): negative puts the
    // first before the second. The comparator may read the list; the rows stay where they
    // were until it has finished.
    BOOL SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData);

    // Geometry.
    int HitTest(LVHITTESTINFO* pHitTestInfo) const;
    int HitTest(CPoint pt, UINT* pFlags = nullptr) const;
    int SubItemHitTest(LVHITTESTINFO* pInfo) const;
    BOOL GetItemRect(int nItem, RECT* lpRect, UINT nCode) const;
    // iSubItem 0 with LVIR_BOUNDS is the whole row, as it has always been.
    BOOL GetSubItemRect(int iItem, int iSubItem, int nArea, RECT& ref) const;

    // Styles.
    DWORD SetExtendedStyle(DWORD dwNewStyle);  // the styles before
    DWORD GetExtendedStyle() const;
    DWORD SetHoverTime(DWORD dwHoverTime = static_cast<DWORD>(-1));
    DWORD GetHoverTime() const;
    BOOL SetBkColor(COLORREF cr);
    COLORREF GetBkColor() const;

    // Owner-drawn lists (user-interface thread).
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    friend class list_access;
    list_model& model() const;
    void ensure_header();
    void state_changed(int row, UINT old_state, UINT new_state);
    int row_height();
    void click_notify(UINT code, CPoint at);

    std::unique_ptr<CHeaderCtrl> m_header;
    DWORD m_ex_style = 0;
    DWORD m_hover_time = 0;  // 0: the system's
    int m_row_height = 0;    // owner-drawn rows: 0 until measured
    bool m_click_armed = false;
    int m_hot_row = -1;
};

}  // namespace ui
