#pragma once

// CHeaderCtrl: the column titles above a list (its own header, GetHeaderCtrl) or on their
// own. Texts are GBK.
//
// A width change, by dragging a divider or by SetItem, is first offered to the parent with
// HDN_ITEMCHANGING (HDI_WIDTH, the new width in pitem->cxy; the column still has its old width
// while the parent decides): a nonzero answer refuses it and
// the column keeps its width; the parent may also change the width in the record. Then
// HDN_ITEMCHANGED reports the width the column got. With HDS_BUTTONS a click on a title sends
// HDN_ITEMCLICK. The header's height is what HDM_LAYOUT answers: a subclass that handles
// HDM_LAYOUT sets its own height. A subclass that handles WM_PAINT paints the header itself.

#include "platform/ui/controls/list_defs.h"
#include "platform/ui/core/wnd.h"

namespace ui {

class CHeaderCtrl : public CWnd {
public:
    int GetItemCount() const;  // -1 when the window is gone
    // The new item's index, -1 on failure. No notifications.
    int InsertItem(int nPos, HDITEM* phdi);
    BOOL DeleteItem(int nPos);
    BOOL GetItem(int nPos, HDITEM* pHeaderItem) const;
    BOOL SetItem(int nPos, HDITEM* pHeaderItem);
    BOOL GetItemRect(int nIndex, RECT* lpRect) const;
    // Sends HDM_LAYOUT: the header's place and height within *prc.
    BOOL Layout(HDLAYOUT* pHeaderLayout);

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    friend class header_access;
    void section_resized(int logical, int old_size, int new_size);
    void set_width_quietly(int logical, int width);

    int m_quiet = 0;
};

}  // namespace ui
