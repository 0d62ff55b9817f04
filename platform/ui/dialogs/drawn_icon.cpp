/*
 * Renders a caller's painter into square transparent pixmaps, scaling its 32-unit canvas to each
 * pixel size. The renders at 16, 32 and 48 pixels are bundled into one icon, or a single render is
 * placed in a dialog.
 */
#include "platform/ui/dialogs/drawn_icon.h"

#include <QLabel>

#include "platform/ui/dialogs/dialog.h"

namespace ui {

QPixmap drawn_icon_pixmap(int size, const icon_painter& paint) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 32.0, size / 32.0);
    painter.setPen(Qt::NoPen);
    paint(painter);
    return pixmap;
}

QIcon drawn_icon(const icon_painter& paint) {
    QIcon icon;
    for (int size : {16, 32, 48}) {
        icon.addPixmap(drawn_icon_pixmap(size, paint));
    }
    return icon;
}

void show_drawn_icon(CDialog& dialog, RECT dialog_units, const icon_painter& paint) {
    dialog.MapDialogRect(&dialog_units);
    auto* label = new QLabel(dialog.GetQWidget());
    const int width = dialog_units.right - dialog_units.left;
    label->setGeometry(dialog_units.left, dialog_units.top, width,
                       dialog_units.bottom - dialog_units.top);
    // The pixmap is square at the mapped width; the label is parented to the dialog's widget, so
    // Qt deletes it with the dialog.
    label->setPixmap(drawn_icon_pixmap(width, paint));
    label->show();
}

}  // namespace ui
