#pragma once

// Pictures drawn pixel by pixel with integer arithmetic only, so that every machine writes
// the same bytes (the painter's anti-aliasing and blending may differ with the processor's
// instruction set).

#include <QColor>
#include <QImage>

namespace picgen {

// A `width` x `height` picture filled with `fill` (transparent by default).
inline QImage blank(int width, int height, QColor fill = QColor(0, 0, 0, 0)) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(fill);
    return image;
}

// The one-pixel outline of the rectangle from (left, top) to (right, bottom), inclusive, with
// its four corner pixels left out (a rounded look at this size).
inline void rounded_outline(QImage& image, int left, int top, int right, int bottom, QColor color) {
    for (int x = left + 1; x < right; ++x) {
        image.setPixelColor(x, top, color);
        image.setPixelColor(x, bottom, color);
    }
    for (int y = top + 1; y < bottom; ++y) {
        image.setPixelColor(left, y, color);
        image.setPixelColor(right, y, color);
    }
}

// Fills the rectangle, inclusive, blending from `top_color` on its first row to
// `bottom_color` on its last.
inline void vertical_gradient(QImage& image, int left, int top, int right, int bottom,
                              QColor top_color, QColor bottom_color) {
    const int rows = bottom - top;
    for (int y = top; y <= bottom; ++y) {
        const int step = y - top;
        const auto mix = [&](int a, int b) { return rows == 0 ? a : a + (b - a) * step / rows; };
        const QColor color(mix(top_color.red(), bottom_color.red()),
                           mix(top_color.green(), bottom_color.green()),
                           mix(top_color.blue(), bottom_color.blue()));
        for (int x = left; x <= right; ++x) {
            image.setPixelColor(x, y, color);
        }
    }
}

// A downward arrow: `rows` rows, the first `2 * rows - 1` pixels wide from `left`.
inline void down_arrow(QImage& image, int left, int top, int rows, QColor color) {
    for (int row = 0; row < rows; ++row) {
        for (int x = left + row; x <= left + 2 * (rows - 1) - row; ++x) {
            image.setPixelColor(x, top + row, color);
        }
    }
}

}  // namespace picgen
