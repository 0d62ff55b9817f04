#pragma once

// draw_util::CMemDC: an off-screen device context over a rectangle of a target device
// context; the picture drawn into it reaches the target in one block when it goes away, so
// a control's painting never shows half done.

#include <memory>

#include "platform/gdi/dc.h"

namespace draw_util {

class CMemDC : public ui::CDC {
public:
    // An off-screen bitmap of the rectangle's size. Owners draw in the target's
    // coordinates and pass client rectangles whose origin is (0, 0).
    CMemDC(ui::CDC* pDC, const ui::CRect& rect);
    // Copies the bitmap to the target at the rectangle's place.
    ~CMemDC() override;

    // The memory device context itself, for drawing.
    CMemDC* GetDC() { return this; }

private:
    std::unique_ptr<ui::CBitmap> m_bitmap;
    ui::CBitmap* m_oldBitmap = nullptr;
    ui::CDC* m_pDC;
    ui::CRect m_rect;
};

}  // namespace draw_util
