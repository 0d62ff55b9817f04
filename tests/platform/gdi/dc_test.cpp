/*
 * Checks device-context drawing pixel by pixel on small canvases that start white. Each test
 * paints through a canvas's dc and reads the result back with at(), white() and drawn(), the box
 * of what changed. Fills, copies, stretches, blends, outlines, lines, focus rectangles, clipping,
 * font heights, text placement, ellipses, measuring and edges are each held to exact pixel rules.
 * Small tolerances are allowed only where text or blend rounding needs them. text_canvas selects a
 * Chinese face and an opaque red background, so a drawn text's box is its whole cell.
 */
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <thread>

#include "platform/gdi/dc.h"
#include "platform/gdi/font_face.h"
#include "tests/platform/gdi/canvas.h"

namespace {

using namespace ui;
using gdi_test::canvas;
using gdi_test::rgb;

TEST(gdi_dc, fill_solid_rect_covers_exactly_its_rectangle) {
    canvas c(12, 12);
    // FillSolidRect takes x, y, width and height, so it fills columns 2..6 and rows 3..7, and (6,
    // 7) is its last corner. It also leaves the background colour set to the fill colour, which
    // the last check confirms.
    c.dc.FillSolidRect(2, 3, 5, 5, RGB(255, 0, 0));
    EXPECT_EQ(c.drawn(), QRect(2, 3, 5, 5));
    EXPECT_EQ(c.at(2, 3), rgb(255, 0, 0));
    EXPECT_EQ(c.at(6, 7), rgb(255, 0, 0));
    EXPECT_EQ(c.dc.GetBkColor(), RGB(255, 0, 0));
}

// Owner-draw code gets a device context as a handle and draws through CDC::FromHandle: the
// object it answers draws on that device context, is the same for every call, and leaves
// the device context to its owner.
TEST(gdi_dc, from_handle_draws_on_the_device_context_it_does_not_own) {
    canvas c(12, 12);
    const HDC handle = c.dc.GetSafeHdc();
    // The borrowed object must report the same handle, give the same pointer on a second call and
    // give null for a null handle.
    CDC* borrowed = CDC::FromHandle(handle);
    ASSERT_NE(borrowed, nullptr);
    EXPECT_EQ(borrowed->GetSafeHdc(), handle);
    EXPECT_EQ(CDC::FromHandle(handle), borrowed);
    EXPECT_EQ(CDC::FromHandle(nullptr), nullptr);
    borrowed->FillSolidRect(1, 1, 3, 3, RGB(0, 0, 255));
    EXPECT_EQ(c.drawn(), QRect(1, 1, 3, 3));
    c.dc.FillSolidRect(5, 5, 2, 2, RGB(0, 255, 0));  // the owner still draws on it
    EXPECT_EQ(c.at(5, 5), rgb(0, 255, 0));
}

// Every pixel of the canvas its own colour: red by column, green by row.
void paint_gradient(canvas& c, int width, int height, int step) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Steps of 30 over 8 pixels and of 60 over 4 keep every channel below 256 (at most 210
            // and 180), so no two pixels share a colour and any misplaced copy shows.
            c.dc.SetPixel(x, y, RGB(x * step, y * step, 7));
        }
    }
}

TEST(gdi_dc, bitblt_copies_pixels_exactly) {
    canvas source(8, 8);
    paint_gradient(source, 8, 8, 30);
    canvas target(10, 10);
    // Copies the 5 x 4 block that starts at source (2, 1) to target (3, 4). Every pixel must match
    // exactly, so no scaling or filtering may take place.
    ASSERT_TRUE(target.dc.BitBlt(3, 4, 5, 4, &source.dc, 2, 1, SRCCOPY));
    EXPECT_EQ(target.drawn(), QRect(3, 4, 5, 4));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(target.at(3 + x, 4 + y), source.at(2 + x, 1 + y)) << x << "," << y;
        }
    }
}

// A stretched copy reads the source bitmap where it lies: each source pixel becomes a block.
TEST(gdi_dc, stretchblt_scales_pixels_without_smoothing) {
    canvas source(4, 4);
    paint_gradient(source, 4, 4, 60);
    canvas target(12, 12);
    // The 3 x 3 source block at (1, 1) grows to 6 x 6, a factor of 2, so target (2 + x, 2 + y)
    // must equal source (1 + x / 2, 1 + y / 2). For x = 3 that is source column 2, which repeats
    // over two target columns.
    ASSERT_TRUE(target.dc.StretchBlt(2, 2, 6, 6, &source.dc, 1, 1, 3, 3, SRCCOPY));
    EXPECT_EQ(target.drawn(), QRect(2, 2, 6, 6));
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(target.at(2 + x, 2 + y), source.at(1 + x / 2, 1 + y / 2)) << x << "," << y;
        }
    }
}

// A copy within one bitmap (scrolling its content) reads the pixels as they were before it.
TEST(gdi_dc, bitblt_within_one_bitmap_moves_the_pixels_as_they_were) {
    canvas c(10, 1);
    for (int x = 0; x < 10; ++x) {
        c.dc.SetPixel(x, 0, RGB(x * 20, 0, 0));
    }
    // Source and target overlap, with pixels 0..7 moving to 2..9. Reading pixels after they were
    // overwritten would repeat the first two colours, but pixel 9 must get pixel 7's original 140.
    ASSERT_TRUE(c.dc.BitBlt(2, 0, 8, 1, &c.dc, 0, 0, SRCCOPY));
    for (int x = 2; x < 10; ++x) {
        EXPECT_EQ(c.at(x, 0), rgb((x - 2) * 20, 0, 0)) << x;
    }
}

TEST(gdi_dc, rectangle_leaves_out_right_and_bottom_edge) {
    canvas c(14, 14);
    CPen pen(PS_SOLID, 1, RGB(0, 0, 255));
    CBrush brush(RGB(255, 0, 0));
    c.dc.SelectObject(&pen);
    c.dc.SelectObject(&brush);
    // The blue pen draws the outline on columns and rows 0 and 9, 10 pixels in all. The red brush
    // fills 1..8 inside it.
    c.dc.Rectangle(0, 0, 10, 10);
    EXPECT_EQ(c.drawn(), QRect(0, 0, 10, 10));
    EXPECT_EQ(c.at(9, 5), rgb(0, 0, 255));
    EXPECT_EQ(c.at(5, 9), rgb(0, 0, 255));
    EXPECT_EQ(c.at(0, 0), rgb(0, 0, 255));
    EXPECT_EQ(c.at(5, 5), rgb(255, 0, 0));
    EXPECT_EQ(c.at(8, 8), rgb(255, 0, 0));
}

TEST(gdi_dc, round_rect_of_five_leaves_the_corner_pixels) {
    canvas c(12, 12);
    CBrush brush(RGB(255, 0, 0));
    c.dc.SelectObject(&brush);
    // With 5 x 5 corner ellipses, the four corner pixels stay white and the black default-pen
    // outline begins one pixel in from each corner.
    c.dc.RoundRect(0, 0, 10, 10, 5, 5);
    EXPECT_EQ(c.drawn(), QRect(0, 0, 10, 10));
    for (const QPoint corner : {QPoint(0, 0), QPoint(9, 0), QPoint(0, 9), QPoint(9, 9)}) {
        EXPECT_TRUE(c.white(corner.x(), corner.y())) << corner.x() << "," << corner.y();
    }
    EXPECT_EQ(c.at(1, 0), rgb(0, 0, 0));  // the outline, in the default black pen
    EXPECT_EQ(c.at(0, 1), rgb(0, 0, 0));
    EXPECT_EQ(c.at(1, 1), rgb(255, 0, 0));  // the outline steps diagonally round the corner
    EXPECT_EQ(c.at(5, 5), rgb(255, 0, 0));
}

TEST(gdi_dc, line_to_leaves_out_its_last_point) {
    canvas c(10, 10);
    c.dc.MoveTo(1, 1);
    // Each LineTo draws from the current point up to its end but not onto it. The first covers x
    // 1..5 on row 1, and the second runs from (6, 1) to (6, 5), which gives a box 6 wide and 5
    // high.
    c.dc.LineTo(6, 1);
    c.dc.LineTo(6, 6);
    EXPECT_EQ(c.drawn(), QRect(1, 1, 6, 5));
    EXPECT_TRUE(c.white(6, 6));
    EXPECT_FALSE(c.white(6, 5));
}

TEST(gdi_dc, alpha_blend_of_black_at_100_over_white) {
    canvas black(4, 4);
    black.dc.FillSolidRect(0, 0, 4, 4, RGB(0, 0, 0));
    canvas c(6, 6);
    BLENDFUNCTION blend;
    blend.SourceConstantAlpha = 100;
    // With constant alpha 100 out of 255, black over white gives 255 x (255 - 100) / 255 = 155 on
    // each channel. Pixels outside the 4 x 4 target stay white.
    ASSERT_TRUE(c.dc.AlphaBlend(1, 1, 4, 4, &black.dc, 0, 0, 4, 4, blend));
    for (const int channel : {qRed(c.at(2, 2)), qGreen(c.at(2, 2)), qBlue(c.at(2, 2))}) {
        EXPECT_NEAR(channel, 155, 2);
    }
    EXPECT_TRUE(c.white(0, 0));
    EXPECT_TRUE(c.white(5, 5));
}

TEST(gdi_dc, focus_rect_inverts_and_restores) {
    canvas c(10, 10);
    const RECT r{1, 1, 9, 9};
    // The focus rectangle is dotted and drawn by inverting, so (1, 1) turns black while its
    // neighbour (2, 1) stays white. Drawing it a second time inverts the same pixels back and
    // leaves nothing drawn.
    c.dc.DrawFocusRect(&r);
    EXPECT_EQ(c.at(1, 1), rgb(0, 0, 0));
    EXPECT_TRUE(c.white(2, 1));
    EXPECT_TRUE(c.white(4, 4));
    c.dc.DrawFocusRect(&r);
    EXPECT_TRUE(c.drawn().isNull());
}

TEST(gdi_dc, clip_region_and_clip_path_keep_drawing_inside) {
    canvas c(10, 10);
    CRgn round;
    round.CreateRoundRectRgn(0, 0, 10, 10, 5, 5);
    // The round region leaves out the (0, 0) corner but keeps (1, 0), so the fill reaches only the
    // region.
    c.dc.SelectClipRgn(&round);
    c.dc.FillSolidRect(0, 0, 10, 10, RGB(0, 255, 0));
    EXPECT_TRUE(c.white(0, 0));
    EXPECT_EQ(c.at(1, 0), rgb(0, 255, 0));

    canvas p(10, 10);
    p.dc.BeginPath();
    // Between BeginPath and EndPath the round rectangle only builds a path and paints nothing.
    p.dc.RoundRect(0, 0, 10, 10, 5, 5);
    p.dc.EndPath();
    EXPECT_TRUE(p.drawn().isNull());
    ASSERT_TRUE(p.dc.SelectClipPath(RGN_COPY));
    // The clip becomes the round path cut to columns 0..4, so the green fill covers exactly that
    // box less its rounded corners.
    p.dc.IntersectClipRect(0, 0, 5, 10);
    p.dc.FillSolidRect(0, 0, 10, 10, RGB(0, 255, 0));
    EXPECT_TRUE(p.white(0, 0));
    EXPECT_EQ(p.drawn(), QRect(0, 0, 5, 10));
    // A null region removes the clip, so (9, 9), which lies outside the round path, can be painted
    // again.
    p.dc.SelectClipRgn(nullptr);
    p.dc.FillSolidRect(9, 9, 1, 1, RGB(0, 255, 0));
    EXPECT_FALSE(p.white(9, 9));
}

TEST(gdi_dc, chinese_faces_are_drawn_with_an_installed_chinese_font) {
    const QString family = installed_family(QStringLiteral(u"宋体"));
    // The Chinese face name must resolve to some other installed family that supports Simplified
    // Chinese, and the second name must resolve to that same family.
    EXPECT_NE(family, QStringLiteral(u"宋体"));
    EXPECT_TRUE(QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese));
    EXPECT_EQ(installed_family(QStringLiteral(u"新宋体")), family);
}

TEST(gdi_dc, logfont_heights_give_character_or_cell_height) {
    canvas c(4, 4);
    for (const LONG height : {-13L, -20L, 14L, 24L}) {
        CFont font;
        font.CreateFont(height, 0, 0, 0, FW_THIN, 0, 0, 0, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, "宋体");
        c.dc.SelectObject(&font);
        TEXTMETRIC tm;
        ASSERT_TRUE(c.dc.GetTextMetrics(&tm));
        // A negative height asks for the character height, so tmHeight minus the internal leading
        // must equal it exactly (-13 gives 13). A positive height is the cell height and may be
        // one pixel off.
        if (height < 0) {
            EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -height);
        } else {
            EXPECT_NEAR(tm.tmHeight, height, 1);
        }
        // Selecting the stock font first means the CFont is no longer selected when it is
        // destroyed at the end of the iteration.
        c.dc.SelectStockObject(SYSTEM_FONT);
    }
}

// Text is drawn on an opaque red cell so that its place is easy to see.
struct text_canvas : canvas {
    text_canvas(int w, int h) : canvas(w, h) {
        font.CreateFont(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, "宋体");
        dc.SelectObject(&font);
        // An opaque red background paints the whole text cell, so drawn() covers the cell and not
        // only the glyph pixels.
        dc.SetBkMode(OPAQUE);
        dc.SetBkColor(RGB(255, 0, 0));
    }
    // Lives as long as the canvas, because the dc keeps it selected.
    CFont font;
};

TEST(gdi_dc, text_extent_is_the_drawn_width) {
    text_canvas c(200, 40);
    const std::string text = "Ab \xD6\xD0\xCE\xC4";  // "Ab 中文"
    // The byte string and its UTF-16 form must measure the same. Drawn at (5, 6) on the opaque
    // background, the painted box is exactly that extent.
    const CSize extent = c.dc.GetTextExtent(text);
    EXPECT_EQ(extent, c.dc.GetTextExtent(u"Ab 中文"));
    ASSERT_TRUE(c.dc.TextOut(5, 6, text));
    EXPECT_EQ(c.drawn(), QRect(5, 6, extent.cx, extent.cy));
}

TEST(gdi_dc, centred_single_line_text_is_centred) {
    for (const char* text : {"HH", "Hello", "\xD6\xD0\xCE\xC4\xD7\xD6"}) {
        text_canvas c(200, 41);
        RECT r{0, 0, 200, 41};
        c.dc.DrawText(text, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        const QRect box = c.drawn();
        // left + right + 1 is twice the centre of the drawn box: a box from 80 to 119 gives 200,
        // the canvas width. Up to 2 pixels off is allowed, and rows are checked against 41 the
        // same way.
        EXPECT_LE(std::abs((box.left() + box.right() + 1) - 200), 2) << text;
        EXPECT_LE(std::abs((box.top() + box.bottom() + 1) - 41), 2) << text;
    }
}

TEST(gdi_dc, too_wide_text_ends_with_an_ellipsis) {
    const std::u16string text = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    text_canvas c(60, 20);
    RECT r{0, 0, 60, 20};
    c.dc.DrawText(text, &r, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    const QImage shown = *c.bitmap.image();
    // The ellipsis must keep the drawing inside the 60-pixel rectangle.
    ASSERT_LE(c.drawn().right(), 59);
    // The drawing is some beginning of the text followed by "…".
    bool found = false;
    // Tries each prefix of 1 to 25 letters followed by the ellipsis character. Each is drawn on
    // the row where a single line is vertically centred, and one of them must match the DrawText
    // image exactly.
    for (std::size_t n = 1; n < text.size() && !found; ++n) {
        text_canvas expected(60, 20);
        expected.dc.TextOut(0, (20 - expected.dc.GetTextExtent(u"A").cy) / 2,
                            text.substr(0, n) + u"…");
        found = *expected.bitmap.image() == shown;
    }
    EXPECT_TRUE(found);

    text_canvas fits(200, 20);
    RECT wide{0, 0, 200, 20};
    fits.dc.DrawText(u"ABC", &wide, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    // Text that fits gets no ellipsis, so the drawn width is its own extent.
    EXPECT_EQ(fits.drawn().width(), fits.dc.GetTextExtent(u"ABC").cx);
}

TEST(gdi_dc, single_line_texts_look_the_same_drawn_again_or_on_a_worker) {
    // The user-interface thread keeps single-line texts shaped from one paint to the next; a
    // worker shapes each text afresh. Texts that look like markup are drawn as they are.
    const auto draw = [](const std::string& text, UINT format) {
        text_canvas c(160, 24);
        RECT r{4, 0, 156, 24};
        c.dc.DrawText(text, &r, format);
        // Returns a copy, so the image outlives the canvas that is destroyed when the lambda
        // returns.
        return c.bitmap.image()->copy();
    };
    for (const std::string text : {"1.0923", "-12.50", "<b>bold</b>", "Ab \xD6\xD0\xCE\xC4", "a&b",
                                   "ABCDEFGHIJKLMNOPQRSTUVWXYZ"}) {
        // The last format has no DT_NOPREFIX, so "a&b" is drawn with its ampersand taken as a
        // prefix.
        for (const UINT format :
             {UINT{DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS},
              UINT{DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX},
              UINT{DT_CENTER | DT_SINGLELINE}}) {
            const QImage first = draw(text, format);
            QImage on_worker;
            // The worker draws between the first and the repeated drawing on this thread, and all
            // three images must be identical.
            std::thread([&] { on_worker = draw(text, format); }).join();
            EXPECT_EQ(draw(text, format), first) << text << " " << format;
            EXPECT_EQ(on_worker, first) << text << " " << format;
        }
    }
}

TEST(gdi_dc, calcrect_measures_without_drawing) {
    text_canvas c(100, 40);
    RECT r{10, 5, 10, 5};
    // With DT_CALCRECT nothing is painted; r is only widened from its left edge and given a
    // height. The doubled ampersand counts as one, so the width is that of "ab&c", and the
    // returned height equals the rectangle's height.
    const int height = c.dc.DrawText("ab&&c", &r, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_TRUE(c.drawn().isNull());
    EXPECT_EQ(r.right - r.left, c.dc.GetTextExtent("ab&c").cx);
    EXPECT_EQ(height, r.bottom - r.top);
    RECT literal{0, 0, 0, 0};
    // With DT_NOPREFIX both ampersands are measured as they stand.
    c.dc.DrawText("ab&&c", &literal, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(literal.right, c.dc.GetTextExtent("ab&&c").cx);
}

TEST(gdi_dc, edges_use_the_system_colours) {
    canvas c(10, 10);
    RECT r{0, 0, 10, 10};
    // A sunken outer edge puts the shadow grey on the top and left sides and white on the right
    // and bottom.
    c.dc.DrawEdge(&r, BDR_SUNKENOUTER, BF_RECT);
    EXPECT_EQ(c.at(0, 5), rgb(160, 160, 160));  // shadow at the top and left
    EXPECT_EQ(c.at(5, 0), rgb(160, 160, 160));
    EXPECT_EQ(c.at(9, 5), rgb(255, 255, 255));  // highlight at the right and bottom
    canvas right(10, 10);
    // BF_RIGHT alone draws only the last column, x = 9, over the full height.
    right.dc.DrawEdge(&r, BDR_SUNKENINNER, BF_RIGHT);
    EXPECT_EQ(right.drawn(), QRect(9, 0, 1, 10));
    EXPECT_EQ(right.at(9, 3), rgb(227, 227, 227));
}

}  // namespace
