#pragma once

// CLinkListCtrl: a sortable list that draws its rows itself, 18 pixels high. One column may
// show its cells as blue underlined links: a press on a link's text sends WM_LINKLIST_CLICK
// (row, column) to the parent instead of selecting the row, and the cursor is a hand over
// it. Another column may show its cells white inside a light-blue frame.

#include <map>
#include <string>

#include "platform/gdi/gdi_objects.h"
#include "qrx_client/controls/lists/sort_list_ctrl.h"

class CLinkListCtrl : public CSortListCtrl {
public:
    CLinkListCtrl();
    ~CLinkListCtrl() override;

    // -1: none. The owner redraws.
    void SetLinkColumn(int column) { m_link_column = column; }
    void SetFramedColumn(int column) { m_framed_column = column; }
    int GetLinkColumn() const { return m_link_column; }
    int GetFramedColumn() const { return m_framed_column; }

    // Records the column's alignment (LVCFMT_LEFT, LVCFMT_RIGHT, LVCFMT_CENTER) for drawing,
    // then inserts it; the base insertion's result.
    virtual int InsertColumn(int nCol, const std::string& heading, int nFormat = ui::LVCFMT_LEFT,
                             int nWidth = -1, int nSubItem = -1);

    void DrawItem(ui::LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    void MeasureItem(ui::LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;

    // Where the text of a cell lies (client coordinates), as it is drawn: empty when the
    // cell does not exist.
    ui::CRect LinkTextRect(int row, int column);

protected:
    void PreSubclassWindow() override;
    void OnCustomDraw(ui::NMHDR* pNMHDR, ui::LRESULT* pResult);
    void OnLButtonDown(ui::UINT nFlags, ui::CPoint point);
    void OnMouseMove(ui::UINT nFlags, ui::CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    int alignment(int column) const;
    // The link cell under `point`, whose text the point is on; row -1 when none.
    ui::LVHITTESTINFO link_at(ui::CPoint point);

    int m_link_column = -1;
    int m_framed_column = -1;
    ui::CFont m_link_font;
    ui::CFont m_draw_link_font;
    std::map<int, int> m_alignments;
    int m_row_height = 0;
    // The link text the mouse was last over (row -1: none); each list keeps its own, so
    // that two lists do not take each other's hover for their own.
    int m_hover_row = -1;
    int m_hover_column = -1;
};
