#pragma once

// Regions: window shapes, clip areas and areas to fill or frame.

#include <QRegion>

#include "platform/gdi/gdi_objects.h"

namespace ui {

class CRgn : public CGdiObject {
public:
    CRgn() = default;
    BOOL CreateRectRgn(int x1, int y1, int x2, int y2);
    BOOL CreateRectRgnIndirect(const RECT* lpRect);
    // The rectangle with its corners cut to quarter ellipses of w x h, as the window layer
    // cuts window shapes.
    BOOL CreateRoundRectRgn(int x1, int y1, int x2, int y2, int x3, int y3);

    const QRegion& region() const { return region_; }

protected:
    void clear() override { region_ = QRegion(); }

private:
    BOOL take(const QRegion& region);
    QRegion region_;
};

// The pixels of `region` that are at least `dx` pixels from its left and right border and
// `dy` pixels from its top and bottom border.
QRegion inner_region(const QRegion& region, int dx, int dy);

}  // namespace ui
