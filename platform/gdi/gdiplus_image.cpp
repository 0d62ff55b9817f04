/*
 * Decodes pictures into premultiplied ARGB QImages and runs colour matrices over them. Both
 * constructors end in decoded, which either stores the image or records a failure status, leaving
 * the image null. ImageAttributes holds at most one matrix, and apply runs it over every pixel
 * when Graphics draws through it.
 */
#include "platform/gdi/gdiplus_image.h"

#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/gdi/picture_path.h"

namespace Gdiplus {

Image::Image(const WCHAR* filename, BOOL) {
    if (filename == nullptr) {
        status_ = InvalidParameter;
        return;
    }
    const QString path = ui::picture_path(QString::fromUtf16(filename));
    QImageReader reader(path);
    // Orientation metadata is ignored and pixels are kept as stored. A failed read reports
    // FileNotFound when the path is not a regular file, and UnknownImageFormat otherwise.
    reader.setAutoTransform(false);
    decoded(reader.read(), QFileInfo(path).isFile() ? UnknownImageFormat : FileNotFound);
}

Image::Image(const BYTE* data, std::size_t size) {
    if (data == nullptr || size == 0) {
        status_ = InvalidParameter;
        return;
    }
    // fromData takes an int, so the size is clamped to INT32_MAX.
    decoded(QImage::fromData(data, static_cast<int>(std::min<std::size_t>(size, INT32_MAX))),
            UnknownImageFormat);
}

void Image::decoded(QImage image, Status failure) {
    if (image.isNull()) {
        status_ = failure;
        return;
    }
    // Pictures are drawn at their pixel size, whatever resolution the file records.
    image.setDevicePixelRatio(1.0);
    // Converting everything to one format lets drawing and apply treat every picture alike.
    image_ = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

Image* Image::FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement) {
    return new Image(filename, useEmbeddedColorManagement);
}

Status Image::GetLastStatus() const { return std::exchange(status_, Ok); }

Bitmap* Bitmap::FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement) {
    return new Bitmap(filename, useEmbeddedColorManagement);
}

Status ImageAttributes::SetColorMatrix(const ColorMatrix* colorMatrix, ColorMatrixFlags mode,
                                       ColorAdjustType) {
    // Any mode other than the default is rejected, and an earlier matrix stays in force.
    if (colorMatrix == nullptr || mode != ColorMatrixFlagsDefault) {
        return InvalidParameter;
    }
    matrix_ = *colorMatrix;
    has_matrix_ = true;
    return Ok;
}

QImage ImageAttributes::apply(const QImage& image) const {
    if (!has_matrix_) {
        return image;
    }
    // Straight ARGB lets the matrix see unpremultiplied channel values.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const auto channel = [](REAL v) {
        return std::clamp(static_cast<int>(std::lround(v * 255.0f)), 0, 255);
    };
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // With an identity matrix except m[3][3] = 0.5, alpha 255 becomes 0.5, which rounds to
            // 128. The fifth row adds constants: m[4][0] = 0.2 adds 51 to red.
            const REAL in[5] = {qRed(line[x]) / 255.0f, qGreen(line[x]) / 255.0f,
                                qBlue(line[x]) / 255.0f, qAlpha(line[x]) / 255.0f, 1.0f};
            REAL res[4] = {};
            for (int c = 0; c < 4; ++c) {
                for (int k = 0; k < 5; ++k) {
                    res[c] += in[k] * matrix_.m[k][c];
                }
            }
            // Results below 0 become 0 and results above 1 become 255.
            line[x] = qRgba(channel(res[0]), channel(res[1]), channel(res[2]), channel(res[3]));
        }
    }
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace Gdiplus
