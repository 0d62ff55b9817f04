/*
 * Helpers that grab a widget's picture and find where chosen colours appear in it. picture_of
 * yields an RGB32 image. box_of and bands_of scan it row by row with a pixel test such as inked or
 * reddish.
 */
#include "tests/platform/kits/ink.h"

#include <QPixmap>

namespace kits_test {

QImage picture_of(QWidget* widget) {
    // A child is grabbed through its parent over the child's geometry, so the parent's background
    // shows where the child draws nothing.
    QWidget* parent = widget->parentWidget() != nullptr ? widget->parentWidget() : widget;
    const QRect area = widget == parent ? widget->rect() : widget->geometry();
    return parent->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

bool inked(QRgb pixel, QRgb background) { return (pixel & RGB_MASK) != (background & RGB_MASK); }

QRect box_of(const QImage& image, const std::function<bool(QRgb)>& take) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (take(image.pixel(x, y))) {
                // Uniting one-pixel rectangles grows the box. A QRect starts null, so an image
                // with no match gives a null box.
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

std::vector<QRect> bands_of(const QImage& image, const std::function<bool(QRgb)>& take) {
    std::vector<QRect> bands;
    bool open = false;
    for (int y = 0; y < image.height(); ++y) {
        QRect row;
        for (int x = 0; x < image.width(); ++x) {
            if (take(image.pixel(x, y))) {
                row |= QRect(x, y, 1, 1);
            }
        }
        // A row with no match closes the current band, so the next matching row starts a new one.
        // Adjacent matching rows merge into one band.
        if (row.isNull()) {
            open = false;
        } else if (open) {
            bands.back() |= row;
        } else {
            bands.push_back(row);
            open = true;
        }
    }
    return bands;
}

// The named channel must be above 150 and the other two below 100, so mixed or pale pixels match
// none of the three.
bool reddish(QRgb p) { return qRed(p) > 150 && qGreen(p) < 100 && qBlue(p) < 100; }
bool greenish(QRgb p) { return qGreen(p) > 150 && qRed(p) < 100 && qBlue(p) < 100; }
bool bluish(QRgb p) { return qBlue(p) > 150 && qRed(p) < 100 && qGreen(p) < 100; }

}  // namespace kits_test
