#pragma once

// Bitmaps: device-compatible ones for off-screen drawing, files (LoadImage with
// LR_LOADFROMFILE) and the program's bitmap resources.

#include <QImage>
#include <memory>

#include "platform/gdi/gdi_objects.h"

namespace ui {

class CDC;

// A loaded bitmap not yet given to a CBitmap (CBitmap::Attach), or freed with DeleteObject.
struct bitmap_handle {
    std::shared_ptr<QImage> image;
};
using HBITMAP = bitmap_handle*;
using HINSTANCE = void*;

struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 1;
    WORD bmBitsPixel = 32;
    void* bmBits = nullptr;
};

class CBitmap : public CGdiObject {
public:
    CBitmap() = default;
    // Opaque 32-bit pixels, black at first.
    BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
    // The program's bitmap resource `nIDResource` (the Qt resource ":/bitmap/<id>").
    BOOL LoadBitmap(UINT nIDResource);
    // Takes over a bitmap from LoadImage; FALSE when this one already holds a bitmap.
    BOOL Attach(HBITMAP hBitmap);
    HBITMAP Detach();
    int GetBitmap(BITMAP* pBitMap) const;

    // The pixels; shared with the device context the bitmap is selected into.
    const std::shared_ptr<QImage>& image() const { return image_; }

protected:
    void clear() override { image_.reset(); }

private:
    BOOL take(QImage image);
    std::shared_ptr<QImage> image_;
};

inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT LR_DEFAULTCOLOR = 0x0000;
inline constexpr UINT LR_LOADFROMFILE = 0x0010;
inline constexpr UINT LR_CREATEDIBSECTION = 0x2000;

// With LR_LOADFROMFILE and IMAGE_BITMAP: the picture file `name` (GBK path, "\" as the folder
// separator), at its own size when cx and cy are 0, else scaled to them. Null when it does
// not load.
HBITMAP LoadImage(HINSTANCE hInst, const char* name, UINT uType, int cxDesired, int cyDesired,
                  UINT fuLoad);
BOOL DeleteObject(HBITMAP hBitmap);

}  // namespace ui
