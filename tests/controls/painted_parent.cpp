/*
 * Paints a test parent in two flat colours split at its client midpoint and, when supplies_brush
 * is set, answers its controls' WM_CTLCOLOR with a grey brush and background colour after the base
 * handler has run.
 */
#include "tests/controls/painted_parent.h"

#include "platform/gdi/window_dc.h"

namespace controls_test {

BEGIN_MESSAGE_MAP(painted_parent, ui::CWnd)
ON_WM_PAINT()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

bool painted_parent::create(int width, int height) {
    return CreateEx(0, "parent", ui::WS_POPUP | ui::WS_VISIBLE, ui::CRect(0, 0, width, height),
                    nullptr, 0) != ui::FALSE;
}

void painted_parent::OnPaint() {
    ui::CPaintDC dc(this);
    ui::CRect client;
    GetClientRect(&client);
    // Integer halving: a width of 201 gives 100 columns on the left and 101 on the right, so the
    // two fills leave no column unpainted.
    const int half = client.Width() / 2;
    dc.FillSolidRect(0, 0, half, client.Height(), ui::colorref(left_colour));
    dc.FillSolidRect(half, 0, client.Width() - half, client.Height(), ui::colorref(right_colour));
}

ui::CBrush* painted_parent::OnCtlColor(ui::CDC* pDC, ui::CWnd* pWnd, ui::UINT nCtlColor) {
    ui::CBrush* brush = CWnd::OnCtlColor(pDC, pWnd, nCtlColor);
    if (!supplies_brush) {
        return brush;
    }
    pDC->SetBkColor(ui::colorref(panel_grey));
    return &m_grey;
}

}  // namespace controls_test
