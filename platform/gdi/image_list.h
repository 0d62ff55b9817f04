#pragma once

// Image lists: equal-sized small pictures drawn by index, with a mask colour.

#include <QImage>
#include <vector>

#include "platform/gdi/bitmap.h"

namespace ui {

class CDC;

inline constexpr UINT ILC_MASK = 0x0001;
inline constexpr UINT ILC_COLOR32 = 0x0020;
inline constexpr UINT ILD_NORMAL = 0x0000;
inline constexpr UINT ILD_TRANSPARENT = 0x0001;
inline constexpr COLORREF CLR_NONE = 0xFFFFFFFFu;

// Where picture nImage lies in the list's own bitmap.
struct IMAGEINFO {
    RECT rcImage;
};

class CImageList {
public:
    CImageList() = default;
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    // Pictures of cx x cy; with ILC_MASK the mask colour given to Add is transparent.
    BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
    BOOL DeleteImageList();
    // Cuts the bitmap into pictures of the list's width, left to right. Returns the index of
    // the first, -1 on failure.
    int Add(CBitmap* pbmImage, COLORREF crMask);
    // Adds one picture that carries its own alpha channel (an icon), scaled smoothly to the
    // list's size; no mask colour applies. Returns its index, -1 on failure.
    int AddIcon(const CBitmap& icon);
    int GetImageCount() const { return static_cast<int>(images_.size()); }
    // FALSE for an index the list does not hold.
    BOOL GetImageInfo(int nImage, IMAGEINFO* pImageInfo) const;
    // CLR_NONE (the default): masked pixels are never drawn; another colour fills them in
    // ILD_NORMAL drawing.
    COLORREF SetBkColor(COLORREF cr);
    BOOL Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle);

private:
    bool created_ = false;
    QSize size_;
    bool masked_ = false;
    COLORREF bk_ = CLR_NONE;
    std::vector<QImage> images_;
};

}  // namespace ui
