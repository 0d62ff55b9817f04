#pragma once

// An off-screen device context over a white bitmap, for looking at drawn pixels.

#include <QImage>

#include "platform/gdi/dc.h"

namespace gdi_test {

struct canvas {
    canvas(int width, int height) {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, width, height);
        dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, width, height, ui::RGB(255, 255, 255));
    }
    QRgb at(int x, int y) const { return bitmap.image()->pixel(x, y) & RGB_MASK; }
    bool white(int x, int y) const { return at(x, y) == qRgb(255, 255, 255) - 0xFF000000u; }
    // The smallest rectangle holding every pixel that is not white; null when all are.
    QRect drawn() const {
        QRect box;
        for (int y = 0; y < bitmap.image()->height(); ++y) {
            for (int x = 0; x < bitmap.image()->width(); ++x) {
                if (!white(x, y)) {
                    box |= QRect(x, y, 1, 1);
                }
            }
        }
        return box;
    }

    ui::CDC dc;
    ui::CBitmap bitmap;
};

inline QRgb rgb(int r, int g, int b) { return qRgb(r, g, b) & RGB_MASK; }

}  // namespace gdi_test
