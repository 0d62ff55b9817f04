// The secure edit field's keyboard button, bitmap resource 132: 19 x 18 without alpha, a small
// keyboard (a white body framed in slate blue, two rows of five keys and a space bar) on the
// field's light grey, with a pale shadow under it. Drawn pixel by pixel.
#include <QColor>
#include <QImage>

#include "tools/picgen/picture_catalog.h"

namespace {

void fill(QImage& image, int left, int top, int width, int height, QColor color) {
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            image.setPixelColor(x, y, color);
        }
    }
}

QImage keyboard_button() {
    const QColor ink(96, 110, 140);
    QImage image(19, 18, QImage::Format_RGB32);
    image.fill(QColor(242, 242, 242));
    fill(image, 1, 4, 17, 10, QColor(255, 255, 255));
    // The frame, its corner pixels left out.
    fill(image, 1, 3, 17, 1, ink);
    fill(image, 1, 14, 17, 1, ink);
    fill(image, 0, 4, 1, 10, ink);
    fill(image, 18, 4, 1, 10, ink);
    fill(image, 1, 15, 17, 1, QColor(200, 206, 220));
    for (int column = 0; column < 5; ++column) {
        fill(image, 3 + 3 * column, 5, 2, 2, ink);
        fill(image, 3 + 3 * column, 8, 2, 2, ink);
    }
    fill(image, 5, 11, 9, 2, ink);
    return image;
}

const picgen::picture_registration button("resources/bitmap/132.bmp", keyboard_button);

}  // namespace
