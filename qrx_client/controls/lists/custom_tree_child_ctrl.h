#pragma once

// CCustomTreeChildCtrl: the tree of a column tree. It paints everything itself: per visible
// row its tree part (expand glyph, connector lines, pictures) clipped to the first column,
// then asks its host (CColumnTreeCtrl) through NM_CUSTOMDRAW to draw the row's columns. The
// mouse marks the host's button cells hot or pressed and shows a hand over them.

#include <functional>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/image_list.h"
#include "platform/ui/controls/tree_ctrl.h"

class CColumnTreeCtrl;

// A picture painted behind the rows while the tree is enabled, its top-left corner at the
// given percentages of the client size.
struct tree_background {
    ui::UINT flags = 0;
    ui::CBitmap* bitmap = nullptr;
    int x_percent = 0;
    int y_percent = 0;
};

class CCustomTreeChildCtrl : public ui::CTreeCtrl {
public:
    CCustomTreeChildCtrl();
    ~CCustomTreeChildCtrl() override;

    void SetFirstColumnWidth(int width) { m_first_column_width = width; }
    int GetFirstColumnWidth() const { return m_first_column_width; }
    void SetHostOffset(int offset) { m_host_offset = offset; }
    int GetHostOffset() const { return m_host_offset; }
    void SetBackground(const tree_background& background);
    tree_background GetBackground() const { return m_background; }

protected:
    void PreSubclassWindow() override;
    void OnPaint();
    ui::LRESULT OnEraseBkgnd(ui::WPARAM, ui::LPARAM) { return ui::TRUE; }
    void OnMouseMove(ui::UINT nFlags, ui::CPoint point);
    void OnLButtonDown(ui::UINT nFlags, ui::CPoint point);
    void OnLButtonUp(ui::UINT nFlags, ui::CPoint point);
    void OnLButtonDblClk(ui::UINT nFlags, ui::CPoint point);
    void OnKeyDown(ui::UINT nChar, ui::UINT nRepCnt, ui::UINT nFlags);
    ui::BOOL OnMouseWheel(ui::UINT nFlags, short zDelta, ui::CPoint pt);
    ui::LRESULT OnVScroll(ui::WPARAM, ui::LPARAM);
    void OnTimer(ui::UINT_PTR) {}
    void OnReflectedCustomDraw(ui::NMHDR*, ui::LRESULT* pResult) { *pResult = 0; }
    DECLARE_MESSAGE_MAP()

private:
    CColumnTreeCtrl* host() const;
    // Draws the rows that `shows` into `dc`, over the background of `covered` (a part of
    // `client`).
    void paint_rows(ui::CDC& dc, const ui::CRect& client, const ui::CRect& covered,
                    const std::function<bool(const ui::CRect&)>& shows);
    void paint_tree_part(ui::CDC& dc, ui::HTREEITEM item, const ui::CRect& row,
                         const ui::CRect& label);
    void paint_lines(ui::CDC& dc, ui::HTREEITEM item, const ui::CRect& row, int x);
    // The button cell under `point` (tree client coordinates) tracked as the mouse moves;
    // whether the point is on a button.
    bool track(ui::CPoint point, ui::HTREEITEM* item, int* column);
    bool on_item(ui::CPoint point, ui::HTREEITEM* item);
    // Marks the button cell under `point` pressed or released.
    void press_button_at(ui::CPoint point, ui::BOOL pressed);
    // The item's row reaches below the client area.
    bool cut_off_at_bottom(ui::HTREEITEM item) const;

    int m_first_column_width = 0;
    int m_host_offset = 0;
    ui::CImageList m_glyphs;
    tree_background m_background;
    // The double buffer of the client size, kept from one paint to the next (a window-sized
    // bitmap made afresh on every paint costs more than the rows drawn on it).
    ui::CBitmap m_buffer;
};
