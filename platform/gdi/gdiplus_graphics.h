#pragma once

// GDI+ drawing on a device context: it draws through the device context's own surface, so
// GDI and GDI+ calls on one off-screen bitmap mix in the order they are made. Coordinates
// name pixel centres, as in GDI+: a one-pixel line along y = 0 covers the first pixel row.

#include <QRectF>
#include <QString>

#include "platform/gdi/dc.h"
#include "platform/gdi/gdiplus_drawing.h"
#include "platform/gdi/gdiplus_image.h"

namespace Gdiplus {

using HDC = ui::HDC;

class Graphics {
public:
    explicit Graphics(HDC hdc);
    static Graphics* FromHDC(HDC hdc);
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // The status of the last failed call, then Ok again. WrongState when the device context
    // has nothing to draw on.
    Status GetLastStatus() const;

    Status SetSmoothingMode(SmoothingMode mode);
    SmoothingMode GetSmoothingMode() const { return smoothing_; }

    // Pictures: at their pixel size from a point, or scaled (smoothly) to a rectangle.
    Status DrawImage(Image* image, INT x, INT y);
    Status DrawImage(Image* image, REAL x, REAL y);
    Status DrawImage(Image* image, INT x, INT y, INT width, INT height);
    Status DrawImage(Image* image, const Rect& rect);
    Status DrawImage(Image* image, const RectF& rect);
    // The source rectangle (srcUnit UnitPixel) through the attributes' colour matrix.
    Status DrawImage(Image* image, const Rect& destRect, INT srcx, INT srcy, INT srcwidth,
                     INT srcheight, Unit srcUnit, const ImageAttributes* imageAttributes = nullptr);

    // Text: `length` -1 for a text ended by a zero. From a point, the text's layout box has
    // its top-left corner there; in a rectangle, the text is wrapped and aligned by the
    // format (top-left without one).
    Status DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                      const Brush* brush);
    Status DrawString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                      const StringFormat* stringFormat, const Brush* brush);
    // The layout box DrawString would fill: the widest line by the lines' spacing.
    Status MeasureString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                         RectF* boundingBox) const;

    Status DrawPath(const Pen* pen, const GraphicsPath* path);
    Status FillPath(const Brush* brush, const GraphicsPath* path);
    Status FillRectangle(const Brush* brush, INT x, INT y, INT width, INT height);
    Status FillRectangle(const Brush* brush, const Rect& rect);

private:
    template <class F>
    Status draw(F&& f);
    Status draw_text(const QString& text, const Font* font, const QRectF& area, int flags,
                     const Brush* brush);
    Status result(Status s) const;

    HDC hdc_;
    SmoothingMode smoothing_ = SmoothingModeNone;
    mutable Status status_ = Ok;
};

}  // namespace Gdiplus
