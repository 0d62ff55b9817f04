#pragma once

// CFlatSplitterWnd: a static splitter. Its client area is divided into rows and columns of
// panes separated by flat bars that cannot be dragged. Every row but the last keeps the height
// it was given (cut where the window is too small), the last row takes what is left; columns
// likewise. A row or column smaller than its minimum is not shown (size 0).
//
// The pane of row r and column c is the child window whose id is IdFromRowCol(r, c): a view
// made by CreateView, or any window created with that id, a nested splitter among them. The
// splitter lays its panes out again when it changes size; the window that holds the splitter
// places it.

#include <vector>

#include "platform/ui/core/wnd.h"

namespace ui {

class CFlatSplitterWnd : public CWnd {
public:
    // Width of the bars between panes, in pixels.
    static constexpr int bar_size = 3;

    // nRows x nCols panes (1 to 16 each), as a child of pParentWnd; rows and columns start with
    // size 0.
    BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                      UINT nID = AFX_IDW_PANE_FIRST);
    // Creates pView's window (a visible child with the pane's id) as pane (row, col);
    // sizeInit becomes the ideal width of the column and height of the row. The object is
    // not taken over: a view that lives for its window deletes itself when it goes.
    BOOL CreateView(int row, int col, CWnd* pView, SIZE sizeInit);
    int IdFromRowCol(int row, int col) const;
    void SetRowInfo(int row, int cyIdeal, int cyMin);
    void SetColumnInfo(int col, int cxIdeal, int cxMin);
    // Places the panes for the current size.
    void RecalcLayout();

protected:
    void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    struct extent {
        int ideal = 0;
        int minimum = 0;
    };
    // Offsets and sizes of the rows or columns in `total` pixels.
    static std::vector<std::pair<int, int>> lay_out(const std::vector<extent>& extents, int total);

    std::vector<extent> m_rows;
    std::vector<extent> m_cols;
};

}  // namespace ui
