#pragma once

// GDI+ pictures: decoded from a file or from bytes in memory (PNG, BMP, JPEG, GIF's first
// frame), and the colour matrix they can be drawn through.

#include <QImage>

#include "platform/gdi/gdiplus_types.h"

namespace Gdiplus {

class Image {
public:
    // `filename` is UTF-16, with "\" or "/" between folders.
    explicit Image(const WCHAR* filename, BOOL useEmbeddedColorManagement = 0);
    // Decodes the `size` bytes at `data`: what the platform's image-from-stream gives.
    Image(const BYTE* data, std::size_t size);
    virtual ~Image() = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    static Image* FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement = 0);

    // The status of the last failed call (decoding included), then Ok again.
    Status GetLastStatus() const;
    UINT GetWidth() const { return static_cast<UINT>(image_.width()); }
    UINT GetHeight() const { return static_cast<UINT>(image_.height()); }

    // The decoded pixels (premultiplied ARGB); null when decoding failed.
    const QImage& qimage() const { return image_; }

private:
    void decoded(QImage image, Status failure);
    QImage image_;
    mutable Status status_ = Ok;
};

class Bitmap : public Image {
public:
    using Image::Image;
    static Bitmap* FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement = 0);
};

// Row vector times matrix: [r g b a 1] x m, with components from 0 to 1.
struct ColorMatrix {
    REAL m[5][5] = {};
};

class ImageAttributes {
public:
    Status SetColorMatrix(const ColorMatrix* colorMatrix,
                          ColorMatrixFlags mode = ColorMatrixFlagsDefault,
                          ColorAdjustType type = ColorAdjustTypeDefault);
    // `image` with the colour matrix applied to every pixel (on unpremultiplied values,
    // clamped to 0..255); unchanged without a matrix.
    QImage apply(const QImage& image) const;

private:
    bool has_matrix_ = false;
    ColorMatrix matrix_;
};

}  // namespace Gdiplus
