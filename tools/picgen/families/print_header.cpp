// The receipt printer's page header, "printheader.bmp": 280 x 60 without alpha on white paper,
// the bank's emblem (a gold ingot in a red ring) and its name in red over a gold rule. The
// printer enlarges it seven times without smoothing, so it has hard edges only: the emblem is
// drawn pixel by pixel and the name without anti-aliasing.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>

#include "tools/picgen/picture_catalog.h"

namespace {

const QColor bank_red(168, 30, 36);
const QColor ingot_gold(214, 166, 48);
const QColor ingot_shine(246, 214, 120);

void fill(QImage& image, int left, int top, int width, int height, QColor color) {
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            image.setPixelColor(x, y, color);
        }
    }
}

// Whether the centre of pixel (x, y) lies in the ellipse centred on (cx2 / 2, cy2 / 2) with
// radii rx and ry: everything doubled, in integers.
bool in_ellipse(int x, int y, int cx2, int cy2, int rx, int ry) {
    const long dx = 2 * x + 1 - cx2;
    const long dy = 2 * y + 1 - cy2;
    return dx * dx * ry * ry + dy * dy * rx * rx <= 4L * rx * rx * ry * ry;
}

// A red ring 52 pixels across around a boat-shaped gold ingot with a raised middle.
void draw_emblem(QImage& image) {
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 60; ++x) {
            if (in_ellipse(x, y, 60, 60, 26, 26) && !in_ellipse(x, y, 60, 60, 21, 21)) {
                image.setPixelColor(x, y, bank_red);
            }
            if (in_ellipse(x, y, 60, 56, 8, 7)) {
                image.setPixelColor(x, y, ingot_gold);
            }
        }
    }
    for (int row = 0; row < 12; ++row) {
        const int inset = row * 5 / 12;
        fill(image, 14 + inset, 30 + row, 32 - 2 * inset, 1, ingot_gold);
    }
    fill(image, 25, 24, 4, 3, ingot_shine);
    fill(image, 17, 32, 10, 2, ingot_shine);
}

QImage print_header() {
    QImage image(280, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    draw_emblem(image);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    QFont name;
    name.setFamilies({QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC")});
    name.setPixelSize(32);
    name.setBold(true);
    name.setStyleStrategy(QFont::NoAntialias);
    p.setFont(name);
    p.setPen(bank_red);
    p.drawText(QRect(68, 6, 210, 38), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("澜石银行"));
    p.end();
    fill(image, 68, 48, 206, 3, ingot_gold);
    return image;
}

const picgen::picture_registration header("pic/printheader.bmp", print_header);

}  // namespace
