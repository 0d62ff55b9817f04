#include <gtest/gtest.h>

#include "qrx_client/controls/drawing/mem_dc.h"
#include "tests/platform/gdi/canvas.h"

namespace {

using gdi_test::canvas;
using gdi_test::rgb;

TEST(MemDC, ReachesTheTargetInOneBlockWhenItGoes) {
    canvas target(20, 10);
    {
        draw_util::CMemDC memory(&target.dc, ui::CRect(0, 0, 20, 10));
        EXPECT_EQ(memory.GetDC(), &memory);
        memory.FillSolidRect(0, 0, 20, 10, ui::RGB(0, 0, 255));
        memory.FillSolidRect(5, 2, 3, 3, ui::RGB(255, 0, 0));
        // Nothing reaches the target while the painting goes on.
        EXPECT_TRUE(target.drawn().isNull());
    }
    EXPECT_EQ(target.at(0, 0), rgb(0, 0, 255));
    EXPECT_EQ(target.at(19, 9), rgb(0, 0, 255));
    EXPECT_EQ(target.at(6, 3), rgb(255, 0, 0));
}

TEST(MemDC, CoversOnlyItsRectangle) {
    canvas target(20, 10);
    { draw_util::CMemDC memory(&target.dc, ui::CRect(0, 0, 8, 4)); }
    // A fresh bitmap is black; what lies outside the rectangle stays as it was.
    EXPECT_EQ(target.drawn(), QRect(0, 0, 8, 4));
    EXPECT_EQ(target.at(7, 3), rgb(0, 0, 0));
}

}  // namespace
