/*
 * Builds the Qt-side descriptions that the GDI+ drawing calls use. GraphicsPath turns arcs and
 * lines into one QPainterPath, and its open-figure flag decides whether each piece starts a new
 * subpath or joins the end of the last one. Each brush turns its colours into a QBrush for the
 * area being filled. Font converts its size to pixels and its style bits to a QFont, while
 * StringFormat only stores the alignments that Graphics later reads. Errors come back as Status
 * values or, for Font, as a stored status.
 */
#include "platform/gdi/gdiplus_drawing.h"

#include <QRadialGradient>
#include <cmath>

#include "platform/gdi/font_face.h"

namespace Gdiplus {
namespace {

// Alpha is passed through as well, so a Color with alpha 0 gives a fully transparent QColor.
QColor qcolor(const Color& c) { return QColor(c.GetR(), c.GetG(), c.GetB(), c.GetA()); }

}  // namespace

Status GraphicsPath::AddArc(REAL x, REAL y, REAL width, REAL height, REAL startAngle,
                            REAL sweepAngle) {
    // A zero or negative box returns InvalidParameter and leaves both the path and the open-figure
    // state untouched.
    if (width <= 0 || height <= 0) {
        return InvalidParameter;
    }
    const QRectF box(x, y, width, height);
    // Qt's angles turn the other way on the screen.
    if (!figure_open_) {
        // Only the first piece of a figure moves to the arc's start; later arcs are joined by
        // arcTo's connecting line. For example, start 0 with sweep 90 runs from the box's
        // right-hand point down to its bottom point.
        path_.arcMoveTo(box, -startAngle);
        figure_open_ = true;
    }
    path_.arcTo(box, -startAngle, -sweepAngle);
    return Ok;
}

Status GraphicsPath::AddArc(INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle) {
    return AddArc(static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                  static_cast<REAL>(height), startAngle, sweepAngle);
}

Status GraphicsPath::AddArc(const Rect& rect, REAL startAngle, REAL sweepAngle) {
    return AddArc(rect.X, rect.Y, rect.Width, rect.Height, startAngle, sweepAngle);
}

Status GraphicsPath::AddLine(REAL x1, REAL y1, REAL x2, REAL y2) {
    // The first line of a figure moves to (x1,y1). Later lines first add a join from the current
    // end: AddLine(0,0,10,0) followed by AddLine(10,5,20,5) adds a segment from (10,0) to (10,5).
    if (!figure_open_) {
        path_.moveTo(x1, y1);
        figure_open_ = true;
    } else {
        path_.lineTo(x1, y1);
    }
    path_.lineTo(x2, y2);
    return Ok;
}

Status GraphicsPath::AddLine(INT x1, INT y1, INT x2, INT y2) {
    return AddLine(static_cast<REAL>(x1), static_cast<REAL>(y1), static_cast<REAL>(x2),
                   static_cast<REAL>(y2));
}

Status GraphicsPath::StartFigure() {
    // Only the flag is cleared, so the previous subpath stays unclosed and the next arc or line
    // starts a new one.
    figure_open_ = false;
    return Ok;
}

Status GraphicsPath::CloseFigure() {
    // With no open figure this adds nothing to the path.
    if (figure_open_) {
        path_.closeSubpath();
        figure_open_ = false;
    }
    return Ok;
}

Status SolidBrush::SetColor(const Color& color) {
    color_ = color;
    return Ok;
}

Status SolidBrush::GetColor(Color* color) const {
    // A null out-pointer returns InvalidParameter.
    if (color == nullptr) {
        return InvalidParameter;
    }
    *color = color_;
    return Ok;
}

// A solid fill does not depend on the area.
QBrush SolidBrush::qbrush(const QRectF&) const { return QBrush(qcolor(color_)); }

// The path is not kept; the gradient is fitted to whatever area qbrush receives.
PathGradientBrush::PathGradientBrush(const GraphicsPath*) {}

Status PathGradientBrush::SetCenterColor(const Color& color) {
    center_ = color;
    return Ok;
}

Status PathGradientBrush::SetSurroundColors(const Color* colors, INT* count) {
    if (colors == nullptr || count == nullptr || *count < 1) {
        return InvalidParameter;
    }
    // Each later colour's packed value is compared with the first. Any difference returns
    // NotImplemented and leaves surround_ unchanged.
    for (INT i = 1; i < *count; ++i) {
        if (colors[i].GetValue() != colors[0].GetValue()) {
            return NotImplemented;
        }
    }
    surround_ = colors[0];
    return Ok;
}

QBrush PathGradientBrush::qbrush(const QRectF& area) const {
    // Equal colours or an empty area give a plain fill of the centre colour.
    if (center_.GetValue() == surround_.GetValue() || area.isEmpty()) {
        return QBrush(qcolor(center_));
    }
    QRadialGradient gradient(QPointF(0.5, 0.5), 0.5);
    // ObjectMode makes the centre and radius relative to the filled bounds. For a 100x40 area this
    // gives an ellipse with radii 50 and 20, centred in the area.
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0.0, qcolor(center_));
    gradient.setColorAt(1.0, qcolor(surround_));
    return QBrush(gradient);
}

Font::Font(const WCHAR* familyName, REAL emSize, INT style, Unit unit)
    : size_(emSize), style_(style) {
    REAL pixels = emSize;
    if (unit == UnitPoint) {
        // 9 points give 12 pixels (9*96/72). Any unit other than pixel or world marks
        // InvalidParameter, but the font is still built from the unconverted size.
        pixels = emSize * 96.0f / 72.0f;
    } else if (unit != UnitPixel && unit != UnitWorld) {
        status_ = InvalidParameter;
    }
    // The font is still built after this failure, using an empty family when the name is null.
    if (familyName == nullptr || emSize <= 0) {
        status_ = InvalidParameter;
    }
    font_ = ui::pixel_font(familyName != nullptr ? QString::fromUtf16(familyName) : QString(),
                           static_cast<int>(std::lround(pixels)));
    // Each style bit is tested on its own, so Bold|Italic gives a bold italic font.
    font_.setBold((style & FontStyleBold) != 0);
    font_.setItalic((style & FontStyleItalic) != 0);
    font_.setUnderline((style & FontStyleUnderline) != 0);
    font_.setStrikeOut((style & FontStyleStrikeout) != 0);
}

// The value is only stored; DrawString maps it to Qt alignment flags.
Status StringFormat::SetAlignment(StringAlignment align) {
    align_ = align;
    return Ok;
}

Status StringFormat::SetLineAlignment(StringAlignment align) {
    line_align_ = align;
    return Ok;
}

}  // namespace Gdiplus
