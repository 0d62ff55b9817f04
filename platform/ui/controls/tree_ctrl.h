#pragma once

// CTreeCtrl: a tree of GBK texts with item data and images. Points and rectangles are in
// the tree's client coordinates.
//
// Styles: TVS_HASBUTTONS (expand buttons), TVS_LINESATROOT (top-level items get them too),
// TVS_NOHSCROLL (no horizontal scroll bar), also when ModifyStyle changes them later,
// TVS_FULLROWSELECT, TVS_SHOWSELALWAYS; the others are accepted. Notifications to the parent
// (a subclass sees them first through ON_NOTIFY_REFLECT): NM_CLICK and NM_DBLCLK after a
// click whose press reached the default processing; TVN_SELCHANGED; TVN_ITEMEXPANDING (a
// nonzero answer keeps the item as it was) and then TVN_ITEMEXPANDED when the user expands or
// collapses an item (Expand changes it without notifications); NM_CUSTOMDRAW while it
// paints: CDDS_PREPAINT, then with CDRF_NOTIFYITEMDRAW CDDS_ITEMPREPAINT per row (clrText,
// clrTextBk; CDRF_SKIPDEFAULT leaves the row undrawn) and, when that answered
// CDRF_NOTIFYPOSTPAINT, CDDS_ITEMPOSTPAINT with a device context over the drawn row.
//
// Hit tests (TVHT_): left of an item's label lies its indent and, with TVS_HASBUTTONS and
// children, its button in the last indent step; with an image list the item's image takes a
// square as high as the row; then the label (the text's width plus a small margin); right of
// it TVHT_ONITEMRIGHT; no row at the point gives TVHT_NOWHERE.

#include <functional>
#include <string>

#include "platform/ui/controls/list_defs.h"
#include "platform/ui/core/wnd.h"

namespace ui {

class CImageList;

class CTreeCtrl : public CWnd {
public:
    CTreeCtrl() = default;
    // Ends the window while the whole tree is here: its view asks it while it is torn down.
    ~CTreeCtrl() override;

    HTREEITEM InsertItem(const std::string& text, HTREEITEM hParent = TVI_ROOT,
                         HTREEITEM hInsertAfter = TVI_LAST);
    HTREEITEM InsertItem(const std::string& text, int nImage, int nSelectedImage,
                         HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST);
    BOOL DeleteItem(HTREEITEM hItem);  // TVI_ROOT: every item
    // Deletes every child of hItem (TVI_ROOT: every item) in one step, which the view takes
    // as one change; `deleting` runs on the user-interface thread for each item that goes,
    // the children's own children included, before any goes. FALSE when hItem is not a live
    // item.
    BOOL DeleteChildItems(HTREEITEM hItem, const std::function<void(HTREEITEM)>& deleting = {});
    BOOL DeleteAllItems();
    UINT GetCount() const;

    std::string GetItemText(HTREEITEM hItem) const;
    BOOL SetItemText(HTREEITEM hItem, const std::string& text);
    DWORD_PTR GetItemData(HTREEITEM hItem) const;
    BOOL SetItemData(HTREEITEM hItem, DWORD_PTR dwData);
    BOOL GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const;
    BOOL SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage);
    // TVIS_SELECTED and TVIS_EXPANDED.
    UINT GetItemState(HTREEITEM hItem, UINT nStateMask) const;
    BOOL ItemHasChildren(HTREEITEM hItem) const;

    // Walks; null at the end.
    HTREEITEM GetRootItem() const;
    HTREEITEM GetChildItem(HTREEITEM hItem) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM hItem) const;
    HTREEITEM GetParentItem(HTREEITEM hItem) const;
    HTREEITEM GetFirstVisibleItem() const;
    HTREEITEM GetNextVisibleItem(HTREEITEM hItem) const;
    HTREEITEM GetPrevVisibleItem(HTREEITEM hItem) const;
    HTREEITEM GetSelectedItem() const;
    HTREEITEM GetNextItem(HTREEITEM hItem, UINT nCode) const;
    UINT GetVisibleCount() const;

    BOOL SelectItem(HTREEITEM hItem);
    BOOL Expand(HTREEITEM hItem, UINT nCode);
    BOOL EnsureVisible(HTREEITEM hItem);

    // bTextOnly: the label; otherwise the whole row across the tree.
    BOOL GetItemRect(HTREEITEM hItem, RECT* lpRect, BOOL bTextOnly) const;
    HTREEITEM HitTest(CPoint pt, UINT* pFlags = nullptr) const;
    HTREEITEM HitTest(TVHITTESTINFO* pHitTestInfo) const;
    int SetItemHeight(int cyHeight);  // the height before; -1 goes back to the font's
    int GetItemHeight() const;
    UINT GetIndent() const;
    BOOL SetIndent(UINT nIndent);
    // The list stays the caller's. TVSIL_NORMAL only.
    CImageList* SetImageList(CImageList* pImageList, int nImageListType);
    CImageList* GetImageList(int nImageListType) const;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    friend class tree_access;
    void expansion(const QModelIndex& index, bool expanded);
    void notify_click(UINT code);

    CImageList* m_images = nullptr;
    int m_item_height = -1;
    int m_quiet = 0;
    bool m_click_armed = false;
};

}  // namespace ui
