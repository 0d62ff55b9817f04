/*
 * Implements CDC's drawing on top of dc_device, the state behind an HDC. Most calls check for a
 * device context, then either update fields of the device (selected objects, colours, position,
 * clip, path) or build a pixel set and hand a painting lambda to paint_on. Shapes become QRegions
 * so pixel rules match GDI exactly: rectangles without their right and bottom edge, outlines one
 * pixel in, lines without their last point. While a path is open, shapes add to the path instead
 * of painting, and SelectClipPath later folds it into the clip. FromHandle, Attach and Detach
 * decide whether the CDC or something else deletes the device.
 */
#include "platform/gdi/dc.h"

#include <algorithm>
#include <utility>
#include <cstdlib>
#include <vector>

#include "platform/gdi/dc_device.h"
#include "platform/gdi/sys_colors.h"
#include "platform/ui/core/window_region.h"

namespace ui {
namespace {

// Normalises two corners given in either order into a rectangle whose right and bottom edges are
// excluded: (10,5)-(2,8) gives x 2, y 5, width 8, height 3, so QRect's inclusive right() is 9.
QRect qrect(int x1, int y1, int x2, int y2) {
    return QRect(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1));
}

QRect qrect(const RECT& r) { return qrect(r.left, r.top, r.right, r.bottom); }

bool pen_visible(const dc_device& d) { return d.pen_style != PS_NULL; }

// The pixels of a line from `a` towards `b`, `b` itself left out.
std::vector<QPoint> line_pixels(QPoint a, QPoint b) {
    // Bresenham's walk with an integer error term: each step moves in x, y or both, whichever
    // keeps the error nearest the true line. From (0,0) to (3,1): dx 3, dy -1, err 2; the points
    // are (0,0), (1,0), (2,1), and the loop stops on reaching (3,1) without adding it.
    std::vector<QPoint> points;
    const int dx = std::abs(b.x() - a.x());
    const int dy = -std::abs(b.y() - a.y());
    const int sx = a.x() < b.x() ? 1 : -1;
    const int sy = a.y() < b.y() ? 1 : -1;
    int err = dx + dy;
    QPoint at = a;
    // Ends exactly on b because each step moves each coordinate at most one towards it; a equal to
    // b gives no pixels.
    while (at != b) {
        points.push_back(at);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            at.rx() += sx;
        }
        if (e2 <= dx) {
            err += dx;
            at.ry() += sy;
        }
    }
    return points;
}

// Fills the inside of a shape with the brush and its border with the pen. The border is the
// shape's outermost pixels; with the null pen the shape loses its right and bottom pixel.
BOOL draw_shape(HDC dc, const QRegion& shape, const QRect& bounds) {
    // While a path is being recorded the shape only joins the path and nothing is painted;
    // value_or starts the first shape from an empty region.
    if (dc->path_open) {
        dc->path = dc->path.value_or(QRegion()) | shape;
        return TRUE;
    }
    return paint_on(dc, [&](QPainter& p) {
        if (!pen_visible(*dc)) {
            if (!dc->brush_null) {
                // With the null pen the fill is the shape cut to its bounds less the last column
                // and row: a 10 x 4 rectangle at (0,0) fills 9 x 3 pixels.
                const QRegion fill = shape & QRect(bounds.left(), bounds.top(), bounds.width() - 1,
                                                   bounds.height() - 1);
                for (const QRect& r : fill) {
                    p.fillRect(r, qcolor(dc->brush_color));
                }
            }
            return;
        }
        // The border is what remains of the shape after the one-pixel inner region is removed; the
        // brush fills the inside, then the pen colour paints the border, so the pen's width and
        // style play no part here.
        const QRegion inside = inner_region(shape, 1, 1);
        if (!dc->brush_null) {
            for (const QRect& r : inside) {
                p.fillRect(r, qcolor(dc->brush_color));
            }
        }
        for (const QRect& r : shape - inside) {
            p.fillRect(r, qcolor(dc->pen_color));
        }
    });
}

BOOL fill_region(HDC dc, const QRegion& region, COLORREF color) {
    return paint_on(dc, [&](QPainter& p) {
        for (const QRect& r : region) {
            p.fillRect(r, qcolor(color));
        }
    });
}

// Maps a region to GDI's kind: empty, a single rectangle, or more than one.
int region_kind(const QRegion& region) {
    return region.isEmpty() ? NULLREGION : region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

// A CDC that still holds a handle deletes it on destruction; Detach first to keep the device
// alive.
CDC::~CDC() { DeleteDC(); }

namespace {
// The object FromHandle answers: it leaves the device context to its owner.
class borrowed_dc final : public CDC {
public:
    explicit borrowed_dc(HDC hDC) { Attach(hDC); }
    // Detaching before the base destructor runs leaves its DeleteDC with no handle, so destroying
    // this wrapper never deletes the device.
    ~borrowed_dc() override { Detach(); }
    borrowed_dc(const borrowed_dc&) = delete;
    borrowed_dc& operator=(const borrowed_dc&) = delete;
};
}  // namespace

CDC* CDC::FromHandle(HDC hDC) {
    if (hDC == nullptr) {
        return nullptr;
    }
    // One wrapper per device, made on first request and kept in the device itself, so repeated
    // calls return the same pointer and the wrapper goes when the device is deleted.
    if (!hDC->temporary_dc) {
        hDC->temporary_dc = std::make_unique<borrowed_dc>(hDC);
    }
    return hDC->temporary_dc.get();
}

BOOL CDC::Attach(HDC hDC) {
    // Refuses to replace a held handle, which would otherwise be dropped without being deleted.
    if (m_hDC != nullptr || hDC == nullptr) {
        return FALSE;
    }
    m_hDC = hDC;
    return TRUE;
}

HDC CDC::Detach() {
    HDC h = m_hDC;
    m_hDC = nullptr;
    return h;
}

BOOL CDC::DeleteDC() {
    if (m_hDC == nullptr) {
        return FALSE;
    }
    // Detach clears m_hDC before the deletion, so this object never keeps a freed handle.
    return ui::DeleteDC(Detach());
}

BOOL DeleteDC(HDC hDC) {
    if (hDC == nullptr) {
        return FALSE;
    }
    delete hDC;
    return TRUE;
}

BOOL CDC::CreateCompatibleDC(CDC*) {
    if (m_hDC != nullptr) {
        return FALSE;
    }
    // release hands the new device to this CDC, whose destructor deletes it.
    m_hDC = make_memory_device().release();
    return TRUE;
}

CPen* CDC::SelectObject(CPen* pPen) {
    if (m_hDC == nullptr || pPen == nullptr || !pPen->is_created()) {
        return nullptr;
    }
    // The pen's style, width and colour are copied into the device, where drawing reads them; the
    // pen pointer is kept so the next selection can return it.
    CPen* previous = m_hDC->pen_object;
    m_hDC->pen_object = pPen;
    m_hDC->pen_style = pPen->style();
    m_hDC->pen_width = pPen->width();
    m_hDC->pen_color = pPen->color();
    return previous;
}

CBrush* CDC::SelectObject(CBrush* pBrush) {
    if (m_hDC == nullptr || pBrush == nullptr || !pBrush->is_created()) {
        return nullptr;
    }
    CBrush* previous = m_hDC->brush_object;
    m_hDC->brush_object = pBrush;
    m_hDC->brush_null = pBrush->is_null();
    m_hDC->brush_color = pBrush->color();
    return previous;
}

CFont* CDC::SelectObject(CFont* pFont) {
    if (m_hDC == nullptr || pFont == nullptr || !pFont->is_created()) {
        return nullptr;
    }
    CFont* previous = m_hDC->font_object;
    m_hDC->font_object = pFont;
    // device_font converts the CFont for this device, and the result stays in the device until
    // another font is selected.
    m_hDC->font = m_hDC->device_font(*pFont);
    return previous;
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap) {
    if (m_hDC == nullptr || pBitmap == nullptr || !pBitmap->is_created()) {
        return nullptr;
    }
    // The device performs bitmap selection and decides which bitmap to return as the previous one.
    return m_hDC->select_bitmap(pBitmap);
}

CGdiObject* CDC::SelectObject(CGdiObject* pObject) {
    // Dispatches on the dynamic type to the matching overload; an unknown kind or a null pointer
    // fails every cast and gives null.
    if (auto* pen = dynamic_cast<CPen*>(pObject)) {
        return SelectObject(pen);
    }
    if (auto* brush = dynamic_cast<CBrush*>(pObject)) {
        return SelectObject(brush);
    }
    if (auto* font = dynamic_cast<CFont*>(pObject)) {
        return SelectObject(font);
    }
    if (auto* bitmap = dynamic_cast<CBitmap*>(pObject)) {
        return SelectObject(bitmap);
    }
    return nullptr;
}

CGdiObject* CDC::SelectStockObject(int nIndex) { return SelectObject(GetStockObject(nIndex)); }

CFont* CDC::GetCurrentFont() const { return m_hDC != nullptr ? m_hDC->font_object : nullptr; }

COLORREF CDC::SetTextColor(COLORREF crColor) {
    if (m_hDC == nullptr) {
        return CLR_INVALID;
    }
    // std::exchange stores the new colour and returns the old one, as GDI's setters do;
    // CLR_INVALID marks a missing device.
    return std::exchange(m_hDC->text_color, crColor);
}

COLORREF CDC::GetTextColor() const { return m_hDC != nullptr ? m_hDC->text_color : CLR_INVALID; }

COLORREF CDC::SetBkColor(COLORREF crColor) {
    if (m_hDC == nullptr) {
        return CLR_INVALID;
    }
    return std::exchange(m_hDC->bk_color, crColor);
}

COLORREF CDC::GetBkColor() const { return m_hDC != nullptr ? m_hDC->bk_color : CLR_INVALID; }

int CDC::SetBkMode(int nBkMode) {
    // Only TRANSPARENT and OPAQUE are accepted; any other value returns 0 and leaves the mode as
    // it was.
    if (m_hDC == nullptr || (nBkMode != TRANSPARENT && nBkMode != OPAQUE)) {
        return 0;
    }
    return std::exchange(m_hDC->bk_mode, nBkMode);
}

int CDC::GetBkMode() const { return m_hDC != nullptr ? m_hDC->bk_mode : 0; }

int CDC::GetDeviceCaps(int nIndex) const { return m_hDC != nullptr ? m_hDC->caps(nIndex) : 0; }

CPoint CDC::MoveTo(int x, int y) {
    if (m_hDC == nullptr) {
        return CPoint();
    }
    // Only the current position moves; nothing is drawn.
    const QPoint previous = std::exchange(m_hDC->position, QPoint(x, y));
    return CPoint(previous.x(), previous.y());
}

BOOL CDC::LineTo(int x, int y) {
    if (m_hDC == nullptr) {
        return FALSE;
    }
    // The position moves to the end point even when the null pen draws nothing, so a following
    // LineTo continues from there.
    const QPoint from = std::exchange(m_hDC->position, QPoint(x, y));
    return paint_on(m_hDC, [&](QPainter& p) {
        if (!pen_visible(*m_hDC)) {
            return;
        }
        const QColor c = qcolor(m_hDC->pen_color);
        // Thin solid lines are plotted pixel by pixel through line_pixels, which leaves out the
        // end point as GDI does; wide or dashed lines go to QPainter's own line drawing.
        if (m_hDC->pen_style == PS_SOLID && m_hDC->pen_width <= 1) {
            for (const QPoint& at : line_pixels(from, QPoint(x, y))) {
                p.fillRect(QRect(at, QSize(1, 1)), c);
            }
            return;
        }
        QPen pen(c);
        // A width of 0 or less still draws one pixel wide.
        pen.setWidth(std::max(1, m_hDC->pen_width));
        // Styles other than dash and dot are drawn solid.
        pen.setStyle(m_hDC->pen_style == PS_DASH  ? Qt::DashLine
                     : m_hDC->pen_style == PS_DOT ? Qt::DotLine
                                                  : Qt::SolidLine);
        p.setPen(pen);
        p.drawLine(from, QPoint(x, y));
    });
}

BOOL CDC::Rectangle(int x1, int y1, int x2, int y2) {
    if (m_hDC == nullptr) {
        return FALSE;
    }
    const QRect r = qrect(x1, y1, x2, y2);
    // A rectangle with equal x or equal y coordinates is empty: nothing is drawn, but the call
    // succeeds.
    if (r.isEmpty()) {
        return TRUE;
    }
    return draw_shape(m_hDC, QRegion(r), r);
}

BOOL CDC::Rectangle(const RECT* lpRect) {
    return lpRect != nullptr ? Rectangle(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom)
                             : FALSE;
}

BOOL CDC::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
    if (m_hDC == nullptr) {
        return FALSE;
    }
    const QRect r = qrect(x1, y1, x2, y2);
    if (r.isEmpty()) {
        return TRUE;
    }
    // round_rect_region takes an exclusive right and bottom, so one is added back to QRect's
    // inclusive edges; r is passed as the bounds so the null-pen trim matches Rectangle's.
    return draw_shape(
        m_hDC, round_rect_region(RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1}, x3, y3),
        r);
}

BOOL CDC::RoundRect(const RECT* lpRect, POINT point) {
    return lpRect != nullptr ? RoundRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom,
                                         point.x, point.y)
                             : FALSE;
}

void CDC::FillSolidRect(const RECT* lpRect, COLORREF crColor) {
    if (lpRect != nullptr) {
        FillSolidRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left,
                      lpRect->bottom - lpRect->top, crColor);
    }
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF crColor) {
    if (m_hDC == nullptr) {
        return;
    }
    m_hDC->bk_color = crColor;
    // cx and cy locate the far corner, and qrect normalises it, so a negative cx fills to the left
    // of x.
    fill_region(m_hDC, QRegion(qrect(x, y, x + cx, y + cy)), crColor);
}

void CDC::FillRect(const RECT* lpRect, CBrush* pBrush) {
    // A null brush draws nothing.
    if (m_hDC == nullptr || lpRect == nullptr || pBrush == nullptr || pBrush->is_null()) {
        return;
    }
    fill_region(m_hDC, QRegion(qrect(*lpRect)), pBrush->color());
}

void CDC::FrameRect(const RECT* lpRect, CBrush* pBrush) {
    if (m_hDC == nullptr || lpRect == nullptr || pBrush == nullptr || pBrush->is_null()) {
        return;
    }
    const QRegion area(qrect(*lpRect));
    // The frame is the rectangle minus its interior one pixel in, giving a border one pixel wide.
    fill_region(m_hDC, area - inner_region(area, 1, 1), pBrush->color());
}

COLORREF CDC::SetPixel(int x, int y, COLORREF crColor) {
    // Points outside the surface are rejected before painting; a successful set returns the colour
    // asked for.
    if (m_hDC == nullptr || !surface_rect(*m_hDC).contains(x, y)) {
        return CLR_INVALID;
    }
    return fill_region(m_hDC, QRegion(x, y, 1, 1), crColor) ? crColor : CLR_INVALID;
}

COLORREF CDC::GetPixel(int x, int y) const {
    if (m_hDC == nullptr || !surface_rect(*m_hDC).contains(x, y)) {
        return CLR_INVALID;
    }
    // pixels copies out the one-pixel area; a null image means the device could not supply it.
    const QImage pixel = m_hDC->pixels(QRect(x, y, 1, 1));
    return pixel.isNull() ? CLR_INVALID : colorref(pixel.pixel(0, 0));
}

BOOL CDC::FillRgn(CRgn* pRgn, CBrush* pBrush) {
    if (m_hDC == nullptr || pRgn == nullptr || pBrush == nullptr) {
        return FALSE;
    }
    // A null brush is a successful no-op, unlike a missing region or brush.
    return pBrush->is_null() ? TRUE : fill_region(m_hDC, pRgn->region(), pBrush->color());
}

BOOL CDC::FrameRgn(CRgn* pRgn, CBrush* pBrush, int nWidth, int nHeight) {
    if (m_hDC == nullptr || pRgn == nullptr || pBrush == nullptr) {
        return FALSE;
    }
    if (pBrush->is_null()) {
        return TRUE;
    }
    const QRegion& area = pRgn->region();
    // nWidth and nHeight set how far inward the frame reaches, through inner_region.
    return fill_region(m_hDC, area - inner_region(area, nWidth, nHeight), pBrush->color());
}

void CDC::DrawFocusRect(const RECT* lpRect) {
    if (lpRect == nullptr) {
        return;
    }
    const QRect r = qrect(*lpRect);
    if (r.isEmpty()) {
        return;
    }
    std::vector<QPoint> dots;
    const auto add = [&](int x, int y) {
        // Even x + y picks pixels in a checkerboard pattern: for a rectangle at (0,0) with right 3
        // and bottom 2, the top row marks (0,0) and (2,0).
        if ((x + y) % 2 == 0) {
            dots.emplace_back(x, y);
        }
    };
    // The top and bottom rows cover the corners and the side loop skips them, so no pixel is
    // inverted twice and undone; the equality checks do the same for a one-pixel-high or
    // one-pixel-wide rectangle.
    for (int x = r.left(); x <= r.right(); ++x) {
        add(x, r.top());
        if (r.bottom() != r.top()) {
            add(x, r.bottom());
        }
    }
    for (int y = r.top() + 1; y < r.bottom(); ++y) {
        add(r.left(), y);
        if (r.right() != r.left()) {
            add(r.right(), y);
        }
    }
    paint_on(m_hDC, [&](QPainter& p) {
        // NotDestination inverts whatever is already there, ignoring the black fill colour, which
        // is why a second call restores the pixels.
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        for (const QPoint& at : dots) {
            p.fillRect(QRect(at, QSize(1, 1)), Qt::black);
        }
    });
}

BOOL CDC::DrawEdge(RECT* lpRect, UINT nEdge, UINT nFlags) {
    if (m_hDC == nullptr || lpRect == nullptr) {
        return FALSE;
    }
    struct ring {
        UINT raised;
        UINT sunken;
        int top_left_raised, bottom_right_raised;
    };
    // Outer ring first, then the inner one a pixel further in.
    const ring rings[] = {{BDR_RAISEDOUTER, BDR_SUNKENOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW},
                          {BDR_RAISEDINNER, BDR_SUNKENINNER, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW}};
    // Sunken rings swap the colours of the opposite ring's raised form.
    const int sunken_colors[2][2] = {{COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT},
                                     {COLOR_3DDKSHADOW, COLOR_3DLIGHT}};
    QRect r = qrect(*lpRect);
    return paint_on(m_hDC, [&](QPainter& p) {
        // Each ring paints only the sides named in nFlags, then shrinks r by one pixel on those
        // sides, so the inner ring lands just inside the outer one; a rectangle that becomes empty
        // stops the loop.
        for (int i = 0; i < 2 && !r.isEmpty(); ++i) {
            int tl = 0;
            int br = 0;
            // The raised form wins when both forms of a ring are set; a ring with neither is
            // skipped and does not shrink r.
            if ((nEdge & rings[i].raised) != 0) {
                tl = rings[i].top_left_raised;
                br = rings[i].bottom_right_raised;
            } else if ((nEdge & rings[i].sunken) != 0) {
                tl = sunken_colors[i][0];
                br = sunken_colors[i][1];
            } else {
                continue;
            }
            const QColor light = qcolor(GetSysColor(tl));
            const QColor dark = qcolor(GetSysColor(br));
            if ((nFlags & BF_LEFT) != 0) {
                p.fillRect(QRect(r.left(), r.top(), 1, r.height()), light);
            }
            if ((nFlags & BF_TOP) != 0) {
                p.fillRect(QRect(r.left(), r.top(), r.width(), 1), light);
            }
            if ((nFlags & BF_RIGHT) != 0) {
                // r.right() and r.bottom() are QRect's inclusive edges, the last pixel column and
                // row inside the RECT.
                p.fillRect(QRect(r.right(), r.top(), 1, r.height()), dark);
            }
            if ((nFlags & BF_BOTTOM) != 0) {
                p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), dark);
            }
            r.adjust((nFlags & BF_LEFT) != 0 ? 1 : 0, (nFlags & BF_TOP) != 0 ? 1 : 0,
                     (nFlags & BF_RIGHT) != 0 ? -1 : 0, (nFlags & BF_BOTTOM) != 0 ? -1 : 0);
        }
    });
}

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                 DWORD dwRop) {
    // A StretchBlt whose source and target sizes are equal.
    return StretchBlt(x, y, nWidth, nHeight, pSrcDC, xSrc, ySrc, nWidth, nHeight, dwRop);
}

BOOL CDC::StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                     int nSrcWidth, int nSrcHeight, DWORD dwRop) {
    // Only SRCCOPY is handled; every other raster operation and any non-positive size fails.
    if (dwRop != SRCCOPY || pSrcDC == nullptr || pSrcDC->m_hDC == nullptr || nWidth <= 0 ||
        nHeight <= 0 || nSrcWidth <= 0 || nSrcHeight <= 0) {
        return FALSE;
    }
    const QRect area(xSrc, ySrc, nSrcWidth, nSrcHeight);
    // A bitmap other than the target's own is read in place: a window-sized double buffer
    // copied out first would cost a second copy of every pixel on each paint.
    const QImage* in_place = pSrcDC->m_hDC->bitmap_pixels();
    // The source is not read in place when it is the target's own bitmap, where reads and writes
    // would overlap, or when the area runs past the bitmap; pixels then copies the area out.
    if (in_place != nullptr &&
        (in_place == m_hDC->bitmap_pixels() || !in_place->rect().contains(area))) {
        in_place = nullptr;
    }
    QImage copied;
    if (in_place == nullptr) {
        copied = pSrcDC->m_hDC->pixels(area);
        if (copied.isNull()) {
            return FALSE;
        }
    }
    return paint_on(m_hDC, [&](QPainter& p) {
        // No smoothing, so scaling repeats or drops source pixels.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // A copy keeps its pixels exact on a printer too, where PDF would store them as JPEG.
        p.setRenderHint(QPainter::LosslessImageRendering, true);
        // Source mode writes the source pixels as they are, alpha included, instead of blending
        // them over the target.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        const QRect target(x, y, nWidth, nHeight);
        if (in_place != nullptr) {
            p.drawImage(target, *in_place, area);
        } else {
            p.drawImage(target, copied);
        }
    });
}

BOOL CDC::AlphaBlend(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc,
                     int ySrc, int nSrcWidth, int nSrcHeight, BLENDFUNCTION blend) {
    // Only constant-alpha source-over is handled; a non-zero AlphaFormat, which asks for per-pixel
    // alpha, fails.
    if (blend.BlendOp != AC_SRC_OVER || blend.AlphaFormat != 0 || pSrcDC == nullptr ||
        pSrcDC->m_hDC == nullptr || nDestWidth <= 0 || nDestHeight <= 0 || nSrcWidth <= 0 ||
        nSrcHeight <= 0) {
        return FALSE;
    }
    // Converting to opaque RGB32 discards any alpha in the source, so only SourceConstantAlpha
    // blends: 128 gives an opacity of about 0.5.
    const QImage source = pSrcDC->m_hDC->pixels(QRect(xSrc, ySrc, nSrcWidth, nSrcHeight))
                              .convertToFormat(QImage::Format_RGB32);
    if (source.isNull()) {
        return FALSE;
    }
    return paint_on(m_hDC, [&](QPainter& p) {
        p.setOpacity(blend.SourceConstantAlpha / 255.0);
        p.drawImage(QRect(xDest, yDest, nDestWidth, nDestHeight), source);
    });
}

int CDC::SelectClipRgn(CRgn* pRgn) {
    if (m_hDC == nullptr) {
        return RGN_ERROR;
    }
    // A null region removes the clip and reports SIMPLEREGION, as a clip covering the whole
    // surface would.
    if (pRgn == nullptr) {
        m_hDC->set_clip(std::nullopt);
        return SIMPLEREGION;
    }
    m_hDC->set_clip(pRgn->region());
    return region_kind(pRgn->region());
}

int CDC::IntersectClipRect(int x1, int y1, int x2, int y2) {
    if (m_hDC == nullptr) {
        return RGN_ERROR;
    }
    // Without a clip the whole surface is the starting region, so the first intersection is with
    // the surface rectangle.
    const QRegion clip =
        m_hDC->clip().value_or(QRegion(surface_rect(*m_hDC))) & qrect(x1, y1, x2, y2);
    m_hDC->set_clip(clip);
    return region_kind(clip);
}

int CDC::IntersectClipRect(const RECT* lpRect) {
    return lpRect != nullptr
               ? IntersectClipRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom)
               : RGN_ERROR;
}

int CDC::GetClipBox(RECT* lpRect) const {
    if (m_hDC == nullptr || lpRect == nullptr) {
        return RGN_ERROR;
    }
    const QRegion clip = m_hDC->clip().value_or(QRegion(surface_rect(*m_hDC)));
    const QRect box = clip.boundingRect();
    *lpRect = RECT{box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};
    return region_kind(clip);
}

BOOL CDC::RectVisible(const RECT* lpRect) const {
    if (m_hDC == nullptr || lpRect == nullptr) {
        return FALSE;
    }
    QRegion visible = m_hDC->clip().value_or(QRegion(surface_rect(*m_hDC)));
    // On a window being painted only the painted region can show; when the device reports no such
    // region, the clip alone decides.
    if (const std::optional<QRegion> painted = m_hDC->painted_region()) {
        visible &= *painted;
    }
    return visible.intersects(qrect(*lpRect)) ? TRUE : FALSE;
}

BOOL CDC::BeginPath() {
    if (m_hDC == nullptr) {
        return FALSE;
    }
    // Discards any earlier path, whether still recording or finished.
    m_hDC->path_open = true;
    m_hDC->path.reset();
    return TRUE;
}

BOOL CDC::EndPath() {
    if (m_hDC == nullptr || !m_hDC->path_open) {
        return FALSE;
    }
    m_hDC->path_open = false;
    // A path with no shapes still becomes an empty region, so SelectClipPath can tell an ended
    // path from no path at all.
    if (!m_hDC->path) {
        m_hDC->path = QRegion();
    }
    return TRUE;
}

BOOL CDC::SelectClipPath(int nMode) {
    if (m_hDC == nullptr || m_hDC->path_open || !m_hDC->path) {
        return FALSE;
    }
    // The path is used once: it is taken out of the device, so a second SelectClipPath without a
    // new path fails.
    const QRegion path = *std::exchange(m_hDC->path, std::nullopt);
    const QRegion clip = m_hDC->clip().value_or(QRegion(surface_rect(*m_hDC)));
    // The modes combine the current clip with the path, e.g. RGN_DIFF keeps the clip minus the
    // path; an unknown mode fails after the path has already been taken.
    switch (nMode) {
        case RGN_COPY: m_hDC->set_clip(path); break;
        case RGN_AND: m_hDC->set_clip(clip & path); break;
        case RGN_OR: m_hDC->set_clip(clip | path); break;
        case RGN_XOR: m_hDC->set_clip(clip ^ path); break;
        case RGN_DIFF: m_hDC->set_clip(clip - path); break;
        default: return FALSE;
    }
    return TRUE;
}

int CDC::StartDoc(const DOCINFO* lpDocInfo) {
    // The printing calls are passed to the device; only a missing device or DOCINFO is rejected
    // here.
    return m_hDC != nullptr && lpDocInfo != nullptr ? m_hDC->start_doc(*lpDocInfo) : SP_ERROR;
}

int CDC::StartPage() { return m_hDC != nullptr ? m_hDC->start_page() : SP_ERROR; }
int CDC::EndPage() { return m_hDC != nullptr ? m_hDC->end_page() : SP_ERROR; }
int CDC::EndDoc() { return m_hDC != nullptr ? m_hDC->end_doc() : SP_ERROR; }

}  // namespace ui
