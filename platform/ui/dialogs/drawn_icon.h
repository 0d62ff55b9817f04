#pragma once

// Program icons the programs draw themselves: a painter that draws on a 32 x 32 canvas,
// scaled to each size a window icon is shown in, and the icon static of a dialog template.

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <functional>

#include "platform/ui/core/win_types.h"

namespace ui {

class CDialog;

// Paints the icon on a transparent 32 x 32 canvas, anti-aliased.
using icon_painter = std::function<void(QPainter& painter)>;

QPixmap drawn_icon_pixmap(int size, const icon_painter& paint);
// The icon at 16, 32 and 48 pixels.
QIcon drawn_icon(const icon_painter& paint);
// Shows the icon in the dialog at a rectangle in dialog units, as an icon static of its
// template would. User-interface thread, once the dialog's window exists.
void show_drawn_icon(CDialog& dialog, RECT dialog_units, const icon_painter& paint);

}  // namespace ui
