#pragma once

// A child window that paints itself is repainted alone when it is invalidated, as on the system
// the windows were written for: its parent is not painted again behind it. Qt would repaint
// the parent under any child that is not marked opaque, and a parent that invalidates its
// child from its own paint (or a child that repaints on a timer) then paints without pause.
// While such a repaint is pending the child counts as opaque; its next paint ends that.
// User-interface thread only.

#include <QWidget>

namespace ui::detail {

// After the widget's paint: whether its window handled WM_PAINT itself.
void note_painted(QWidget& widget, bool paints_itself);
// Before the widget is updated: a child window that painted itself last time is repainted
// alone; the children of a window that is updated are painted over it again as usual.
void prepare_repaint(QWidget& widget);

}  // namespace ui::detail
