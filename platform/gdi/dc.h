#pragma once

// CDC: a device context over an off-screen bitmap, a window being painted or a printer, with
// GDI's pixel conventions: rectangles exclude their right and bottom edge, lines their last
// point, and text is placed by the top of its character cell. Narrow texts are GBK, wide
// ones UTF-16.
//
// A device context belongs to the thread that made it; so do the objects selected into it.

#include <string_view>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/region.h"

namespace ui {

class dc_device;
using HDC = dc_device*;

class CDC {
public:
    CDC() = default;
    // Deletes the device context it holds.
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC = nullptr;
    HDC GetSafeHdc() const { return m_hDC; }
    // An object over `hDC` that does not own it (owner-draw code gets device contexts as
    // handles); it lives as long as the device context. Null for a null handle.
    static CDC* FromHandle(HDC hDC);
    // Takes `hDC`; the object deletes the device context it holds when it goes, unless it
    // was detached first.
    BOOL Attach(HDC hDC);
    HDC Detach();
    BOOL DeleteDC();

    // An off-screen device context; `pDC` is accepted for form only.
    BOOL CreateCompatibleDC(CDC* pDC);

    // Selection: each returns the object selected before, null when nothing changed.
    CPen* SelectObject(CPen* pPen);
    CBrush* SelectObject(CBrush* pBrush);
    CFont* SelectObject(CFont* pFont);
    CBitmap* SelectObject(CBitmap* pBitmap);
    CGdiObject* SelectObject(CGdiObject* pObject);
    CGdiObject* SelectStockObject(int nIndex);
    CFont* GetCurrentFont() const;

    COLORREF SetTextColor(COLORREF crColor);
    COLORREF GetTextColor() const;
    COLORREF SetBkColor(COLORREF crColor);
    COLORREF GetBkColor() const;
    int SetBkMode(int nBkMode);
    int GetBkMode() const;

    int GetDeviceCaps(int nIndex) const;

    // Shapes: outlined with the pen, filled with the brush.
    CPoint MoveTo(int x, int y);
    BOOL LineTo(int x, int y);
    BOOL Rectangle(int x1, int y1, int x2, int y2);
    BOOL Rectangle(const RECT* lpRect);
    // Corners are quarter ellipses of x3 x y3, the shape of CRgn::CreateRoundRectRgn.
    BOOL RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
    BOOL RoundRect(const RECT* lpRect, POINT point);
    // Also makes crColor the background colour, as the fill is an opaque empty text.
    void FillSolidRect(const RECT* lpRect, COLORREF crColor);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF crColor);
    void FillRect(const RECT* lpRect, CBrush* pBrush);
    void FrameRect(const RECT* lpRect, CBrush* pBrush);
    COLORREF SetPixel(int x, int y, COLORREF crColor);
    COLORREF GetPixel(int x, int y) const;
    BOOL FillRgn(CRgn* pRgn, CBrush* pBrush);
    BOOL FrameRgn(CRgn* pRgn, CBrush* pBrush, int nWidth, int nHeight);
    // Inverts every second pixel of the rectangle's outline; drawing it twice restores it.
    void DrawFocusRect(const RECT* lpRect);
    // Three-dimensional edges in the system colours (BDR_*, BF_* sides).
    BOOL DrawEdge(RECT* lpRect, UINT nEdge, UINT nFlags);

    // Copies: pixels from `pSrcDC` (an off-screen or a window device context).
    BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                DWORD dwRop);
    // Scaled by repeating or dropping source pixels, without smoothing; exact on a printer too.
    BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                    int nSrcWidth, int nSrcHeight, DWORD dwRop);
    // The source over the destination with the constant alpha of `blend`.
    BOOL AlphaBlend(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc,
                    int ySrc, int nSrcWidth, int nSrcHeight, BLENDFUNCTION blend);

    // Clipping, in device coordinates. A null region removes the clip.
    int SelectClipRgn(CRgn* pRgn);
    int IntersectClipRect(int x1, int y1, int x2, int y2);
    int IntersectClipRect(const RECT* lpRect);
    int GetClipBox(RECT* lpRect) const;
    // Whether drawing in the rectangle can show: it meets the clip and, on a window being
    // painted, the part its paint covers.
    BOOL RectVisible(const RECT* lpRect) const;
    // Rectangles and rounded rectangles drawn between BeginPath and EndPath make the path,
    // which SelectClipPath combines with the clip.
    BOOL BeginPath();
    BOOL EndPath();
    BOOL SelectClipPath(int nMode);

    // Text.
    BOOL TextOut(int x, int y, std::string_view text);
    BOOL TextOut(int x, int y, const char* lpszString, int nCount);
    BOOL TextOut(int x, int y, std::u16string_view text);
    // Returns the height of the text (DT_CALCRECT: sets the rectangle's right and bottom to
    // the text's extent and draws nothing). Without DT_NOPREFIX "&" marks a mnemonic.
    int DrawText(std::string_view text, RECT* lpRect, UINT nFormat);
    int DrawText(const char* lpszString, int nCount, RECT* lpRect, UINT nFormat);
    int DrawText(std::u16string_view text, RECT* lpRect, UINT nFormat);
    CSize GetTextExtent(std::string_view text) const;
    CSize GetTextExtent(const char* lpszString, int nCount) const;
    CSize GetTextExtent(std::u16string_view text) const;
    CSize GetOutputTextExtent(std::string_view text) const { return GetTextExtent(text); }
    BOOL GetTextMetrics(TEXTMETRIC* lpMetrics) const;

    // Printing (printer device contexts only; SP_ERROR elsewhere).
    int StartDoc(const DOCINFO* lpDocInfo);
    int StartPage();
    int EndPage();
    int EndDoc();
};

BOOL DeleteDC(HDC hDC);

}  // namespace ui
