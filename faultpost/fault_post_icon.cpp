/*
 * Draws on a 32-unit square: a filled circle, then a white rounded bar above a white dot.
 */
#include "faultpost/fault_post_icon.h"

void paint_fault_post_icon(QPainter& painter) {
    painter.setBrush(QColor(0xd0, 0x32, 0x2a));
    painter.drawEllipse(QRectF(1, 1, 30, 30));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(14, 6, 4, 14), 2, 2);
    painter.drawEllipse(QRectF(13.5, 22, 5, 5));
}
