// The column tree's pictures: the button cell in its normal and mouse-over looks (stretched
// over the cell, so drawn small), and the expand glyphs, a plus and a minus in rounded boxes
// on the mask colour.

#include "tools/picgen/picture_catalog.h"
#include "tools/picgen/pixel_art.h"

namespace {

constexpr int button_width = 60;
constexpr int button_height = 22;
constexpr int glyph_size = 9;
const QColor glyph_mask(255, 0, 255);

QImage draw_button(QColor top, QColor bottom, QColor outline) {
    QImage image = picgen::blank(button_width, button_height, QColor(255, 255, 255));
    picgen::vertical_gradient(image, 1, 1, button_width - 2, button_height - 2, top, bottom);
    picgen::rounded_outline(image, 0, 0, button_width - 1, button_height - 1, outline);
    return image;
}

// Plus (collapsed) at x 0, minus (expanded) at x 9.
QImage draw_glyphs() {
    QImage image = picgen::blank(2 * glyph_size, glyph_size, glyph_mask);
    const QColor frame(128, 128, 128);
    const QColor ink(0, 0, 0);
    for (int glyph = 0; glyph < 2; ++glyph) {
        const int left = glyph * glyph_size;
        picgen::vertical_gradient(image, left + 1, 1, left + glyph_size - 2, glyph_size - 2,
                                  QColor(255, 255, 255), QColor(255, 255, 255));
        picgen::rounded_outline(image, left, 0, left + glyph_size - 1, glyph_size - 1, frame);
        for (int i = 2; i <= 6; ++i) {
            image.setPixelColor(left + i, 4, ink);
            if (glyph == 0) {
                image.setPixelColor(left + 4, i, ink);
            }
        }
    }
    return image;
}

const picgen::picture_registration normal("pic/btn_price_normal.bmp", [] {
    return draw_button(QColor(255, 255, 255), QColor(214, 224, 240), QColor(135, 155, 200));
});
const picgen::picture_registration mouse_over("pic/btn_price_mouseover.bmp", [] {
    return draw_button(QColor(255, 248, 226), QColor(250, 212, 130), QColor(102, 199, 250));
});
const picgen::picture_registration glyphs("resources/bitmap/147.bmp", draw_glyphs);

}  // namespace
