// The skinned check box's two states: a 13 x 13 rounded box with a transparent surround, in
// the skin's outline colour, empty or holding a tick.

#include <QPoint>

#include "tools/picgen/picture_catalog.h"
#include "tools/picgen/pixel_art.h"

namespace {

constexpr int box_size = 13;

QImage draw_box(bool checked) {
    QImage image = picgen::blank(box_size, box_size);
    picgen::vertical_gradient(image, 1, 1, box_size - 2, box_size - 2, QColor(255, 255, 255),
                              QColor(226, 232, 244));
    picgen::rounded_outline(image, 0, 0, box_size - 1, box_size - 1, QColor(135, 155, 200));
    if (checked) {
        // A tick two pixels thick: down from (3, 6) to (5, 8), then up to (9, 4).
        const QColor ink(30, 90, 170);
        for (const QPoint p : {QPoint(3, 6), QPoint(4, 7), QPoint(5, 8), QPoint(6, 7), QPoint(7, 6),
                               QPoint(8, 5), QPoint(9, 4)}) {
            image.setPixelColor(p, ink);
            image.setPixelColor(p + QPoint(0, 1), ink);
        }
    }
    return image;
}

const picgen::picture_registration unchecked("pic/uncheck.png", [] { return draw_box(false); });
const picgen::picture_registration checked("pic/checked.png", [] { return draw_box(true); });

}  // namespace
