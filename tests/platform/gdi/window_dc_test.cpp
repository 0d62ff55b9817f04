/*
 * Checks the window device contexts through pixels read back from real windows. A paint DC fills a
 * window and reports the area each paint covers. A client DC can serve as a BitBlt source but does
 * not draw outside a paint. A DC built on a caller's QPainter draws through it and leaves the
 * painter's pen and clip as they were. Each test makes popup windows, drives painting by a grab or
 * by RedrawWindow, and then compares pixels or recorded paint data.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "platform/gdi/window_dc.h"
#include "platform/ui/core/ui_thread.h"
#include "platform/ui/core/wnd.h"
#include "tests/platform/gdi/canvas.h"

namespace {

using namespace ui;
using gdi_test::canvas;
using gdi_test::rgb;

// A window that paints its client area in one colour with a frame of another.
class painted_wnd : public CWnd {
public:
    COLORREF fill = RGB(0, 0, 255);
    int paints = 0;

protected:
    // Counts each WM_PAINT so a test can tell the handler ran. The one-pixel red frame is drawn
    // after the blue fill, so the client's edge pixels come out red and its middle blue.
    void OnPaint() {
        ++paints;
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, fill);
        CBrush frame(RGB(255, 0, 0));
        dc.FrameRect(&client, &frame);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(painted_wnd, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

TEST(gdi_window_dc, paint_dc_draws_the_window) {
    painted_wnd wnd;
    ASSERT_TRUE(wnd.Create("", WS_POPUP | WS_VISIBLE, RECT{0, 0, 30, 20}, nullptr, 0));
    // The grab is expected to deliver the paint. The checks then read the frame at corners (0,0)
    // and (29,19) of the 30 by 20 client, and the fill at (15,10).
    const QImage shot = wnd.GetQWidget()->grab().toImage();
    EXPECT_GT(wnd.paints, 0);
    EXPECT_EQ(shot.pixel(0, 0) & RGB_MASK, rgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(29, 19) & RGB_MASK, rgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(15, 10) & RGB_MASK, rgb(0, 0, 255));
    wnd.DestroyWindow();
}

// A window that writes down what each paint covers.
class paint_area_wnd : public CWnd {
public:
    RECT covered{};
    bool left_visible = false;
    bool right_visible = false;

protected:
    void OnPaint() {
        CPaintDC dc(this);
        // rcPaint is the update rectangle of this paint. RectVisible then tells whether each fixed
        // square lies in the paint's clip: a partial redraw of {25,5,38,18} meets the right square
        // {30,10,40,20} but not the left {0,0,10,10}.
        covered = dc.m_ps.rcPaint;
        const RECT left{0, 0, 10, 10};
        const RECT right{30, 10, 40, 20};
        left_visible = dc.RectVisible(&left) != FALSE;
        right_visible = dc.RectVisible(&right) != FALSE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(paint_area_wnd, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

TEST(gdi_window_dc, a_paint_dc_tells_what_the_paint_covers) {
    paint_area_wnd wnd;
    ASSERT_TRUE(wnd.Create("", WS_POPUP | WS_VISIBLE, RECT{0, 0, 40, 20}, nullptr, 0));
    // The first paint on the screen.
    wait_serving([] { return false; }, 50);
    wnd.GetQWidget()->grab();
    EXPECT_EQ(CRect(wnd.covered), CRect(0, 0, 40, 20)) << "a whole repaint";
    EXPECT_TRUE(wnd.left_visible);
    EXPECT_TRUE(wnd.right_visible);

    const RECT part{25, 5, 38, 18};
    // RDW_UPDATENOW makes the paint happen inside this call, so the recorded area and visibility
    // flags already belong to the partial paint when they are checked.
    wnd.RedrawWindow(&part, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(CRect(wnd.covered), CRect(part));
    EXPECT_FALSE(wnd.left_visible);
    EXPECT_TRUE(wnd.right_visible);
    wnd.DestroyWindow();
}

TEST(gdi_window_dc, client_dc_is_a_copy_source_and_draws_only_while_painting) {
    painted_wnd parent;
    ASSERT_TRUE(parent.Create("", WS_POPUP | WS_VISIBLE, RECT{0, 0, 40, 30}, nullptr, 0));
    painted_wnd child;
    child.fill = RGB(0, 255, 0);
    ASSERT_TRUE(child.Create("", WS_CHILD | WS_VISIBLE, RECT{10, 10, 30, 20}, &parent, 1));

    // The parent's pixels behind the child, as a control takes its background.
    CClientDC parent_dc(&parent);
    canvas snapshot(20, 10);
    // Copies the 20 by 10 area under the child, starting at parent point (10,10). Pixel (5,5) of
    // the copy is parent point (15,15), which must hold the parent's blue rather than the child's
    // green.
    ASSERT_TRUE(snapshot.dc.BitBlt(0, 0, 20, 10, &parent_dc, 10, 10, SRCCOPY));
    EXPECT_EQ(snapshot.at(5, 5), rgb(0, 0, 255));  // the parent's fill, not the child's
    EXPECT_EQ(parent_dc.GetPixel(0, 0), RGB(255, 0, 0));

    // Outside a paint the client DC can be read but does not draw, so Rectangle reports failure.
    EXPECT_FALSE(parent_dc.Rectangle(0, 0, 5, 5));
    child.DestroyWindow();
    parent.DestroyWindow();
}

TEST(gdi_window_dc, a_painter_dc_draws_with_the_callers_painter) {
    QWidget widget;
    widget.resize(10, 10);
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::green);
    {
        CDC dc;
        // The inner scope ends the DC's life before the painter's pen and clip are checked as
        // unchanged.
        dc.Attach(create_painter_dc(&widget, painter));
        CRgn left;
        left.CreateRectRgn(0, 0, 5, 10);
        // With the clip at columns 0 to 4, the red fill reaches pixel (4,4) but leaves (5,4)
        // white.
        dc.SelectClipRgn(&left);
        dc.FillSolidRect(0, 0, 10, 10, RGB(255, 0, 0));
    }
    EXPECT_EQ(painter.pen().color(), QColor(Qt::green));
    EXPECT_FALSE(painter.hasClipping());
    // The painter is ended before the image's pixels are read.
    painter.end();
    EXPECT_EQ(image.pixel(4, 4) & RGB_MASK, rgb(255, 0, 0));
    EXPECT_EQ(image.pixel(5, 4) & RGB_MASK, rgb(255, 255, 255));
}

}  // namespace
