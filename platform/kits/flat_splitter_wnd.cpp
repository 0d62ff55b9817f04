/*
 * Lays out a fixed grid of child panes inside one window, with gaps of bar_size pixels between
 * them. CreateStatic makes the window and sizes the row and column tables m_rows and m_cols.
 * CreateView, SetRowInfo and SetColumnInfo fill those tables. RecalcLayout, which also runs on
 * every WM_SIZE, turns the tables into offsets through lay_out and moves the child window of each
 * cell's id there. Every access to the tables happens inside call_on_ui or OnUiThread.
 */
#include "platform/kits/flat_splitter_wnd.h"

#include <QPalette>
#include <QWidget>
#include <algorithm>

#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/sys_colors.h"

namespace ui {

BEGIN_MESSAGE_MAP(CFlatSplitterWnd, CWnd)
ON_WM_SIZE()
END_MESSAGE_MAP()

BOOL CFlatSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle,
                                    UINT nID) {
    // The limit of 16 keeps the ids of IdFromRowCol distinct, because a row advances the id by 16.
    if (pParentWnd == nullptr || nRows < 1 || nRows > 16 || nCols < 1 || nCols > 16) {
        return FALSE;
    }
    const bool ok = call_on_ui(
        [&] {
            // Both tables are reset here, so every row and column starts with ideal 0 and minimum
            // 0.
            m_rows.assign(static_cast<std::size_t>(nRows), extent{});
            m_cols.assign(static_cast<std::size_t>(nCols), extent{});
            RECT client{};
            pParentWnd->GetClientRect(&client);
            // The splitter first covers the parent's whole client area; later placement is up to
            // the parent.
            if (!CreateEx(0, "", dwStyle | WS_CHILD, client, pParentWnd, nID)) {
                return false;
            }
            // The bars are the splitter's own background between the panes.
            QWidget* w = GetQWidget();
            QPalette palette = w->palette();
            // The bars are never drawn on their own: with autofill on, the gaps between panes show
            // this button-face colour.
            palette.setColor(QPalette::Window, qcolor(GetSysColor(COLOR_BTNFACE)));
            w->setPalette(palette);
            w->setAutoFillBackground(true);
            return true;
        },
        false);
    return ok ? TRUE : FALSE;
}

int CFlatSplitterWnd::IdFromRowCol(int row, int col) const {
    // Row 1, column 2 gives AFX_IDW_PANE_FIRST + 18. Columns of 16 or more would overlap the next
    // row's ids.
    return static_cast<int>(AFX_IDW_PANE_FIRST) + row * 16 + col;
}

BOOL CFlatSplitterWnd::CreateView(int row, int col, CWnd* pView, SIZE sizeInit) {
    // A view whose window already exists is refused, since Create would make a second one.
    if (pView == nullptr || pView->GetSafeHwnd() != 0) {
        return FALSE;
    }
    const bool ok = call_on_ui(
        [&] {
            if (GetSafeHwnd() == 0 || row < 0 || col < 0 ||
                row >= static_cast<int>(m_rows.size()) || col >= static_cast<int>(m_cols.size())) {
                return false;
            }
            // Only the ideal sizes change here; the minimums set before are kept.
            m_rows[static_cast<std::size_t>(row)].ideal = sizeInit.cy;
            m_cols[static_cast<std::size_t>(col)].ideal = sizeInit.cx;
            if (!pView->Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, sizeInit.cx, sizeInit.cy),
                               this, static_cast<UINT>(IdFromRowCol(row, col)))) {
                return false;
            }
            // The new pane is moved to its cell at once, rather than waiting for the next resize.
            RecalcLayout();
            return true;
        },
        false);
    return ok ? TRUE : FALSE;
}

void CFlatSplitterWnd::SetRowInfo(int row, int cyIdeal, int cyMin) {
    call_on_ui(
        [&] {
            if (row >= 0 && row < static_cast<int>(m_rows.size())) {
                // An index out of range is ignored. No relayout follows, so the new size takes
                // effect at the next RecalcLayout or WM_SIZE.
                m_rows[static_cast<std::size_t>(row)] = {cyIdeal, cyMin};
            }
            return true;
        },
        false);
}

void CFlatSplitterWnd::SetColumnInfo(int col, int cxIdeal, int cxMin) {
    call_on_ui(
        [&] {
            if (col >= 0 && col < static_cast<int>(m_cols.size())) {
                m_cols[static_cast<std::size_t>(col)] = {cxIdeal, cxMin};
            }
            return true;
        },
        false);
}

std::vector<std::pair<int, int>> CFlatSplitterWnd::lay_out(const std::vector<extent>& extents,
                                                           int total) {
    std::vector<std::pair<int, int>> placed;
    int at = 0;
    for (std::size_t i = 0; i < extents.size(); ++i) {
        // A negative ideal counts as 0. A size never passes the pixels that are left, and left
        // never drops below 0 even once at has run past total. Example: ideals 100 and 50, then a
        // last row, in 200 pixels gives (0,100), (103,50) and (156,44).
        const int left = std::max(0, total - at);
        int size = i + 1 == extents.size() ? left : std::min(std::max(0, extents[i].ideal), left);
        if (size < extents[i].minimum) {
            // A hidden row or column still takes its bar, so the next one starts bar_size pixels
            // further on.
            size = 0;
        }
        placed.emplace_back(at, size);
        at += size + bar_size;
    }
    return placed;
}

void CFlatSplitterWnd::RecalcLayout() {
    OnUiThread(
        [](CWnd& w) {
            auto& self = static_cast<CFlatSplitterWnd&>(w);
            RECT client{};
            self.GetClientRect(&client);
            const auto rows = lay_out(self.m_rows, client.bottom - client.top);
            const auto cols = lay_out(self.m_cols, client.right - client.left);
            for (std::size_t r = 0; r < rows.size(); ++r) {
                for (std::size_t c = 0; c < cols.size(); ++c) {
                    CWnd* pane = self.GetDlgItem(
                        self.IdFromRowCol(static_cast<int>(r), static_cast<int>(c)));
                    // A cell with no child of that id is skipped, so a grid may be only partly
                    // filled.
                    if (pane != nullptr) {
                        pane->MoveWindow(cols[c].first, rows[r].first, cols[c].second,
                                         rows[r].second);
                    }
                }
            }
            return true;
        },
        false);
}

void CFlatSplitterWnd::OnSize(UINT, int, int) { RecalcLayout(); }

}  // namespace ui
