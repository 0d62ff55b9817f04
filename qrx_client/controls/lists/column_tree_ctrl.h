#pragma once

// CColumnTreeCtrl: a tree whose rows are split into columns under a header, with optional
// button cells drawn from two pictures. The host (a static a dialog subclasses) owns the
// header (id 1), the tree (id 2), a horizontal scroll bar (id 3) and a filler header (id 4)
// above the tree's vertical scroll bar. A row is a tree item whose text holds its cells
// joined by tabs.
//
// To its parent it sends WM_COLUMNTREE_HEADERCLICK for a click on a title, and passes on
// every other notification of the tree and the header as its own (NM_CLICK of a row).
//
// Threads: the item and cell operations may be called from any thread (workers refill the
// rows); the cell map has a lock of its own that is never held while the tree is called.

#include <map>
#include <string>

#include "platform/base/critical_section.h"
#include "platform/gdi/bitmap.h"
#include "platform/ui/controls/range_controls.h"
#include "platform/ui/controls/static_ctrl.h"
#include "qrx_client/controls/lists/column_tree_header_ctrl.h"
#include "qrx_client/controls/lists/custom_tree_child_ctrl.h"

struct tree_cell_state {
    ui::BYTE hot = 0;  // the mouse is over the cell's button
    ui::BYTE pressed = 0;
    ui::BYTE is_button = 0;
};

struct column_tree_hit_info {
    int x = 0;
    int y = 0;
    ui::UINT flags = 0;  // TVHT_
    ui::HTREEITEM item = nullptr;
    int column = 0;
};

class CColumnTreeCtrl : public ui::CStatic {
    DECLARE_DYNCREATE(CColumnTreeCtrl)

public:
    static constexpr int kMaxColumns = 16;
    static constexpr ui::UINT kHeaderId = 1;
    static constexpr ui::UINT kTreeId = 2;
    static constexpr ui::UINT kScrollBarId = 3;
    static constexpr ui::UINT kFillerId = 4;

    CColumnTreeCtrl();
    ~CColumnTreeCtrl() override;

    // Makes the host window, then its children.
    ui::BOOL Create(ui::DWORD dwStyle, const ui::RECT& rect, ui::CWnd* pParentWnd, ui::UINT nID);
    // Makes the children once: nothing when the tree exists.
    virtual void Initialize();

    CCustomTreeChildCtrl& GetTreeCtrl() { return m_tree; }
    CColumnTreeHeaderCtrl& GetHeaderCtrl() { return m_header; }

    // The tree, the header and the filler draw with `font` (kept by the caller).
    void ApplyFont(ui::CFont* font, ui::BOOL bRedraw = ui::TRUE);
    // The new column's index; -1 (and nothing stored) for an index of kMaxColumns or more.
    int InsertColumn(int index, const std::string& title, int format = ui::HDF_LEFT, int width = -1,
                     int minimum_width = -1, int unused = -1);
    ui::BOOL DeleteColumn(int index);

    // The column-th tab-separated field; "" where the text has fewer fields.
    std::string GetItemText(ui::HTREEITEM item, int column);
    // Rewrites the row with every header column's field, each followed by a tab.
    void SetItemText(ui::HTREEITEM item, int column, const std::string& text);

    // `info` x, y in the host's client coordinates; with `adjust` the point is taken into the
    // tree's coordinates and written back. Returns the item, null when the point is on none
    // (or right of every column).
    ui::HTREEITEM HitTestCell(column_tree_hit_info* info, ui::BOOL adjust);
    ui::HTREEITEM HitTest(int x, int y, ui::UINT* flags);

    // Button cells.
    void SetButtonCell(ui::HTREEITEM item, int column, ui::BOOL is_button);
    bool IsButtonCell(ui::HTREEITEM item, int column);
    tree_cell_state GetCellState(ui::HTREEITEM item, int column);
    void SetCellPressed(ui::HTREEITEM item, int column, ui::BOOL pressed);
    void SetCellHot(ui::HTREEITEM item, int column, ui::BOOL hot);
    // `point` in tree client coordinates: every hot cell loses its hot state; true when the
    // point is in the button rectangle of the cell (item, column), which becomes hot when it
    // is a button. Changed cells are repainted, their texts untouched.
    bool TrackButtonCell(ui::CPoint point, ui::HTREEITEM item, int column);
    // Deletes the item's children with their cells; with `delete_self` the item and its cells
    // too.
    void DeleteChildItems(ui::HTREEITEM item, ui::BOOL delete_self);
    // Rows with cells in the map (the cell map's size).
    size_t CellRowCount();

    void SetTreeBackground(const tree_background& background);
    tree_background GetTreeBackground() const { return m_tree.GetBackground(); }

    int GetHeaderHeight() const { return m_header_height; }
    int GetHorizontalOffset() const { return m_xoffset; }
    int GetTextIndent() const { return m_text_indent; }
    int GetColumnWidth(int column) const;
    int GetColumnLeft(int column) const;
    int GetTotalWidth() const { return m_total_width; }

    // The button pictures; loaded from the program's "pic" folder when the control is made.
    void LoadButtonBitmaps(const std::string& normal, const std::string& mouse_over);

    void UpdateColumns();
    void UpdateLayout();

protected:
    void PreSubclassWindow() override;
    ui::BOOL OnNotify(ui::WPARAM wParam, ui::LPARAM lParam, ui::LRESULT* pResult) override;
    void OnPaint();
    ui::LRESULT OnEraseBkgnd(ui::WPARAM, ui::LPARAM) { return ui::TRUE; }
    void OnSize(ui::UINT nType, int cx, int cy);
    void OnHScroll(ui::UINT nSBCode, ui::UINT nPos, ui::CScrollBar* pScrollBar);
    ui::LRESULT OnSettingChange(ui::WPARAM wParam, ui::LPARAM lParam);
    ui::LRESULT OnCancelMode(ui::WPARAM wParam, ui::LPARAM lParam);
    // Header, filler, tree and scroll bar are enabled or disabled with the control.
    ui::LRESULT OnEnable(ui::WPARAM wParam, ui::LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    friend class CCustomTreeChildCtrl;
    void OnTreeCustomDraw(ui::NMHDR* pNMHDR, ui::LRESULT* pResult);
    void draw_row(ui::NMTVCUSTOMDRAW& draw);
    void draw_button_cell(ui::CDC& dc, const std::string& text, const ui::CRect& button,
                          const tree_cell_state& state);
    // The button rectangle of (item, column) in tree coordinates; empty without a row.
    ui::CRect button_rect(ui::HTREEITEM item, int column);
    void redraw_row(ui::HTREEITEM item);
    void read_header_height();
    int content_width() const;

    std::map<ui::HTREEITEM, std::map<int, tree_cell_state>> m_cells;
    CCriticalSection m_cell_lock;
    CCustomTreeChildCtrl m_tree;
    ui::CScrollBar m_scroll_bar;
    CColumnTreeHeaderCtrl m_header;
    CColumnTreeHeaderCtrl m_filler;
    int m_header_height = 0;
    int m_total_width = 0;
    int m_xoffset = 0;
    int m_text_indent = 0;
    int m_columns_updated = 0;
    int m_column_widths[kMaxColumns] = {};
    int m_column_formats[kMaxColumns] = {};
    int m_minimum_widths[kMaxColumns] = {};
    ui::CBitmap m_button_bitmaps[2];
};
