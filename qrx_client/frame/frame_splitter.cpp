/*
 * Lays out the MDI child as a three-row splitter whose middle row holds a two-column splitter.
 * OnCreateClient builds and places each view from the makers, then fixes the sizes and marks the
 * frame created. OnSize later reapplies the heights and narrows the price column so the accounts
 * keep their minimum.
 */
#include "qrx_client/frame/frame_splitter.h"

#include "platform/ui/views/view.h"

BEGIN_MESSAGE_MAP(frame_splitter, ui::CMDIChildWnd)
ON_WM_SIZE()
END_MESSAGE_MAP()

ui::BOOL frame_splitter::PreCreateWindow(ui::CREATESTRUCT& cs) {
    cs.style &= ~(ui::WS_SYSMENU | ui::WS_MINIMIZEBOX | ui::WS_MAXIMIZEBOX);
    return ui::CMDIChildWnd::PreCreateWindow(cs);
}

ui::BOOL frame_splitter::OnCreateClient(ui::CREATESTRUCT*, ui::CCreateContext*) {
    ui::CRect client;
    GetClientRect(&client);
    const int W = client.Width();
    const int H = client.Height();
    // The inner splitter sits in the outer splitter's row 1, found by that pane's id; failing
    // either splitter fails client creation.
    if (!m_outer.CreateStatic(this, 3, 1) ||
        !m_inner.CreateStatic(&m_outer, 1, 2, ui::WS_CHILD | ui::WS_VISIBLE,
                              static_cast<ui::UINT>(m_outer.IdFromRowCol(1, 0)))) {
        return ui::FALSE;
    }
    const struct {
        ui::CFlatSplitterWnd& splitter;
        int row, col;
        const std::function<ui::CWnd*()>& make;
        ui::CSize size;
        bool active;
    } panes[] = {
        {m_outer, 0, 0, m_makers.toolbar, ui::CSize(W, 50), false},
        {m_outer, 2, 0, m_makers.bottom, ui::CSize(W, H - 368), false},
        {m_inner, 0, 0, m_makers.prices, ui::CSize(price_width, middle_height), true},
        {m_inner, 0, 1, m_makers.accounts, ui::CSize(W - price_width, 184), false},
    };
    ui::CWnd* active = nullptr;
    for (const auto& pane : panes) {
        // Each view is made right before its place: after a failure no view stands made but
        // unplaced (leaked, with its global pointer set). A view that failed went with its
        // window; the placed ones go with this frame.
        ui::CWnd* view = pane.make ? pane.make() : nullptr;
        if (view == nullptr || !pane.splitter.CreateView(pane.row, pane.col, view, pane.size)) {
            return ui::FALSE;
        }
        if (pane.active) {
            active = view;
        }
    }
    // These rows replace the sizes given at placement. For example, with H = 700 the bottom row
    // gets 700 - 368 - 38 = 294 px.
    m_outer.SetRowInfo(0, toolbar_height, 0);
    m_outer.SetRowInfo(1, middle_height, 0);
    m_outer.SetRowInfo(2, H - middle_height - toolbar_height, 0);
    m_inner.SetColumnInfo(0, price_width, 0);
    m_outer.RecalcLayout();
    m_inner.RecalcLayout();
    SetActiveView(active);
    m_created = true;
    // Views get their initial update only once all four are placed and the layout is set.
    SendMessageToDescendants(ui::WM_INITIALUPDATE);
    return ui::TRUE;
}

void frame_splitter::OnSize(ui::UINT nType, int cx, int cy) {
    ui::CMDIChildWnd::OnSize(nType, cx, cy);
    // Until every pane is placed, sizing leaves the splitters alone; a minimised window keeps its
    // layout.
    if (!m_created || nType == ui::SIZE_MINIMIZED) {
        return;
    }
    ui::CRect client;
    GetClientRect(&client);
    m_outer.SetRowInfo(0, toolbar_height, 0);
    m_outer.SetRowInfo(1, middle_height, 0);
    // A width of 1300 leaves 475 > 384, so the price column keeps 825. A width of 1100 leaves only
    // 275, so the price column shrinks to 716 and the accounts keep 384.
    m_left_width = client.Width() - price_width > least_account_width
                       ? price_width
                       : client.Width() - least_account_width;
    m_inner.SetColumnInfo(0, m_left_width, 0);
    m_outer.RecalcLayout();
    m_inner.RecalcLayout();
}
