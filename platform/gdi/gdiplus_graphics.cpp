/*
 * Draws GDI+ calls through the QPainter behind a device context. Shape and text calls run inside
 * draw, which saves the painter, applies the smoothing mode as antialiasing plus a half-pixel
 * shift, and restores the painter afterwards, so nothing carries over to later GDI calls on the
 * same surface. Every failure passes through result, which stores it until GetLastStatus reads and
 * clears it. Text is turned from UTF-16 into lines and measured with the device context's metrics
 * device, so MeasureString and point-anchored DrawString produce the same box.
 */
#include "platform/gdi/gdiplus_graphics.h"

#include <QFontMetricsF>
#include <QPainter>
#include <atomic>
#include <utility>

#include "platform/gdi/dc_device.h"

namespace Gdiplus {
namespace {

// A negative length means the text ends at a zero. Carriage returns are dropped, so "a\r\nb"
// becomes the two lines "a" and "b", split on '\n' alone.
QString text_of(const WCHAR* string, INT length) {
    if (string == nullptr) {
        return QString();
    }
    QString text = length < 0 ? QString::fromUtf16(string) : QString::fromUtf16(string, length);
    return text.remove(QLatin1Char('\r'));
}

int horizontal(StringAlignment a) {
    // Near, and any other value, maps to left.
    return a == StringAlignmentCenter ? Qt::AlignHCenter
           : a == StringAlignmentFar  ? Qt::AlignRight
                                      : Qt::AlignLeft;
}

int vertical(StringAlignment a) {
    // Near, and any other value, maps to top.
    return a == StringAlignmentCenter ? Qt::AlignVCenter
           : a == StringAlignmentFar  ? Qt::AlignBottom
                                      : Qt::AlignTop;
}

QSizeF text_size(const QFontMetricsF& fm, const QString& text) {
    // The width is the widest line's advance and the height is lineSpacing times the line count.
    // For "ab\ncdef" that is the advance of "cdef" by two spacings. An empty text still counts as
    // one line.
    qreal width = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        width = std::max(width, fm.horizontalAdvance(line));
    }
    return QSizeF(width, fm.lineSpacing() * static_cast<qreal>(lines.size()));
}

}  // namespace

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput*) {
    // Tokens come from one process-wide atomic counter that starts at 1. A null argument is
    // rejected before the counter moves, so successful calls get distinct nonzero tokens.
    static std::atomic<ULONG_PTR> next{1};
    if (token == nullptr || input == nullptr) {
        return InvalidParameter;
    }
    *token = next++;
    return Ok;
}

// Startup allocates nothing, so there is nothing to release.
void GdiplusShutdown(ULONG_PTR) {}

Graphics::Graphics(HDC hdc) : hdc_(hdc) {
    // This is only recorded. Every drawing call asks the device context for its painter again.
    if (hdc_ == nullptr || hdc_->painter() == nullptr) {
        status_ = WrongState;
    }
}

// The caller owns the returned object.
Graphics* Graphics::FromHDC(HDC hdc) { return new Graphics(hdc); }

// Reading the status resets it to Ok; status_ is mutable so that const calls can do this.
Status Graphics::GetLastStatus() const { return std::exchange(status_, Ok); }

// Only failures overwrite status_, so a later success never hides an earlier failure.
Status Graphics::result(Status s) const {
    if (s != Ok) {
        status_ = s;
    }
    return s;
}

template <class F>
Status Graphics::draw(F&& f) {
    QPainter* p = hdc_ != nullptr ? hdc_->painter() : nullptr;
    if (p == nullptr) {
        return result(WrongState);
    }
    // save and restore keep the hints, translation, pen, brush and font set here or by f from
    // reaching later calls.
    p->save();
    const bool smooth =
        smoothing_ == SmoothingModeAntiAlias || smoothing_ == SmoothingModeHighQuality;
    p->setRenderHint(QPainter::Antialiasing, smooth);
    if (smooth) {
        // GDI+ coordinates name pixel centres; Qt's name pixel corners.
        p->translate(0.5, 0.5);
    }
    // Whatever f returns becomes the call's status.
    const Status s = f(*p);
    p->restore();
    return result(s);
}

Status Graphics::SetSmoothingMode(SmoothingMode mode) {
    // The invalid mode is recorded and smoothing_ is left unchanged.
    if (mode == SmoothingModeInvalid) {
        return result(InvalidParameter);
    }
    smoothing_ = mode;
    return Ok;
}

Status Graphics::DrawImage(Image* image, INT x, INT y) {
    return DrawImage(image, static_cast<REAL>(x), static_cast<REAL>(y));
}

Status Graphics::DrawImage(Image* image, REAL x, REAL y) {
    if (image == nullptr || image->qimage().isNull()) {
        return result(InvalidParameter);
    }
    return DrawImage(image, RectF(x, y, static_cast<REAL>(image->GetWidth()),
                                  static_cast<REAL>(image->GetHeight())));
}

Status Graphics::DrawImage(Image* image, INT x, INT y, INT width, INT height) {
    return DrawImage(image, RectF(static_cast<REAL>(x), static_cast<REAL>(y),
                                  static_cast<REAL>(width), static_cast<REAL>(height)));
}

Status Graphics::DrawImage(Image* image, const Rect& rect) {
    return DrawImage(image, rect.X, rect.Y, rect.Width, rect.Height);
}

Status Graphics::DrawImage(Image* image, const RectF& rect) {
    if (image == nullptr || image->qimage().isNull()) {
        return result(InvalidParameter);
    }
    // Each float is truncated toward zero (10.7 becomes 10), and the whole picture is used as the
    // source.
    return DrawImage(image,
                     Rect(static_cast<INT>(rect.X), static_cast<INT>(rect.Y),
                          static_cast<INT>(rect.Width), static_cast<INT>(rect.Height)),
                     0, 0, static_cast<INT>(image->GetWidth()),
                     static_cast<INT>(image->GetHeight()), UnitPixel);
}

Status Graphics::DrawImage(Image* image, const Rect& destRect, INT srcx, INT srcy, INT srcwidth,
                           INT srcheight, Unit srcUnit, const ImageAttributes* imageAttributes) {
    if (image == nullptr || image->qimage().isNull() || srcUnit != UnitPixel || srcwidth <= 0 ||
        srcheight <= 0) {
        return result(InvalidParameter);
    }
    // The source is cut out before the attributes are applied, so the colour matrix only runs over
    // the pixels that will be drawn.
    const QImage source = image->qimage().copy(srcx, srcy, srcwidth, srcheight);
    const QImage shown = imageAttributes != nullptr ? imageAttributes->apply(source) : source;
    QPainter* p = hdc_ != nullptr ? hdc_->painter() : nullptr;
    // This path bypasses draw, so the smoothing mode's antialiasing and half-pixel shift never
    // apply to pictures.
    if (p == nullptr) {
        return result(WrongState);
    }
    // Pictures sit on whole pixels, not on pixel centres.
    p->save();
    p->setRenderHint(QPainter::SmoothPixmapTransform, true);
    p->drawImage(QRect(destRect.X, destRect.Y, destRect.Width, destRect.Height), shown);
    p->restore();
    return Ok;
}

Status Graphics::DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                            const Brush* brush) {
    // hdc_ is required here because measuring the box needs its metrics device. The rectangle
    // overload leaves that check to draw.
    if (string == nullptr || font == nullptr || brush == nullptr || hdc_ == nullptr) {
        return result(InvalidParameter);
    }
    const QString text = text_of(string, length);
    const QSizeF size = text_size(QFontMetricsF(font->qfont(), hdc_->metrics_device()), text);
    // Text drawn from a point is never wrapped, even where the painter's measure of a line
    // comes out a fraction narrower than the measure above.
    return draw_text(text, font, QRectF(QPointF(origin.X, origin.Y), size), Qt::TextDontClip,
                     brush);
}

Status Graphics::DrawString(const WCHAR* string, INT length, const Font* font,
                            const RectF& layoutRect, const StringFormat* stringFormat,
                            const Brush* brush) {
    if (string == nullptr || font == nullptr || brush == nullptr) {
        return result(InvalidParameter);
    }
    // Word wrap is always on inside a rectangle. Without a format the alignment bits stay zero,
    // which Qt treats as top-left. The format's flags are not consulted.
    int flags = Qt::TextWordWrap;
    if (stringFormat != nullptr) {
        flags |=
            horizontal(stringFormat->GetAlignment()) | vertical(stringFormat->GetLineAlignment());
    }
    return draw_text(text_of(string, length), font,
                     QRectF(layoutRect.X, layoutRect.Y, layoutRect.Width, layoutRect.Height), flags,
                     brush);
}

Status Graphics::draw_text(const QString& text, const Font* font, const QRectF& area, int flags,
                           const Brush* brush) {
    return draw([&](QPainter& p) {
        // Text is placed by its layout box, which is not moved to pixel centres.
        if (p.renderHints().testFlag(QPainter::Antialiasing)) {
            // This undoes the half-pixel shift that draw applied, so the layout box stays where it
            // was given.
            p.translate(-0.5, -0.5);
        }
        p.setFont(font->qfont());
        // The pen carries the brush's fill for this area, so a gradient colours the text relative
        // to its box.
        p.setPen(QPen(brush->qbrush(area), 0));
        p.drawText(area, flags, text);
        return Ok;
    });
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font,
                               const PointF& origin, RectF* boundingBox) const {
    if (string == nullptr || font == nullptr || boundingBox == nullptr || hdc_ == nullptr) {
        // This is a const call, yet the failure is still stored through the mutable status.
        return result(InvalidParameter);
    }
    // The size does not depend on the origin; the origin is only copied into the box.
    const QSizeF size =
        text_size(QFontMetricsF(font->qfont(), hdc_->metrics_device()), text_of(string, length));
    *boundingBox = RectF(origin.X, origin.Y, static_cast<REAL>(size.width()),
                         static_cast<REAL>(size.height()));
    return Ok;
}

Status Graphics::DrawPath(const Pen* pen, const GraphicsPath* path) {
    if (pen == nullptr || path == nullptr) {
        return result(InvalidParameter);
    }
    return draw([&](QPainter& p) {
        const Color& c = pen->color();
        // Alpha is kept and the width stays fractional; with NoBrush only the outline is drawn.
        QPen qpen(QColor(c.GetR(), c.GetG(), c.GetB(), c.GetA()));
        qpen.setWidthF(pen->width());
        p.setPen(qpen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(path->qpath());
        return Ok;
    });
}

Status Graphics::FillPath(const Brush* brush, const GraphicsPath* path) {
    if (brush == nullptr || path == nullptr) {
        return result(InvalidParameter);
    }
    return draw([&](QPainter& p) {
        // The brush is fitted to the path's bounding rectangle, so a path gradient is centred on
        // the shape.
        p.fillPath(path->qpath(), brush->qbrush(path->qpath().boundingRect()));
        return Ok;
    });
}

Status Graphics::FillRectangle(const Brush* brush, INT x, INT y, INT width, INT height) {
    if (brush == nullptr) {
        return result(InvalidParameter);
    }
    return draw([&](QPainter& p) {
        const QRectF area(x, y, width, height);
        // Under antialiasing the shift cancels the one made by draw. A 10x10 rectangle at (0,0)
        // then covers pixels 0 to 9 exactly, while the brush still gets the unshifted area.
        p.fillRect(
            p.renderHints().testFlag(QPainter::Antialiasing) ? area.translated(-0.5, -0.5) : area,
            brush->qbrush(area));
        return Ok;
    });
}

Status Graphics::FillRectangle(const Brush* brush, const Rect& rect) {
    return FillRectangle(brush, rect.X, rect.Y, rect.Width, rect.Height);
}

}  // namespace Gdiplus
