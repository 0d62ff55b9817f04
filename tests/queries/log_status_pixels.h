#pragma once

// The operation log's status pictures as they appear on screen: how many pixels of a row's
// picture place, the 20 pixels left of the row's label, are the tick's green and how many
// the cross's red. Used by the log page's tests and by the end-to-end driver.

#include <QImage>
#include <algorithm>

#include "qrx_client/controls/lists/custom_tree_child_ctrl.h"

namespace log_status {

inline bool is_green(QRgb p) { return qGreen(p) > 110 && qRed(p) < 80 && qBlue(p) < 100; }
inline bool is_red(QRgb p) { return qRed(p) > 160 && qGreen(p) < 80 && qBlue(p) < 80; }

struct pixels {
    int green = 0;
    int red = 0;
};

// `picture` is the tree's own picture (its widget grabbed).
inline pixels pixels_of(CCustomTreeChildCtrl& tree, const QImage& picture, ui::HTREEITEM item) {
    ui::CRect label;
    tree.GetItemRect(item, &label, ui::TRUE);
    pixels counted;
    for (int y = std::max(0, label.top); y < std::min(picture.height(), label.bottom); ++y) {
        for (int x = std::max(0, label.left - 20); x < std::min(picture.width(), label.left);
             ++x) {
            counted.green += is_green(picture.pixel(x, y)) ? 1 : 0;
            counted.red += is_red(picture.pixel(x, y)) ? 1 : 0;
        }
    }
    return counted;
}

}  // namespace log_status
