#pragma once

// Pictures the tests make, as the bytes of a PNG, JPEG, GIF or BMP file.

#include <QByteArray>
#include <QImage>

namespace controls_test {

enum class picture_format { png, jpeg, gif, bmp };

// `image` in `format`; GIF pictures take the colours of a small palette of primaries.
QByteArray picture_bytes(const QImage& image, picture_format format);

// A picture of width x height: red in its top-left quarter, blue elsewhere.
QImage quartered_picture(int width, int height);

}  // namespace controls_test
