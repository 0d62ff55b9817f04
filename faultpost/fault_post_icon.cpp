#include "faultpost/fault_post_icon.h"

#include <QPainter>

QPixmap fault_post_icon_pixmap(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 32.0, size / 32.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xd0, 0x32, 0x2a));
    painter.drawEllipse(QRectF(1, 1, 30, 30));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(14, 6, 4, 14), 2, 2);
    painter.drawEllipse(QRectF(13.5, 22, 5, 5));
    return pixmap;
}

QIcon fault_post_icon() {
    QIcon icon;
    for (int size : {16, 32, 48}) {
        icon.addPixmap(fault_post_icon_pixmap(size));
    }
    return icon;
}
