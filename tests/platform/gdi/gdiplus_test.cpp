/*
 * Exercises the GDI+ layer on canvases and in-memory pictures. It covers decoding PNG, BMP, JPEG
 * and a hand-built GIF from files and from bytes, error statuses for bad input, and colour
 * matrices applied directly and through DrawImage. It also covers drawing at pixel size, arc
 * direction, rounded button borders with a flat path gradient, string measuring and alignment, and
 * a Graphics with no device. Pictures come from Qt encoders writing to memory (encoded), from
 * pattern's colour ramp or from make_gif. wide turns Qt paths into the UTF-16 strings that the
 * GDI+ constructors take.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <vector>

#include "platform/gdi/gdiplus_graphics.h"
#include "tests/platform/gdi/canvas.h"

namespace {

using namespace Gdiplus;
using gdi_test::canvas;
using gdi_test::rgb;

// A 4-colour GIF of w x h written without compression: every code is a literal, with a clear
// code before each pair so that codes stay 3 bits wide.
QByteArray make_gif(int w, int h) {
    // The header is followed by the width and height as little-endian words.
    QByteArray gif("GIF89a");
    const auto word = [&](int v) {
        gif.append(static_cast<char>(v & 0xFF));
        gif.append(static_cast<char>((v >> 8) & 0xFF));
    };
    word(w);
    word(h);
    gif.append(static_cast<char>(0x81));  // global table of 4 colours
    gif.append('\0');
    gif.append('\0');
    gif.append(QByteArray::fromHex("ff000000ff000000ffffffff"));
    // An image descriptor at (0, 0) covering the whole picture, with no local colour table.
    gif.append(',');
    word(0);
    word(0);
    word(w);
    word(h);
    gif.append('\0');
    gif.append('\x02');  // minimum code size
    QByteArray data;
    unsigned bits = 0;
    int count = 0;
    // Packs each 3-bit code least significant bit first and emits a byte whenever 8 bits are
    // waiting.
    const auto code = [&](unsigned c) {
        bits |= c << count;
        count += 3;
        while (count >= 8) {
            data.append(static_cast<char>(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    // With minimum code size 2, the clear code is 4 and the end code is 5. After a clear, the
    // decoder's table gains one entry for each literal after the first, and a third literal would
    // pass 7 and need 4-bit codes; clearing before every pair prevents that. Pixel i gets colour i
    // % 4.
    for (int i = 0; i < w * h; ++i) {
        if (i % 2 == 0) {
            code(4);
        }
        code(static_cast<unsigned>(i % 4));
    }
    code(5);
    // Flushes the last partial byte. For 5 x 4 pixels, 10 clears, 20 literals and the end code
    // make 93 bits: 11 full bytes and one of 5 bits.
    if (count > 0) {
        data.append(static_cast<char>(bits & 0xFF));
    }
    // The data goes in sub-blocks of at most 255 bytes, each led by its length. A zero length ends
    // the sub-blocks and ';' ends the file.
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        gif.append(static_cast<char>(block.size()));
        gif.append(block);
    }
    gif.append('\0');
    gif.append(';');
    return gif;
}

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage pattern(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            image.setPixel(x, y, qRgb(x * 20, y * 20, 128));
        }
    }
    return image;
}

std::u16string wide(const QString& s) {
    // Reads up to the zero that ends the utf16() buffer.
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()));
}

TEST(gdiplus_image, pictures_of_each_format_decode_with_their_size) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("pic")));
    struct made {
        const char* name;
        QByteArray bytes;
        int w, h;
    };
    const made files[] = {{"a.png", encoded(pattern(7, 5), "PNG"), 7, 5},
                          {"a.bmp", encoded(pattern(6, 3), "BMP"), 6, 3},
                          {"a.jpg", encoded(pattern(9, 8), "JPEG"), 9, 8},
                          {"a.gif", make_gif(5, 4), 5, 4}};
    for (const made& f : files) {
        QFile out(dir.filePath(QStringLiteral("pic/") + QLatin1String(f.name)));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(f.bytes);
        out.close();
        // The client writes "\" between folders.
        const std::u16string path =
            wide(dir.path() + QStringLiteral("\\pic\\") + QLatin1String(f.name));
        // The backslash path must still find the file written with slashes.
        Image from_file(path.c_str());
        EXPECT_EQ(from_file.GetLastStatus(), Ok) << f.name;
        EXPECT_EQ(from_file.GetWidth(), static_cast<UINT>(f.w)) << f.name;
        EXPECT_EQ(from_file.GetHeight(), static_cast<UINT>(f.h)) << f.name;
        Image from_memory(reinterpret_cast<const BYTE*>(f.bytes.data()),
                          static_cast<std::size_t>(f.bytes.size()));
        EXPECT_EQ(from_memory.GetLastStatus(), Ok) << f.name;
        EXPECT_EQ(from_memory.GetWidth(), static_cast<UINT>(f.w)) << f.name;
    }
    Image png(wide(dir.filePath(QStringLiteral("pic/a.png"))).c_str());
    // pattern gives (x * 20, y * 20, 128), so (3, 2) is (60, 40, 128), and RGB_MASK drops the
    // alpha before comparing. The lossy JPEG is checked only for size.
    EXPECT_EQ(png.qimage().pixel(3, 2) & RGB_MASK, rgb(60, 40, 128));
    Image gif(wide(dir.filePath(QStringLiteral("pic/a.gif"))).c_str());
    EXPECT_EQ(gif.qimage().pixel(1, 0) & RGB_MASK, rgb(0, 255, 0));  // palette entry 1
}

TEST(gdiplus_image, garbage_and_missing_files_fail) {
    // Starts like a PNG but is not a valid file.
    const BYTE garbage[] = {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5, 6, 7, 8};
    Image bad(garbage, sizeof garbage);
    EXPECT_NE(bad.GetLastStatus(), Ok);
    EXPECT_EQ(bad.GetWidth(), 0u);
    Image missing(u"/no/such/folder/picture.png");
    EXPECT_EQ(missing.GetLastStatus(), FileNotFound);
    EXPECT_EQ(missing.GetLastStatus(), Ok);  // read once, as GDI+ does
    canvas c(4, 4);
    Graphics g(c.dc.GetSafeHdc());
    // Drawing a picture that failed to decode fails too.
    EXPECT_NE(g.DrawImage(&bad, 0, 0), Ok);
}

TEST(gdiplus_image, brightening_matrix_maps_and_keeps_alpha) {
    ColorMatrix m;
    for (int i = 0; i < 3; ++i) {
        // Scales each colour channel by 1.05 and raises it by 0.05 of full scale (about 12.75):
        // 100 becomes 118, 150 becomes 170 and 200 becomes 223. m[3][3] = 1 carries alpha through.
        m.m[i][i] = 1.05f;
        m.m[4][i] = 0.05f;
    }
    m.m[3][3] = 1.0f;
    m.m[4][4] = 1.0f;
    ImageAttributes attributes;
    ASSERT_EQ(attributes.SetColorMatrix(&m), Ok);

    QImage source(2, 1, QImage::Format_ARGB32);
    source.setPixel(0, 0, qRgba(100, 150, 200, 255));
    source.setPixel(1, 0, qRgba(100, 150, 200, 128));
    // The half-transparent pixel must come out with the same colour channels as the opaque one,
    // and with its alpha kept near 128.
    const QImage out = attributes.apply(source).convertToFormat(QImage::Format_ARGB32);
    for (int x = 0; x < 2; ++x) {
        const QRgb p = out.pixel(x, 0);
        EXPECT_NEAR(qRed(p), 118, 1);
        EXPECT_NEAR(qGreen(p), 170, 1);
        EXPECT_NEAR(qBlue(p), 223, 1);
    }
    EXPECT_EQ(qAlpha(out.pixel(0, 0)), 255);
    EXPECT_NEAR(qAlpha(out.pixel(1, 0)), 128, 1);

    // Drawn through a graphics object, as a hovered picture is.
    const QByteArray png = encoded(source.copy(0, 0, 1, 1), "PNG");
    Image picture(reinterpret_cast<const BYTE*>(png.data()), static_cast<std::size_t>(png.size()));
    canvas c(3, 3);
    Graphics g(c.dc.GetSafeHdc());
    ASSERT_EQ(g.DrawImage(&picture, Rect(1, 1, 1, 1), 0, 0, 1, 1, UnitPixel, &attributes), Ok);
    EXPECT_NEAR(qRed(c.at(1, 1)), 118, 1);
    EXPECT_NEAR(qBlue(c.at(1, 1)), 223, 1);
}

TEST(gdiplus_image, pictures_are_drawn_at_their_pixel_size_whatever_their_resolution) {
    QImage hires = pattern(6, 4);
    hires.setDotsPerMeterX(7559);  // 192 dots per inch
    hires.setDotsPerMeterY(7559);
    const QByteArray png = encoded(hires, "PNG");
    Image picture(reinterpret_cast<const BYTE*>(png.data()), static_cast<std::size_t>(png.size()));
    canvas c(20, 20);
    Graphics g(c.dc.GetSafeHdc());
    // Drawn at a point, the picture keeps its 6 x 4 pixels despite its 192 dots per inch.
    ASSERT_EQ(g.DrawImage(&picture, 2, 3), Ok);
    EXPECT_EQ(c.drawn(), QRect(2, 3, 6, 4));
    // Stretched to 8 x 8 at (10, 10) on the same canvas, the two drawings together run from (2, 3)
    // to (17, 17), which is 16 wide and 15 high.
    ASSERT_EQ(g.DrawImage(&picture, Rect(10, 10, 8, 8)), Ok);
    EXPECT_EQ(c.drawn(), QRect(2, 3, 16, 15));
}

TEST(gdiplus_path, arcs_turn_clockwise_on_the_screen) {
    canvas c(30, 30);
    Graphics g(c.dc.GetSafeHdc());
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    GraphicsPath path;
    path.AddArc(0, 0, 20, 20, 0.0f, 90.0f);  // from three o'clock towards six o'clock
    Pen pen(Color(255, 0, 0, 0));
    ASSERT_EQ(g.DrawPath(&pen, &path), Ok);
    // The arc lies on the circle of radius 10 round (10, 10). (17, 17) is on it in the lower-right
    // quarter, because angles grow clockwise when y points down.
    EXPECT_FALSE(c.white(17, 17));  // the lower-right quarter
    EXPECT_TRUE(c.white(17, 3));
    EXPECT_TRUE(c.white(3, 17));
    EXPECT_TRUE(c.white(3, 3));
}

TEST(gdiplus_path, rounded_border_of_four_arcs_misses_the_corners) {
    // The border of an image button of 20 x 16 with 5 x 5 corners.
    canvas c(20, 16);
    Graphics g(c.dc.GetSafeHdc());
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    const int a = 5;
    const int left = 0, top = 0, right = 20, bottom = 16;
    GraphicsPath path;
    // The right-hand arcs start at x = 14 and the bottom arcs at y = 10, so their 5-pixel boxes
    // end on column 19 and row 15. The arcs of one path are joined by lines, and the last line
    // closes the top edge from x = 5 to 18.
    path.AddArc(right - a - 1, top, a, a, 270.0f, 90.0f);
    path.AddArc(right - a - 1, bottom - a - 1, a, a, 0.0f, 90.0f);
    path.AddArc(left, bottom - a - 1, a, a, 90.0f, 90.0f);
    path.AddArc(left, top, a, a, 180.0f, 90.0f);
    path.AddLine(left + a, top, right - a / 2, top);
    Pen pen(Color(255, 0, 0, 255));
    ASSERT_EQ(g.DrawPath(&pen, &path), Ok);
    EXPECT_TRUE(c.white(0, 0));
    EXPECT_TRUE(c.white(19, 15));
    EXPECT_TRUE(c.white(0, 15));
    EXPECT_FALSE(c.white(10, 0));   // top edge
    EXPECT_FALSE(c.white(10, 15));  // bottom edge, on the last row
    EXPECT_FALSE(c.white(0, 8));    // left edge
    EXPECT_FALSE(c.white(19, 8));   // right edge, on the last column
    EXPECT_TRUE(c.white(10, 8));

    // The background's path gradient with one colour is a flat fill.
    GraphicsPath shape;
    shape.AddArc(right - a - 1, bottom - a - 1, a, a, 0.0f, 90.0f);
    shape.AddArc(left, bottom - a - 1, a, a, 90.0f, 90.0f);
    shape.AddArc(left, top, a, a, 180.0f, 90.0f);
    shape.AddLine(left + a, top, right - a / 2, top);
    // The brush takes its shape from the path, and its centre and single surround colour are both
    // grey.
    PathGradientBrush brush(&shape);
    const Color grey(255, 200, 200, 200);
    INT one = 1;
    brush.SetCenterColor(grey);
    ASSERT_EQ(brush.SetSurroundColors(&grey, &one), Ok);
    // Without smoothing the fill gives exact colours at the checked pixels.
    g.SetSmoothingMode(SmoothingModeNone);
    ASSERT_EQ(g.FillPath(&brush, &shape), Ok);
    EXPECT_EQ(c.at(10, 8), rgb(200, 200, 200));
    EXPECT_EQ(c.at(3, 12), rgb(200, 200, 200));
}

TEST(gdiplus_text, strings_are_drawn_inside_their_measured_box) {
    canvas c(200, 60);
    Graphics g(c.dc.GetSafeHdc());
    Font font(u"宋体", 15.0f, FontStyleRegular, UnitPixel);
    ASSERT_EQ(font.GetLastStatus(), Ok);
    RectF box;
    // Measures from (0, 0). The pixels drawn at (10, 20) must fall inside that box moved there,
    // with one pixel to spare.
    ASSERT_EQ(g.MeasureString(u"登录 Login", -1, &font, PointF(0, 0), &box), Ok);
    EXPECT_GT(box.Width, 40.0f);
    EXPECT_GE(box.Height, 15.0f);
    SolidBrush black(Color(255, 0, 0, 0));
    ASSERT_EQ(g.DrawString(u"登录 Login", -1, &font, PointF(10, 20), &black), Ok);
    const QRect drawn = c.drawn();
    ASSERT_FALSE(drawn.isNull());
    EXPECT_TRUE(
        QRectF(10, 20, box.Width, box.Height).adjusted(-1, -1, 1, 1).contains(QRectF(drawn)));

    canvas right(100, 30);
    Graphics gr(right.dc.GetSafeHdc());
    StringFormat format;
    // Far alignment puts the text against the right side of the 90-pixel box, so the last drawn
    // column lies between 85 and 90.
    format.SetAlignment(StringAlignmentFar);
    ASSERT_EQ(gr.DrawString(u"8.88", -1, &font, RectF(0, 0, 90, 30), &format, &black), Ok);
    EXPECT_GE(right.drawn().right(), 85);
    EXPECT_LE(right.drawn().right(), 90);
}

TEST(gdiplus_graphics, needs_something_to_draw_on) {
    // Without a device context the Graphics reports WrongState, and so does each drawing call.
    Graphics none(nullptr);
    EXPECT_EQ(none.GetLastStatus(), WrongState);
    SolidBrush brush(Color(255, 1, 2, 3));
    EXPECT_EQ(none.FillRectangle(&brush, 0, 0, 1, 1), WrongState);
    ULONG_PTR token = 0;
    GdiplusStartupInput input;
    // Startup succeeds and hands out a nonzero token, which Shutdown takes back.
    EXPECT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
    EXPECT_NE(token, 0u);
    GdiplusShutdown(token);
}

}  // namespace
