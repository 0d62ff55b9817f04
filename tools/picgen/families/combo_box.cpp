// The skinned combo box's drop button, 25 x 25 without alpha: a down arrow on the field's
// light grey, and in a light blue frame when the mouse is over it.

#include "tools/picgen/picture_catalog.h"
#include "tools/picgen/pixel_art.h"

namespace {

constexpr int button_size = 25;

QImage draw_drop_button(bool hot) {
    QImage image = picgen::blank(button_size, button_size, QColor(242, 242, 242));
    if (hot) {
        picgen::vertical_gradient(image, 3, 3, button_size - 4, button_size - 4,
                                  QColor(234, 246, 253), QColor(210, 234, 250));
        picgen::rounded_outline(image, 2, 2, button_size - 3, button_size - 3,
                                QColor(102, 199, 250));
    }
    picgen::down_arrow(image, 8, 10, 5, hot ? QColor(30, 110, 190) : QColor(90, 110, 150));
    return image;
}

const picgen::picture_registration normal("pic/select.bmp", [] { return draw_drop_button(false); });
const picgen::picture_registration hot("pic/select_click.bmp",
                                       [] { return draw_drop_button(true); });

}  // namespace
