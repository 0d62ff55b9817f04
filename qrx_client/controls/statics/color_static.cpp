#include "qrx_client/controls/statics/color_static.h"

#include "platform/gdi/dc.h"

BEGIN_MESSAGE_MAP(CColorStatic, ui::CStatic)
ON_WM_CTLCOLOR_REFLECT()
ON_MESSAGE(ui::WM_ERASEBKGND, &CColorStatic::OnEraseBkgnd)
END_MESSAGE_MAP()

// The text stands on whatever lies under the control (the parent's picture, or the brush its
// WM_CTLCOLOR answers): erasing would cover that.
ui::LRESULT CColorStatic::OnEraseBkgnd(ui::WPARAM, ui::LPARAM) { return ui::TRUE; }

void CColorStatic::SetTextColor(ui::COLORREF colour, bool redraw) {
    {
        std::lock_guard lock(m_lock);
        m_text_colour = colour;
    }
    if (redraw) {
        Invalidate();
    }
}

ui::CBrush* CColorStatic::CtlColor(ui::CDC* pDC, ui::UINT) {
    ui::COLORREF colour = 0;
    {
        std::lock_guard lock(m_lock);
        colour = m_text_colour;
    }
    pDC->SetTextColor(colour);
    pDC->SetBkMode(ui::TRANSPARENT);
    return static_cast<ui::CBrush*>(ui::GetStockObject(ui::NULL_BRUSH));
}
