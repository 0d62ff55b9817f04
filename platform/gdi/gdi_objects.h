#pragma once

// Pens, brushes and fonts, and the stock objects. An object holds its description only;
// device contexts draw with a copy of it, so an object may be destroyed while selected.

#include <QColor>
#include <QFont>
#include <memory>

#include "platform/gdi/gdi_types.h"

namespace ui {

class CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject() = default;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    // Back to the state before creation; FALSE when nothing was created.
    BOOL DeleteObject();
    // Whether the object was created and not deleted.
    bool is_created() const { return created_; }

protected:
    void set_created(bool created) { created_ = created; }
    virtual void clear() {}

private:
    bool created_ = false;
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }
    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor);

    int style() const { return style_; }
    int width() const { return width_; }
    COLORREF color() const { return color_; }

private:
    int style_ = PS_SOLID;
    int width_ = 1;
    COLORREF color_ = 0;
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
    BOOL CreateSolidBrush(COLORREF crColor);

    // The null (hollow) brush paints nothing.
    bool is_null() const { return null_; }
    COLORREF color() const { return color_; }

private:
    friend CGdiObject* GetStockObject(int fnObject);
    struct hollow {};
    explicit CBrush(hollow) : null_(true) { set_created(true); }

    bool null_ = false;
    COLORREF color_ = 0;
};

// What window procedures hand back as a background brush (WM_CTLCOLOR).
using HBRUSH = CBrush*;

class CFont : public CGdiObject {
public:
    CFont() = default;
    explicit CFont(const LOGFONT& lf) { CreateFontIndirect(&lf); }
    BOOL CreateFontIndirect(const LOGFONT* lpLogFont);
    BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight,
                    BYTE bItalic, BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet,
                    BYTE nOutPrecision, BYTE nClipPrecision, BYTE nQuality, BYTE nPitchAndFamily,
                    const char* lpszFacename);
    // Nonzero when the font exists.
    int GetLogFont(LOGFONT* pLogFont) const;

    // The drawing font; made on first use (fonts need the application object).
    const QFont& qfont() const;

protected:
    void clear() override;

private:
    LOGFONT lf_{};
    mutable std::unique_ptr<QFont> qfont_;
};

// The process-wide stock objects: WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH,
// BLACK_BRUSH, NULL_BRUSH, WHITE_PEN, BLACK_PEN, NULL_PEN, ANSI_VAR_FONT, SYSTEM_FONT and
// DEFAULT_GUI_FONT ("宋体", 12 pixels). Null for any other index.
CGdiObject* GetStockObject(int fnObject);

QColor qcolor(COLORREF color);
COLORREF colorref(QRgb rgb);

}  // namespace ui
