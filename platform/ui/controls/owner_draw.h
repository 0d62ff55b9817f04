#pragma once

// Painting through a window's owner: the device context handed to DrawItem, WM_CTLCOLOR and
// custom-draw handlers while a control paints (user-interface thread, inside a paint event).

#include <QPoint>
#include <functional>

#include "platform/ui/core/control_defs.h"

class QPainter;
class QWidget;

namespace ui {

// Runs `draw` with a device context on `painter`, which is painting `target`. The device
// context works in the control's client coordinates, whose point (0, 0) lies at
// `client_origin` in `target` (a view's viewport sits below its header). The painter is as
// before afterwards.
void paint_with_dc(QWidget* target, QPainter& painter, QPoint client_origin,
                   const std::function<void(dc_device*)>& draw);

}  // namespace ui
