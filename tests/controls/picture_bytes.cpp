/*
 * Turns test pictures into file bytes. PNG, JPEG and BMP go through Qt's image writer into an
 * in-memory buffer. GIF goes through the giflib-based gif_maker, which writes a temporary file
 * that is then read back. It also builds the quartered red-and-blue picture that the control tests
 * load.
 */
#include "tests/controls/picture_bytes.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include "tests/controls/gif_maker.h"

namespace controls_test {
namespace {

// Qt writes no GIF: giflib does, with the picture's colours matched to four primaries.
QByteArray gif_bytes(const QImage& image) {
    const std::vector<QRgb> palette = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                                       qRgb(255, 255, 255)};
    gif_maker_file file;
    file.width = image.width();
    file.height = image.height();
    file.global_palette = palette;
    file.frames.push_back(gif_pattern_frame(image.width(), image.height(), [&](int x, int y) {
        const QRgb p = image.pixel(x, y);
        // Only red and green are compared to 128: both high picks 3 (white), red alone 0, green
        // alone 1, and neither 2 (blue), so pure red stays red and pure blue stays blue.
        return qRed(p) > 128 ? (qGreen(p) > 128 ? 3 : 0) : (qGreen(p) > 128 ? 1 : 2);
    }));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.gif"));
    QFile read(path);
    // The short-circuit opens the file only after write_gif succeeded; either failure returns an
    // empty array.
    if (!write_gif(path, file) || !read.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    return read.readAll();
}

}  // namespace

QByteArray picture_bytes(const QImage& image, picture_format format) {
    if (format == picture_format::gif) {
        return gif_bytes(image);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const char* name = format == picture_format::png    ? "PNG"
                       : format == picture_format::jpeg ? "JPEG"
                                                        : "BMP";
    // Quality 100 keeps the JPEG loss as low as Qt allows; -1 leaves the other formats at Qt's
    // default.
    image.save(&buffer, name, format == picture_format::jpeg ? 100 : -1);
    return bytes;
}

QImage quartered_picture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 255));
    for (int y = 0; y < height / 2; ++y) {
        for (int x = 0; x < width / 2; ++x) {
            image.setPixel(x, y, qRgb(255, 0, 0));
        }
    }
    return image;
}

}  // namespace controls_test
