#pragma once

// What GDI+ draws with: pens, brushes, paths, fonts and string formats.

#include <QBrush>
#include <QFont>
#include <QPainterPath>

#include "platform/gdi/gdiplus_types.h"

namespace Gdiplus {

class GraphicsPath {
public:
    GraphicsPath() = default;
    // Angles in degrees, clockwise on the screen from the positive x axis. Within a figure
    // each arc or line is joined to the end of the previous one by a straight line.
    Status AddArc(INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle);
    Status AddArc(REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
    Status AddArc(const Rect& rect, REAL startAngle, REAL sweepAngle);
    Status AddLine(INT x1, INT y1, INT x2, INT y2);
    Status AddLine(REAL x1, REAL y1, REAL x2, REAL y2);
    Status StartFigure();
    Status CloseFigure();

    const QPainterPath& qpath() const { return path_; }

private:
    QPainterPath path_;
    bool figure_open_ = false;
};

class Brush {
public:
    virtual ~Brush() = default;
    Brush(const Brush&) = delete;
    Brush& operator=(const Brush&) = delete;
    // The fill for a shape whose bounds are `area`.
    virtual QBrush qbrush(const QRectF& area) const = 0;

protected:
    Brush() = default;
};

class SolidBrush : public Brush {
public:
    explicit SolidBrush(const Color& color) : color_(color) {}
    Status SetColor(const Color& color);
    Status GetColor(Color* color) const;
    QBrush qbrush(const QRectF& area) const override;

private:
    Color color_;
};

// Blends from the centre colour at the centre of the path's bounds to the surround colour at
// the ellipse inscribed in those bounds (and beyond it). One surround colour for the whole
// boundary.
class PathGradientBrush : public Brush {
public:
    explicit PathGradientBrush(const GraphicsPath* path);
    Status SetCenterColor(const Color& color);
    // Several colours must all be the same (NotImplemented otherwise).
    Status SetSurroundColors(const Color* colors, INT* count);
    QBrush qbrush(const QRectF& area) const override;

private:
    Color center_{255, 255, 255, 255};
    Color surround_{255, 255, 255, 255};
};

class Pen {
public:
    explicit Pen(const Color& color, REAL width = 1.0f) : color_(color), width_(width) {}
    const Color& color() const { return color_; }
    REAL width() const { return width_; }

private:
    Color color_;
    REAL width_;
};

class Font {
public:
    // UnitPixel and UnitWorld sizes are pixels, UnitPoint sizes points at 96 dots per inch;
    // the other units give InvalidParameter.
    Font(const WCHAR* familyName, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint);
    Status GetLastStatus() const { return status_; }
    REAL GetSize() const { return size_; }
    INT GetStyle() const { return style_; }
    const QFont& qfont() const { return font_; }

private:
    QFont font_;
    REAL size_;
    INT style_;
    Status status_ = Ok;
};

class StringFormat {
public:
    explicit StringFormat(INT formatFlags = 0) : flags_(formatFlags) {}
    Status SetAlignment(StringAlignment align);
    Status SetLineAlignment(StringAlignment align);
    StringAlignment GetAlignment() const { return align_; }
    StringAlignment GetLineAlignment() const { return line_align_; }
    INT GetFormatFlags() const { return flags_; }

private:
    INT flags_;
    StringAlignment align_ = StringAlignmentNear;
    StringAlignment line_align_ = StringAlignmentNear;
};

}  // namespace Gdiplus
