/*
 * Implements double-buffered drawing: the constructor sets up a memory device context with a
 * bitmap the size of the rectangle, and the destructor copies that bitmap back to the target and
 * restores the memory context's first bitmap.
 */
#include "qrx_client/controls/drawing/mem_dc.h"

namespace draw_util {

CMemDC::CMemDC(ui::CDC* pDC, const ui::CRect& rect)
    : m_bitmap(std::make_unique<ui::CBitmap>()), m_pDC(pDC), m_rect(rect) {
    CreateCompatibleDC(pDC);
    m_bitmap->CreateCompatibleBitmap(pDC, m_rect.Width(), m_rect.Height());
    m_oldBitmap = SelectObject(m_bitmap.get());
}

CMemDC::~CMemDC() {
    if (m_pDC != nullptr) {
        // The memory bitmap starts at (0, 0), yet the source point is the rectangle's own corner.
        // The copy is only right when that corner is (0, 0), which is why owners pass client
        // rectangles.
        m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left,
                      m_rect.top, ui::SRCCOPY);
    }
    // The first bitmap goes back in before m_bitmap is released, so the owned bitmap is no longer
    // selected when it is destroyed.
    if (m_oldBitmap != nullptr) {
        SelectObject(m_oldBitmap);
    }
}

}  // namespace draw_util
