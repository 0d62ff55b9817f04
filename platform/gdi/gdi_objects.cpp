/*
 * Implements creating and deleting pens, brushes and fonts, the shared stock objects and
 * conversions between COLORREF and Qt colours. A Create call on an object that is already created
 * fails with FALSE; DeleteObject calls clear() and drops the created flag, after which the object
 * can be created again. A font keeps its LOGFONT and builds its QFont on the first qfont() call,
 * caching it until cleared. Stock objects are function-local statics made on the first
 * GetStockObject call and shared by every caller.
 */
#include "platform/gdi/gdi_objects.h"

#include <cstring>

#include "platform/gdi/font_face.h"

namespace ui {

// FALSE for an object never created or already deleted, so a second delete changes nothing.
BOOL CGdiObject::DeleteObject() {
    if (!created_) {
        return FALSE;
    }
    clear();
    created_ = false;
    return TRUE;
}

// Style and width are stored as given, without checks.
BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
    if (is_created()) {
        return FALSE;
    }
    style_ = nPenStyle;
    width_ = nWidth;
    color_ = crColor;
    set_created(true);
    return TRUE;
}

BOOL CBrush::CreateSolidBrush(COLORREF crColor) {
    if (is_created()) {
        return FALSE;
    }
    null_ = false;
    color_ = crColor;
    set_created(true);
    return TRUE;
}

// Writing NUL into the last byte keeps the face name terminated even when the caller filled all
// LF_FACESIZE bytes.
BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont) {
    if (is_created() || lpLogFont == nullptr) {
        return FALSE;
    }
    lf_ = *lpLogFont;
    lf_.lfFaceName[LF_FACESIZE - 1] = '\0';
    set_created(true);
    return TRUE;
}

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight,
                       BYTE bItalic, BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet,
                       BYTE nOutPrecision, BYTE nClipPrecision, BYTE nQuality, BYTE nPitchAndFamily,
                       const char* lpszFacename) {
    LOGFONT lf;
    lf.lfHeight = nHeight;
    lf.lfWidth = nWidth;
    lf.lfEscapement = nEscapement;
    lf.lfOrientation = nOrientation;
    lf.lfWeight = nWeight;
    lf.lfItalic = bItalic;
    lf.lfUnderline = bUnderline;
    lf.lfStrikeOut = cStrikeOut;
    lf.lfCharSet = nCharSet;
    lf.lfOutPrecision = nOutPrecision;
    lf.lfClipPrecision = nClipPrecision;
    lf.lfQuality = nQuality;
    lf.lfPitchAndFamily = nPitchAndFamily;
    if (lpszFacename != nullptr) {
        // Copies at most LF_FACESIZE - 1 bytes and pads shorter names with NULs.
        std::strncpy(lf.lfFaceName, lpszFacename, LF_FACESIZE - 1);
    }
    return CreateFontIndirect(&lf);
}

// On success the return value is the byte size of LOGFONT; 0 when uncreated or given null.
int CFont::GetLogFont(LOGFONT* pLogFont) const {
    if (!is_created() || pLogFont == nullptr) {
        return 0;
    }
    *pLogFont = lf_;
    return static_cast<int>(sizeof(LOGFONT));
}

// Built once with latin_width::as_installed; later changes go through clear(), which drops this
// cache.
const QFont& CFont::qfont() const {
    if (!qfont_) {
        qfont_ = std::make_unique<QFont>(qfont_from_logfont(lf_));
    }
    return *qfont_;
}

void CFont::clear() {
    lf_ = LOGFONT{};
    qfont_.reset();
}

namespace {

LOGFONT gui_logfont() {
    LOGFONT lf;
    // Negative height: a 12-pixel em in qfont_from_logfont.
    lf.lfHeight = -12;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = GB2312_CHARSET;
    std::strncpy(lf.lfFaceName, "宋体", LF_FACESIZE - 1);
    return lf;
}

}  // namespace

// Any unknown index gives null; the three font indexes share one object.
CGdiObject* GetStockObject(int fnObject) {
    static CBrush white(RGB(255, 255, 255));
    static CBrush ltgray(RGB(192, 192, 192));
    static CBrush gray(RGB(128, 128, 128));
    static CBrush dkgray(RGB(64, 64, 64));
    static CBrush black(RGB(0, 0, 0));
    static CBrush hollow_brush{CBrush::hollow{}};
    static CPen white_pen(PS_SOLID, 1, RGB(255, 255, 255));
    static CPen black_pen(PS_SOLID, 1, RGB(0, 0, 0));
    static CPen null_pen(PS_NULL, 1, RGB(0, 0, 0));
    static CFont gui_font(gui_logfont());
    switch (fnObject) {
        case WHITE_BRUSH: return &white;
        case LTGRAY_BRUSH: return &ltgray;
        case GRAY_BRUSH: return &gray;
        case DKGRAY_BRUSH: return &dkgray;
        case BLACK_BRUSH: return &black;
        case NULL_BRUSH: return &hollow_brush;
        case WHITE_PEN: return &white_pen;
        case BLACK_PEN: return &black_pen;
        case NULL_PEN: return &null_pen;
        case ANSI_VAR_FONT:
        case SYSTEM_FONT:
        case DEFAULT_GUI_FONT: return &gui_font;
        default: return nullptr;
    }
}

QColor qcolor(COLORREF color) {
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

// The alpha channel is dropped, since COLORREF holds only red, green and blue.
COLORREF colorref(QRgb rgb) {
    return RGB(static_cast<BYTE>(qRed(rgb)), static_cast<BYTE>(qGreen(rgb)),
               static_cast<BYTE>(qBlue(rgb)));
}

}  // namespace ui
