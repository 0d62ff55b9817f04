#pragma once

// Looking at what a window drew: its picture, and where in it something other than the
// background was painted.

#include <QImage>
#include <QRect>
#include <QWidget>
#include <functional>
#include <vector>

namespace kits_test {

// The widget as drawn on the screen, its parent's background included.
QImage picture_of(QWidget* widget);

// A pixel's colour without its alpha.
inline QRgb rgb_of(QRgb p) { return p & RGB_MASK; }

// Whether `pixel` is not `background`.
bool inked(QRgb pixel, QRgb background);

// The smallest rectangle of pixels for which `take` holds; null when none.
QRect box_of(const QImage& image, const std::function<bool(QRgb)>& take);

// The bands of rows that hold a pixel for which `take` holds, top to bottom, each as the
// rectangle around those pixels.
std::vector<QRect> bands_of(const QImage& image, const std::function<bool(QRgb)>& take);

// The colour of a pixel judged by its strongest channel: mostly red, green or blue.
bool reddish(QRgb p);
bool greenish(QRgb p);
bool bluish(QRgb p);

}  // namespace kits_test
