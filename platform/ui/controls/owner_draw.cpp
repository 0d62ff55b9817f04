/*
 * Shifts the painter to the client origin, runs draw on an attached CDC, then restores the
 * painter.
 */
#include "platform/ui/controls/owner_draw.h"

#include <QPainter>

#include "platform/gdi/window_dc.h"

namespace ui {

void paint_with_dc(QWidget* target, QPainter& painter, QPoint client_origin,
                   const std::function<void(dc_device*)>& draw) {
    painter.save();
    painter.translate(client_origin);
    {
        CDC dc;
        dc.Attach(create_painter_dc(target, painter));
        draw(dc.GetSafeHdc());
    }
    painter.restore();
}

}  // namespace ui
