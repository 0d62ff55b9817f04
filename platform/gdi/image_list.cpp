/*
 * Keeps a list of equally sized ARGB pictures, cut from strips or scaled from icons, and paints
 * one by index onto a device context. Add and AddIcon fail until Create has fixed the picture size
 * and whether a mask colour is keyed out. DeleteImageList empties the list and resets the
 * background, after which Create may run again. Draw uses the background colour last set by
 * SetBkColor.
 */
#include "platform/gdi/image_list.h"

#include <algorithm>
#include <utility>

#include "platform/gdi/dc.h"
#include "platform/gdi/dc_device.h"

namespace ui {

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int /*nGrow*/) {
    // A second Create without DeleteImageList fails, as does a zero or negative size.
    if (created_ || cx <= 0 || cy <= 0) {
        return FALSE;
    }
    created_ = true;
    size_ = QSize(cx, cy);
    masked_ = (nFlags & ILC_MASK) != 0;
    // A negative initial count reserves nothing. nGrow is ignored because the vector grows by
    // itself.
    images_.reserve(static_cast<std::size_t>(std::max(0, nInitial)));
    return TRUE;
}

BOOL CImageList::DeleteImageList() {
    if (!created_) {
        return FALSE;
    }
    created_ = false;
    images_.clear();
    bk_ = CLR_NONE;
    return TRUE;
}

int CImageList::Add(CBitmap* pbmImage, COLORREF crMask) {
    if (!created_ || pbmImage == nullptr || !pbmImage->image()) {
        return -1;
    }
    const QImage source = pbmImage->image()->convertToFormat(QImage::Format_ARGB32);
    // Integer division drops a partial picture at the right edge: a 100-pixel strip of 16-pixel
    // pictures yields 6, and its last 4 columns are ignored. A strip narrower than one picture, or
    // shorter than the picture height, is refused.
    const int count = source.width() / size_.width();
    if (count == 0 || source.height() < size_.height()) {
        return -1;
    }
    const int first = GetImageCount();
    // Only the red, green and blue of crMask are used, and the comparison masks with RGB_MASK, so
    // a pixel's own alpha never affects the match.
    const QRgb mask = qRgb(GetRValue(crMask), GetGValue(crMask), GetBValue(crMask));
    for (int i = 0; i < count; ++i) {
        QImage picture = source.copy(i * size_.width(), 0, size_.width(), size_.height());
        if (masked_) {
            for (int y = 0; y < picture.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
                for (int x = 0; x < picture.width(); ++x) {
                    if ((line[x] & RGB_MASK) == (mask & RGB_MASK)) {
                        // A matching pixel becomes fully transparent (all zero), so drawImage
                        // leaves it unpainted.
                        line[x] = 0;
                    }
                }
            }
        }
        images_.push_back(std::move(picture));
    }
    // The first new picture's index is the count before this call.
    return first;
}

int CImageList::AddIcon(const CBitmap& icon) {
    if (!created_ || !icon.image() || icon.image()->isNull()) {
        return -1;
    }
    QImage picture = icon.image()->convertToFormat(QImage::Format_ARGB32);
    // Aspect ratio is ignored so that every stored picture has exactly the list's size.
    if (picture.size() != size_) {
        picture = picture.scaled(size_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    images_.push_back(std::move(picture));
    return GetImageCount() - 1;
}

// Returns the previous background colour.
COLORREF CImageList::SetBkColor(COLORREF cr) { return std::exchange(bk_, cr); }

BOOL CImageList::GetImageInfo(int nImage, IMAGEINFO* pImageInfo) const {
    if (pImageInfo == nullptr || nImage < 0 || nImage >= GetImageCount()) {
        return FALSE;
    }
    // The rectangle is where the picture would lie in one strip of all pictures, left to right;
    // e.g. picture 3 of a 16 x 16 list gives left 48 and right 64.
    const int left = nImage * size_.width();
    pImageInfo->rcImage = RECT{left, 0, left + size_.width(), size_.height()};
    return TRUE;
}

BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle) {
    if (pDC == nullptr || nImage < 0 || nImage >= GetImageCount()) {
        return FALSE;
    }
    const QImage& picture = images_[static_cast<std::size_t>(nImage)];
    return paint_on(pDC->m_hDC, [&](QPainter& p) {
        // The background fills the picture's rectangle only without ILD_TRANSPARENT and with a
        // colour other than CLR_NONE; the picture is drawn over it, so its masked pixels show that
        // colour.
        if ((nStyle & ILD_TRANSPARENT) == 0 && bk_ != CLR_NONE) {
            p.fillRect(QRect(QPoint(pt.x, pt.y), picture.size()), qcolor(bk_));
        }
        p.drawImage(QPoint(pt.x, pt.y), picture);
    });
}

}  // namespace ui
