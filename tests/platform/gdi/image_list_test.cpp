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
    EXPECT_EQ(list.Add(&glyphs, RGB(255, 0, 255)), 0);
    EXPECT_EQ(list.GetImageCount(), 2);

    canvas c(20, 12);
    c.dc.FillSolidRect(0, 0, 20, 12, RGB(0, 0, 255));
    ASSERT_TRUE(list.Draw(&c.dc, 1, POINT{3, 2}, ILD_TRANSPARENT));
    EXPECT_EQ(c.at(3, 2), rgb(0, 0, 255));  // masked corner
    EXPECT_EQ(c.at(4, 2), rgb(0, 0, 0));    // frame
    EXPECT_EQ(c.at(5, 4), rgb(255, 255, 255));
    EXPECT_EQ(c.at(7, 4), rgb(255, 255, 255));  // the minus has no upright
    EXPECT_EQ(c.at(7, 6), rgb(0, 0, 0));        // its bar

    list.SetBkColor(RGB(1, 0, 0));
    ASSERT_TRUE(list.Draw(&c.dc, 0, POINT{3, 2}, ILD_NORMAL));
    EXPECT_EQ(c.at(3, 2), rgb(1, 0, 0));
    EXPECT_EQ(c.at(7, 4), rgb(0, 0, 0));  // the plus's upright
    EXPECT_FALSE(list.Draw(&c.dc, 2, POINT{0, 0}, ILD_NORMAL));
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
