#include "platform/ui/core/window_region.h"

#include <algorithm>
#include <cmath>

namespace ui {

QRegion round_rect_region(const RECT& rect, int ellipse_width, int ellipse_height) {
    const CRect r(rect);
    QRegion region;
    if (r.IsRectEmpty()) {
        return region;
    }
    const double a = std::min(ellipse_width, r.Width()) / 2.0;
    const double b = std::min(ellipse_height, r.Height()) / 2.0;
    // Row by row: the inset of a row is where the corner ellipse crosses the row's centre.
    for (int row = 0; row < r.Height(); ++row) {
        const double from_edge = std::min(row, r.Height() - 1 - row) + 0.5;
        int inset = 0;
        if (b > 0 && from_edge < b) {
            const double dy = (b - from_edge) / b;
            inset = static_cast<int>(std::lround(a - a * std::sqrt(1.0 - dy * dy)));
        }
        region += QRect(r.left + inset, r.top + row, r.Width() - 2 * inset, 1);
    }
    return region;
}

}  // namespace ui
