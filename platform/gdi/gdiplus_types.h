/*
 * Declares the numeric aliases, result codes and option enumerations that drawing calls in
 * namespace Gdiplus exchange, plus value types for colours, points and rectangles. Color packs
 * alpha, red, green and blue into one 32-bit word, and every coordinate in the point and rectangle
 * structs defaults to zero. Start-up fills the token that shut-down later takes back.
 */
#pragma once

// The value types, status codes and enumerations of the GDI+ stand-in, in the namespace its
// callers spell. Wide texts and file names are UTF-16.

#include <cstddef>
#include <cstdint>

namespace Gdiplus {

using REAL = float;
using INT = int;
using UINT = unsigned int;
using BYTE = std::uint8_t;
using ARGB = std::uint32_t;
using WCHAR = char16_t;
using BOOL = int;
using ULONG_PTR = std::uintptr_t;

// Ok is zero, so a status tested as an integer is nonzero exactly when it is not Ok.
enum Status {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
};

// SmoothingModeInvalid is -1, so this enumeration holds a negative value, unlike the others.
enum SmoothingMode {
    SmoothingModeInvalid = -1,
    SmoothingModeDefault = 0,
    SmoothingModeHighSpeed = 1,
    SmoothingModeHighQuality = 2,
    SmoothingModeNone = 3,
    SmoothingModeAntiAlias = 4,
};

enum Unit {
    UnitWorld = 0,
    UnitDisplay = 1,
    UnitPixel = 2,
    UnitPoint = 3,
};

// The styles are bit flags: Bold 1 and Italic 2 combine to BoldItalic 3, and Underline 4 or
// Strikeout 8 can be or-ed onto any of them, e.g. Bold | Underline is 5.
enum FontStyle {
    FontStyleRegular = 0,
    FontStyleBold = 1,
    FontStyleItalic = 2,
    FontStyleBoldItalic = 3,
    FontStyleUnderline = 4,
    FontStyleStrikeout = 8,
};

enum StringAlignment {
    StringAlignmentNear = 0,
    StringAlignmentCenter = 1,
    StringAlignmentFar = 2,
};

enum ColorMatrixFlags {
    ColorMatrixFlagsDefault = 0,
};

enum ColorAdjustType {
    ColorAdjustTypeDefault = 0,
    ColorAdjustTypeBitmap = 1,
};

// One packed word: alpha in bits 24 to 31, red in 16 to 23, green in 8 to 15, blue in 0 to 7.
class Color {
public:
    // The default is opaque black: alpha 0xFF, with red, green and blue all zero.
    constexpr Color() : argb_(0xFF000000u) {}
    // The three-channel form is always fully opaque (alpha 255).
    constexpr Color(BYTE r, BYTE g, BYTE b) : argb_(MakeARGB(255, r, g, b)) {}
    constexpr Color(BYTE a, BYTE r, BYTE g, BYTE b) : argb_(MakeARGB(a, r, g, b)) {}
    // Explicit, so a bare integer is never taken as a colour by accident; the word is stored
    // exactly as given.
    constexpr explicit Color(ARGB argb) : argb_(argb) {}

    // Each getter shifts its channel down and truncates it to a byte; e.g. for 0x80FF4020, GetA
    // gives 0x80 and GetG gives 0x40.
    constexpr BYTE GetA() const { return static_cast<BYTE>(argb_ >> 24); }
    constexpr BYTE GetR() const { return static_cast<BYTE>(argb_ >> 16); }
    constexpr BYTE GetG() const { return static_cast<BYTE>(argb_ >> 8); }
    constexpr BYTE GetB() const { return static_cast<BYTE>(argb_); }
    constexpr ARGB GetValue() const { return argb_; }

    // Each channel is widened to 32 unsigned bits before shifting, so alpha 255 shifted by 24
    // cannot overflow a signed int; MakeARGB(255, 1, 2, 3) is 0xFF010203.
    static constexpr ARGB MakeARGB(BYTE a, BYTE r, BYTE g, BYTE b) {
        return (static_cast<ARGB>(a) << 24) | (static_cast<ARGB>(r) << 16) |
               (static_cast<ARGB>(g) << 8) | b;
    }

private:
    ARGB argb_;
};

struct Point {
    INT X = 0;
    INT Y = 0;
};

struct PointF {
    PointF() = default;
    PointF(REAL x, REAL y) : X(x), Y(y) {}
    REAL X = 0;
    REAL Y = 0;
};

struct Rect {
    Rect() = default;
    Rect(INT x, INT y, INT width, INT height) : X(x), Y(y), Width(width), Height(height) {}
    INT X = 0;
    INT Y = 0;
    INT Width = 0;
    INT Height = 0;
};

struct RectF {
    RectF() = default;
    RectF(REAL x, REAL y, REAL width, REAL height) : X(x), Y(y), Width(width), Height(height) {}
    REAL X = 0;
    REAL Y = 0;
    REAL Width = 0;
    REAL Height = 0;
};

// Start-up and shut-down: the drawing layer needs no set-up of its own, so these only hand
// out and take back a token, as callers expect.
struct GdiplusStartupInput {
    std::uint32_t GdiplusVersion = 1;
    void* DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = 0;
    BOOL SuppressExternalCodecs = 0;
};
struct GdiplusStartupOutput {
    void* NotificationHook = nullptr;
    void* NotificationUnhook = nullptr;
};
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input,
                      GdiplusStartupOutput* output);
void GdiplusShutdown(ULONG_PTR token);

}  // namespace Gdiplus
