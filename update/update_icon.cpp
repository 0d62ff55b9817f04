/*
 * Paints the program icon on a 32-unit square: a rounded blue tile, a white arrow pointing down,
 * and a white bar beneath it.
 */
#include "update/update_icon.h"

#include <QPainterPath>

void paint_update_icon(QPainter& painter) {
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
}
