// The message box's pictures (40 x 40 with alpha, one colour per kind, white sign) and the
// wait indicator's animation (a ring of dots on its grey, the bright one going round).
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>
#include <vector>

#include "tools/picgen/picture_catalog.h"

namespace {

// A disc of the kind's colour with a soft rim, on a transparent square.
QImage disc(QColor fill) {
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient shade(QPointF(15, 13), 24);
    shade.setColorAt(0, fill.lighter(135));
    shade.setColorAt(1, fill.darker(115));
    p.setPen(QPen(fill.darker(150), 1.5));
    p.setBrush(shade);
    p.drawEllipse(QRectF(2, 2, 36, 36));
    return image;
}

QImage information_picture() {
    QImage image = disc(QColor(36, 102, 196));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(17.5, 9, 5, 5));
    p.drawRoundedRect(QRectF(17.5, 16, 5, 15), 1.5, 1.5);
    return image;
}

QImage question_picture() {
    QImage image = disc(QColor(46, 150, 72));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::white, 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    QPainterPath hook;
    hook.moveTo(14, 15);
    hook.arcTo(QRectF(14, 9, 12, 11), 180, -250);
    hook.quadTo(20, 21, 20, 24);
    p.drawPath(hook);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(17.5, 27, 5, 5));
    return image;
}

QImage error_picture() {
    QImage image = disc(QColor(204, 40, 36));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(13.5, 13.5), QPointF(26.5, 26.5));
    p.drawLine(QPointF(26.5, 13.5), QPointF(13.5, 26.5));
    return image;
}

// Twelve dots in a ring on the indicator's grey; the bright one goes round, the ones behind
// it fade, one step per frame.
std::vector<QImage> loading_frames() {
    constexpr int size = 48;
    constexpr int dots = 12;
    std::vector<QImage> frames;
    for (int f = 0; f < dots; ++f) {
        QImage image(size, size, QImage::Format_RGB32);
        image.fill(QColor(85, 85, 85));
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        for (int d = 0; d < dots; ++d) {
            const int behind = (f - d + dots) % dots;
            const int level = behind < 6 ? 255 - behind * 28 : 120;
            p.setBrush(QColor(level, level, level));
            const double angle = 2 * std::numbers::pi * d / dots - std::numbers::pi / 2;
            const QPointF centre(size / 2.0 + 17 * std::cos(angle),
                                 size / 2.0 + 17 * std::sin(angle));
            p.drawEllipse(centre, 3.5, 3.5);
        }
        frames.push_back(image);
    }
    return frames;
}

const picgen::picture_registration information("pic/information.png", information_picture);
const picgen::picture_registration question("pic/question.png", question_picture);
const picgen::picture_registration error("pic/error.png", error_picture);
const picgen::animation_registration loading("pic/loading.gif", loading_frames, 8);

}  // namespace
