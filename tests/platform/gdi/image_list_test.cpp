/*
 * Tests image lists built from a masked bitmap resource and from an alpha icon, drawn onto
 * blue-filled canvases. It also checks the failure results for missing bitmaps, a list never
 * created and an out-of-range index.
 */
#include <gtest/gtest.h>

#include "platform/gdi/dc.h"
#include "platform/gdi/image_list.h"
#include "tests/platform/gdi/canvas.h"

namespace {

using namespace ui;
using gdi_test::canvas;
using gdi_test::rgb;

// Resource 147 of this test: two 9 x 9 glyphs (plus, minus) whose corners are magenta.
TEST(gdi_image_list, masked_glyphs_leave_the_mask_colour_undrawn) {
    CBitmap glyphs;
    ASSERT_TRUE(glyphs.LoadBitmap(147));
    BITMAP info;
    ASSERT_TRUE(glyphs.GetBitmap(&info));
    EXPECT_EQ(info.bmWidth, 18);
    EXPECT_EQ(info.bmHeight, 9);

    CImageList list;
    ASSERT_TRUE(list.Create(9, 9, ILC_COLOR32 | ILC_MASK, 2, 0));
    // The 18 x 9 strip splits into two 9 x 9 images, and Add returns the index of the first.
    EXPECT_EQ(list.Add(&glyphs, RGB(255, 0, 255)), 0);
    EXPECT_EQ(list.GetImageCount(), 2);

    canvas c(20, 12);
    c.dc.FillSolidRect(0, 0, 20, 12, RGB(0, 0, 255));
    // Image 1 is drawn at (3, 2), so canvas (3, 2) is the glyph's (0, 0) corner and (4, 2) is its
    // (1, 0). (7, 4) and (7, 6) are its (4, 2) and (4, 4).
    ASSERT_TRUE(list.Draw(&c.dc, 1, POINT{3, 2}, ILD_TRANSPARENT));
    EXPECT_EQ(c.at(3, 2), rgb(0, 0, 255));  // masked corner
    EXPECT_EQ(c.at(4, 2), rgb(0, 0, 0));    // frame
    EXPECT_EQ(c.at(5, 4), rgb(255, 255, 255));
    EXPECT_EQ(c.at(7, 4), rgb(255, 255, 255));  // the minus has no upright
    EXPECT_EQ(c.at(7, 6), rgb(0, 0, 0));        // its bar

    list.SetBkColor(RGB(1, 0, 0));
    // ILD_NORMAL paints the masked pixels in the list's background colour instead of leaving them
    // undrawn.
    ASSERT_TRUE(list.Draw(&c.dc, 0, POINT{3, 2}, ILD_NORMAL));
    EXPECT_EQ(c.at(3, 2), rgb(1, 0, 0));
    EXPECT_EQ(c.at(7, 4), rgb(0, 0, 0));  // the plus's upright
    // Index 2 is past the two images, so Draw fails.
    EXPECT_FALSE(list.Draw(&c.dc, 2, POINT{0, 0}, ILD_NORMAL));
}

// A 32 x 32 icon: opaque red left half, transparent right half, into a 16 x 16 list.
TEST(gdi_image_list, icons_are_scaled_to_the_list_and_keep_their_alpha) {
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 16; ++x) {
            picture.setPixel(x, y, qRgba(255, 0, 0, 255));
        }
    }
    CBitmap icon;
    ASSERT_TRUE(icon.Attach(new bitmap_handle{std::make_shared<QImage>(picture)}));

    CImageList list;
    ASSERT_TRUE(list.Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 100));
    // Each AddIcon scales the 32 x 32 picture to 16 x 16 and returns the new index.
    EXPECT_EQ(list.AddIcon(icon), 0);
    EXPECT_EQ(list.AddIcon(icon), 1);
    IMAGEINFO info;
    ASSERT_TRUE(list.GetImageInfo(1, &info));
    EXPECT_EQ(info.rcImage.right - info.rcImage.left, 16);

    canvas c(20, 20);
    c.dc.FillSolidRect(0, 0, 20, 20, RGB(0, 0, 255));
    ASSERT_TRUE(list.Draw(&c.dc, 0, POINT{2, 2}, ILD_TRANSPARENT));
    // Drawn at (2, 2), the icon covers columns 2..17. (16, 8) is local column 14, in the
    // transparent half, and (19, 8) lies outside the icon.
    EXPECT_EQ(c.at(3, 8), rgb(255, 0, 0));
    EXPECT_EQ(c.at(16, 8), rgb(0, 0, 255)) << "the transparent half shows what lies below";
    EXPECT_EQ(c.at(19, 8), rgb(0, 0, 255)) << "scaled to 16 pixels, nothing drawn beyond";

    CImageList unmade;
    // A list that was never created and an empty bitmap both give -1.
    EXPECT_EQ(unmade.AddIcon(icon), -1);
    EXPECT_EQ(list.AddIcon(CBitmap()), -1);
}

TEST(gdi_image_list, missing_bitmaps_load_nothing) {
    CBitmap none;
    EXPECT_FALSE(none.LoadBitmap(9999));
    EXPECT_EQ(LoadImage(nullptr, "no\\such\\file.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE),
              nullptr);
    CImageList list;
    list.Create(9, 9, ILC_MASK, 1, 0);
    EXPECT_EQ(list.Add(&none, RGB(255, 0, 255)), -1);
}

}  // namespace
