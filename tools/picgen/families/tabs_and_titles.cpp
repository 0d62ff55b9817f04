// The bottom view's tabs and the account panels' title strip. The tabs are stretched over
// 90 x 35 pixel rectangles under a black caption: the normal tab a light grey with a rounded
// outline, the selected one lighter with a blue outline and a blue bar along its top, and the
// hover picture, laid over either, a translucent warm glow inside an orange outline. The
// title strip is stretched over the panel's width, 32 pixels high, under a black caption on
// its left: a light blue band with a darker line at its foot.

#include "tools/picgen/picture_catalog.h"
#include "tools/picgen/pixel_art.h"

namespace {

constexpr int tab_width = 90;
constexpr int tab_height = 35;
constexpr int title_width = 385;
constexpr int title_height = 32;

QImage draw_tab(QColor top, QColor bottom, QColor outline) {
    QImage image = picgen::blank(tab_width, tab_height);
    picgen::vertical_gradient(image, 1, 1, tab_width - 2, tab_height - 2, top, bottom);
    picgen::rounded_outline(image, 0, 0, tab_width - 1, tab_height - 1, outline);
    return image;
}

QImage draw_selected_tab() {
    const QColor blue(51, 122, 204);
    QImage image = draw_tab(QColor(255, 255, 255), QColor(232, 241, 252), blue);
    for (int y = 1; y <= 3; ++y) {
        for (int x = 1; x < tab_width - 1; ++x) {
            image.setPixelColor(x, y, blue);
        }
    }
    return image;
}

QImage draw_hover() {
    QImage image = picgen::blank(tab_width, tab_height, QColor(255, 214, 120, 70));
    picgen::rounded_outline(image, 0, 0, tab_width - 1, tab_height - 1, QColor(240, 150, 30));
    picgen::rounded_outline(image, 1, 1, tab_width - 2, tab_height - 2, QColor(255, 200, 110, 160));
    return image;
}

QImage draw_title() {
    QImage image = picgen::blank(title_width, title_height);
    picgen::vertical_gradient(image, 0, 0, title_width - 1, title_height - 3, QColor(236, 244, 253),
                              QColor(196, 218, 243));
    picgen::vertical_gradient(image, 0, title_height - 2, title_width - 1, title_height - 1,
                              QColor(120, 160, 210), QColor(120, 160, 210));
    return image;
}

const picgen::picture_registration tab("pic/tab.png", [] {
    return draw_tab(QColor(250, 250, 250), QColor(214, 218, 224), QColor(160, 166, 176));
});
const picgen::picture_registration tab_selected("pic/tab_selected.png", draw_selected_tab);
const picgen::picture_registration hover("pic/NAV_selected.png", draw_hover);
const picgen::picture_registration title("pic/title.png", draw_title);

}  // namespace
