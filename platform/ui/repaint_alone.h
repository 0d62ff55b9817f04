#pragma once

// Repainting a window alone, without the widgets behind it, for what blinks inside a window:
// on the system the windows were written for a caret's blink redraws no window at all, where
// Qt repaints every widget under a child that is not marked opaque (a dialog's whole picture
// for each blink of a caret in one of its edits). A window that handled WM_PAINT the last
// time it was painted is taken to paint all of itself: while such a repaint is pending it
// counts as opaque, and its next paint ends that. User-interface thread only.

#include <QWidget>

namespace ui::detail {

// After the widget's paint: whether its window handled WM_PAINT itself.
void note_painted(QWidget& widget, bool paints_itself);
// Before a part of the widget is exposed or redrawn: a child window that painted itself last
// time is repainted alone; a window's own children that were to be repainted alone are
// painted over it again as usual.
void prepare_repaint(QWidget& widget);

}  // namespace ui::detail
