// The price view's pictures and the toolbar's button strips: the tile background (a dark
// title band under the pair, a light band under the product's name and its low and high, a
// grey body), the three trend pictures the prices are written on (red rising, green falling,
// blue flat, each with its arrow or bar at the bottom middle) and the strips of five and six
// light buttons. The hovered button's picture is the tabs' hover picture.

#include <vector>

#include "tools/picgen/picture_catalog.h"
#include "tools/picgen/pixel_art.h"

namespace {

constexpr int tile_width = 196;
constexpr int tile_height = 115;
constexpr int trend_width = 183;
constexpr int trend_height = 58;
constexpr int button_width = 108;
constexpr int button_height = 31;
constexpr int button_pitch = 110;

void fill(QImage& image, int left, int top, int right, int bottom, QColor color) {
    picgen::vertical_gradient(image, left, top, right, bottom, color, color);
}

std::vector<QImage> tile_background() {
    QImage image = picgen::blank(tile_width, tile_height, QColor(236, 236, 240));
    picgen::vertical_gradient(image, 0, 0, 95, 23, QColor(70, 84, 120), QColor(44, 56, 88));
    picgen::vertical_gradient(image, 96, 0, tile_width - 1, 23, QColor(248, 248, 252),
                              QColor(226, 226, 234));
    fill(image, 0, 24, tile_width - 1, 24, QColor(180, 180, 196));
    fill(image, 0, 42, tile_width - 1, tile_height - 1, QColor(214, 214, 222));
    picgen::rounded_outline(image, 0, 0, tile_width - 1, tile_height - 1, QColor(130, 134, 160));
    return {image};
}

// 0 rising, 1 falling, 2 flat.
std::vector<QImage> trend_picture(int kind) {
    const QColor tops[] = {QColor(214, 64, 56), QColor(40, 150, 84), QColor(64, 104, 176)};
    const QColor bottoms[] = {QColor(150, 28, 24), QColor(18, 96, 50), QColor(34, 62, 120)};
    QImage image = picgen::blank(trend_width, trend_height, bottoms[kind]);
    picgen::vertical_gradient(image, 1, 1, trend_width - 2, trend_height - 2, tops[kind],
                              bottoms[kind]);
    picgen::rounded_outline(image, 0, 0, trend_width - 1, trend_height - 1, bottoms[kind]);
    // The mark between the two prices' labels, clear of the lots field.
    const QColor mark(255, 255, 255);
    const int centre = trend_width / 2;
    if (kind == 2) {
        fill(image, centre - 5, 50, centre + 5, 51, mark);
    } else {
        for (int row = 0; row < 5; ++row) {
            const int y = kind == 0 ? 47 + row : 51 - row;
            for (int x = centre - row; x <= centre + row; ++x) {
                image.setPixelColor(x, y, mark);
            }
        }
    }
    return {image};
}

QImage button_strip(int buttons) {
    QImage image = picgen::blank(2 + button_pitch * buttons, 36);
    for (int i = 0; i < buttons; ++i) {
        const int left = 2 + button_pitch * i;
        picgen::vertical_gradient(image, left + 1, 4, left + button_width - 2,
                                  3 + button_height - 2, QColor(255, 255, 255),
                                  QColor(218, 226, 238));
        picgen::rounded_outline(image, left, 3, left + button_width - 1, 3 + button_height - 1,
                                QColor(150, 166, 196));
    }
    return image;
}

const picgen::animation_registration background("pic/price_panel_196x115.gif", tile_background,
                                                100);
const picgen::animation_registration rising(
    "pic/price_up_183x58.gif", [] { return trend_picture(0); }, 100);
const picgen::animation_registration falling(
    "pic/price_down_183x58.gif", [] { return trend_picture(1); }, 100);
const picgen::animation_registration flat(
    "pic/price_float_183x58.gif", [] { return trend_picture(2); }, 100);
const picgen::picture_registration strip5("pic/NAV5.png", [] { return button_strip(5); });
const picgen::picture_registration strip6("pic/NAV6.png", [] { return button_strip(6); });

}  // namespace
