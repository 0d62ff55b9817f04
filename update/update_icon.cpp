#include "update/update_icon.h"

#include <QPainter>
#include <QPainterPath>

QPixmap update_icon_pixmap(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 32.0, size / 32.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1e, 0x6f, 0xc8));
    painter.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    painter.setBrush(Qt::white);
    QPainterPath arrow;
    arrow.moveTo(13, 5);
    arrow.lineTo(19, 5);
    arrow.lineTo(19, 14);
    arrow.lineTo(24, 14);
    arrow.lineTo(16, 22);
    arrow.lineTo(8, 14);
    arrow.lineTo(13, 14);
    arrow.closeSubpath();
    painter.drawPath(arrow);
    painter.drawRect(QRectF(6, 24, 20, 3));
    return pixmap;
}

QIcon update_icon() {
    QIcon icon;
    for (int size : {16, 32, 48}) {
        icon.addPixmap(update_icon_pixmap(size));
    }
    return icon;
}
