// Invalidations made while a window erases or paints: a window whose erase invalidates its
// child, or whose paint invalidates itself, comes to rest after one paint instead of painting
// again for ever; a child's own repaint leaves its parent alone; and a caret's blink repaints
// no more than the window it blinks in.

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include "platform/gdi/dc.h"
#include "platform/gdi/window_dc.h"
#include "platform/ui/core/wnd.h"
#include "platform/ui/desktop/caret.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;

// Paints only a corner of itself, as a control drawn over its parent's picture does.
class CSmallPainter : public CWnd {
public:
    int paints = 0;

protected:
    void OnPaint() {
        CPaintDC dc(this);
        ++paints;
        dc.FillSolidRect(0, 0, 5, 5, RGB(255, 0, 0));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSmallPainter, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

class CBackdrop : public CWnd {
public:
    CWnd* child = nullptr;
    COLORREF colour = RGB(0, 0, 200);
    bool invalidate_child_on_erase = false;
    bool invalidate_self_on_paint = false;
    int erases = 0;
    int paints = 0;

protected:
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) {
        ++erases;
        if (invalidate_child_on_erase && child != nullptr) {
            child->Invalidate();
        }
        return 1;
    }
    void OnPaint() {
        CPaintDC dc(this);
        ++paints;
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, colour);
        if (invalidate_self_on_paint) {
            Invalidate();
        }
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBackdrop, CWnd)
ON_MESSAGE(WM_ERASEBKGND, &CBackdrop::OnEraseBkgnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

using ui_test::serve_for;

// The backdrop on the screen with the small painter inside it, both painted once.
void show_both(CBackdrop& parent, CSmallPainter& child) {
    ASSERT_TRUE(
        parent.CreateEx(0, "backdrop", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
    ASSERT_TRUE(
        child.CreateEx(0, "small", WS_CHILD | WS_VISIBLE, CRect(50, 50, 150, 100), &parent, 1));
    parent.child = &child;
    ASSERT_TRUE(ui_test::serve_until([&] { return parent.paints > 0 && child.paints > 0; }));
}

TEST(PaintRule, AnInvalidationMadeWhileAWindowErasesOrPaintsPaintsNothingMore) {
    const struct {
        const char* name;
        bool child_on_erase;
        bool self_on_paint;
    } cases[] = {{"erase invalidates the child", true, false},
                 {"paint invalidates the window itself", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CBackdrop parent;
        CSmallPainter child;
        parent.invalidate_child_on_erase = c.child_on_erase;
        parent.invalidate_self_on_paint = c.self_on_paint;
        ASSERT_NO_FATAL_FAILURE(show_both(parent, child));
        serve_for(100);
        parent.erases = parent.paints = child.paints = 0;
        serve_for(500);
        // A loop repaints both hundreds of times meanwhile.
        EXPECT_LE(parent.erases, 1);
        EXPECT_LE(parent.paints, 1);
        EXPECT_LE(child.paints, 1);

        // An invalidation made outside a paint still repaints.
        child.Invalidate();
        EXPECT_TRUE(ui_test::serve_until([&] { return child.paints > 0; }));
        parent.Invalidate();
        EXPECT_TRUE(ui_test::serve_until([&] { return parent.paints > 0; }));
        serve_for(200);
        EXPECT_LE(parent.paints, 3);
        EXPECT_LE(child.paints, 4);
        parent.DestroyWindow();
        ui_test::flush_deferred();
    }
}

// What the screen shows of a top-level window at a point of its client area.
QRgb on_screen(CWnd& window, int x, int y) {
    QWidget* widget = window.GetQWidget();
    return widget->screen()->grabWindow(widget->winId(), x, y, 1, 1).toImage().pixel(0, 0) &
           RGB_MASK;
}

constexpr QRgb rgb(int r, int g, int b) { return qRgb(r, g, b) & RGB_MASK; }

// A child's own repaint draws the child alone: its parent is neither erased nor painted, and
// where the child draws nothing the parent's last picture shows, even when the parent would
// now draw something else there (it was not invalidated).
TEST(PaintRule, AChildsRepaintLeavesItsParentAloneAndShowsItsLastPictureBehind) {
    CBackdrop parent;
    CSmallPainter child;
    ASSERT_NO_FATAL_FAILURE(show_both(parent, child));
    serve_for(100);
    ASSERT_EQ(on_screen(parent, 52, 52), rgb(255, 0, 0));
    ASSERT_EQ(on_screen(parent, 100, 80), rgb(0, 0, 200));
    parent.erases = parent.paints = child.paints = 0;
    parent.colour = RGB(0, 200, 0);

    for (int round = 0; round < 3; ++round) {
        child.Invalidate();
        ASSERT_TRUE(ui_test::serve_until([&] { return child.paints > round; }));
    }
    serve_for(100);
    EXPECT_EQ(parent.erases, 0);
    EXPECT_EQ(parent.paints, 0);
    EXPECT_EQ(on_screen(parent, 52, 52), rgb(255, 0, 0));
    EXPECT_EQ(on_screen(parent, 100, 80), rgb(0, 0, 200)) << "the parent's last picture";

    // The parent's own invalidation paints it anew, behind the child too.
    parent.Invalidate();
    ASSERT_TRUE(ui_test::serve_until([&] { return parent.paints > 0; }));
    serve_for(100);
    EXPECT_EQ(on_screen(parent, 100, 80), rgb(0, 200, 0));
    EXPECT_EQ(on_screen(parent, 20, 20), rgb(0, 200, 0));
    EXPECT_EQ(on_screen(parent, 52, 52), rgb(255, 0, 0));
    parent.DestroyWindow();
    ui_test::flush_deferred();
}

// A caret blinking in a child that paints itself repaints that child, not its parent.
TEST(PaintRule, ACaretsBlinkRepaintsOnlyTheWindowItBlinksIn) {
    CBackdrop parent;
    CSmallPainter child;
    ASSERT_NO_FATAL_FAILURE(show_both(parent, child));
    ASSERT_TRUE(CreateCaret(child.GetSafeHwnd(), 2, 16));
    ASSERT_TRUE(ShowCaret(child.GetSafeHwnd()));
    serve_for(100);
    parent.erases = parent.paints = child.paints = 0;
    // Hidden at every other blink: the child is repainted where the caret was.
    EXPECT_TRUE(ui_test::serve_until([&] { return child.paints >= 2; }, 4000));
    EXPECT_EQ(parent.erases, 0);
    EXPECT_EQ(parent.paints, 0);
    DestroyCaret();
    parent.DestroyWindow();
    ui_test::flush_deferred();
}

}  // namespace
