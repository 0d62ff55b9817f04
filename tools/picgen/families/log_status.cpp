// The operation log's status pictures, 16 x 16 with an alpha channel: a green tick for an
// operation that succeeded (resource 148) and a red cross for one that failed (149). Drawn
// pixel by pixel as thick strokes so they stay sharp when the list scales them to its font.

#include <algorithm>
#include <cstdlib>

#include "tools/picgen/picture_catalog.h"
#include "tools/picgen/pixel_art.h"

namespace {

constexpr int size = 16;

// A stroke two pixels thick from (x0, y0) to (x1, y1), stepping along the longer axis.
void stroke(QImage& image, int x0, int y0, int x1, int y1, QColor color) {
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i) {
        const int x = x0 + (x1 - x0) * i / steps;
        const int y = y0 + (y1 - y0) * i / steps;
        for (int dx = 0; dx < 2; ++dx) {
            for (int dy = 0; dy < 2; ++dy) {
                if (x + dx < size && y + dy < size) {
                    image.setPixelColor(x + dx, y + dy, color);
                }
            }
        }
    }
}

QImage draw_tick() {
    QImage image = picgen::blank(size, size);
    const QColor green(0, 150, 40);
    stroke(image, 2, 8, 6, 12, green);
    stroke(image, 6, 12, 13, 3, green);
    return image;
}

QImage draw_cross() {
    QImage image = picgen::blank(size, size);
    const QColor red(210, 30, 30);
    stroke(image, 3, 3, 12, 12, red);
    stroke(image, 12, 3, 3, 12, red);
    return image;
}

const picgen::picture_registration tick("resources/bitmap/148.png", draw_tick);
const picgen::picture_registration cross("resources/bitmap/149.png", draw_cross);

}  // namespace
