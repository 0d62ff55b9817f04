/*
 * Backs CBitmap with a shared QImage and moves pixels between bitmaps and bare bitmap_handle heap
 * objects such as those LoadImage returns. take is the single path that installs an image for
 * creation and resource loading. Attach consumes a handle and deletes it, while Detach wraps the
 * image in a new handle and leaves the bitmap empty. The caller owns any handle until Attach or
 * DeleteObject frees it.
 */
#include "platform/gdi/bitmap.h"

#include <QImageReader>

#include "platform/gdi/picture_path.h"
#include "platform/ui/core/gbk_text.h"

namespace ui {

BOOL CBitmap::take(QImage image) {
    // Refuses a second image while one is held, and a null image, which is what QImage gives for a
    // resource path that does not load.
    if (is_created() || image.isNull()) {
        return FALSE;
    }
    image_ = std::make_shared<QImage>(std::move(image));
    set_created(true);
    return TRUE;
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* /*pDC*/, int nWidth, int nHeight) {
    if (nWidth <= 0 || nHeight <= 0) {
        return FALSE;
    }
    QImage image(nWidth, nHeight, QImage::Format_RGB32);
    image.fill(Qt::black);
    return take(std::move(image));
}

BOOL CBitmap::LoadBitmap(UINT nIDResource) {
    return take(QImage(QStringLiteral(":/bitmap/%1").arg(nIDResource)));
}

BOOL CBitmap::Attach(HBITMAP hBitmap) {
    if (is_created() || hBitmap == nullptr || !hBitmap->image) {
        return FALSE;
    }
    image_ = std::move(hBitmap->image);
    // The handle is consumed: after a TRUE return the caller's pointer no longer points to a live
    // object, while on FALSE the caller still owns it.
    delete hBitmap;
    set_created(true);
    return TRUE;
}

HBITMAP CBitmap::Detach() {
    if (!is_created()) {
        return nullptr;
    }
    auto* handle = new bitmap_handle{std::move(image_)};
    set_created(false);
    return handle;
}

int CBitmap::GetBitmap(BITMAP* pBitMap) const {
    if (!image_ || pBitMap == nullptr) {
        return 0;
    }
    pBitMap->bmWidth = image_->width();
    pBitMap->bmHeight = image_->height();
    pBitMap->bmWidthBytes = static_cast<LONG>(image_->bytesPerLine());
    pBitMap->bmBitsPixel = static_cast<WORD>(image_->depth());
    return static_cast<int>(sizeof(BITMAP));
}

HBITMAP LoadImage(HINSTANCE /*hInst*/, const char* name, UINT uType, int cxDesired, int cyDesired,
                  UINT fuLoad) {
    if (name == nullptr || uType != IMAGE_BITMAP || (fuLoad & LR_LOADFROMFILE) == 0) {
        return nullptr;
    }
    QImageReader reader(picture_path(gbk_to_qstring(name)));
    if (cxDesired > 0 && cyDesired > 0) {
        reader.setScaledSize(QSize(cxDesired, cyDesired));
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return nullptr;
    }
    return new bitmap_handle{std::make_shared<QImage>(std::move(image))};
}

BOOL DeleteObject(HBITMAP hBitmap) {
    if (hBitmap == nullptr) {
        return FALSE;
    }
    delete hBitmap;
    return TRUE;
}

}  // namespace ui
