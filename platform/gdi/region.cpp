/*
 * Builds each CRgn's shape once through take, which refuses an object already created, and erodes
 * regions by pixel shifts.
 */
#include "platform/gdi/region.h"

#include "platform/ui/core/window_region.h"

namespace ui {

BOOL CRgn::take(const QRegion& region) {
    if (is_created()) {
        return FALSE;
    }
    region_ = region;
    set_created(true);
    return TRUE;
}

BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2) {
    // Right and bottom are exclusive: CreateRectRgn(0, 0, 10, 5) covers a 10 x 5 area.
    return take(QRegion(QRect(x1, y1, x2 - x1, y2 - y1)));
}

BOOL CRgn::CreateRectRgnIndirect(const RECT* lpRect) {
    return lpRect == nullptr
               ? FALSE
               : CreateRectRgn(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}

BOOL CRgn::CreateRoundRectRgn(int x1, int y1, int x2, int y2, int x3, int y3) {
    return take(round_rect_region(RECT{x1, y1, x2, y2}, x3, y3));
}

QRegion inner_region(const QRegion& region, int dx, int dy) {
    QRegion inner = region;
    // A pixel survives only if the region also holds every pixel up to dx to its left and right
    // and up to dy above and below it. A dx or dy of zero or less leaves that direction untouched.
    for (int step = 1; step <= dx; ++step) {
        inner &= region.translated(step, 0);
        inner &= region.translated(-step, 0);
    }
    for (int step = 1; step <= dy; ++step) {
        inner &= region.translated(0, step);
        inner &= region.translated(0, -step);
    }
    return inner;
}

}  // namespace ui
