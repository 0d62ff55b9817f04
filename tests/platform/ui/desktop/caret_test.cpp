// The caret: shown and hidden in nested pairs, moved, blinking, and one at a time.

#include "platform/ui/desktop/caret.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QStyleHints>

#include "platform/gdi/window_dc.h"
#include "platform/ui/core/wnd.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;

// A window that paints itself white, so the caret is the only dark thing in it.
class CWhiteWnd : public CWnd {
protected:
    // Fills the whole client area white so that a grab shows only the caret as dark.
    void OnPaint() {
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, RGB(255, 255, 255));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CWhiteWnd, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

class Caret : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            first.CreateEx(0, "first", WS_POPUP | WS_VISIBLE, CRect(10, 10, 110, 50), nullptr, 0));
        ASSERT_TRUE(second.CreateEx(0, "second", WS_POPUP | WS_VISIBLE, CRect(10, 60, 110, 100),
                                    nullptr, 0));
    }
    // Removes any caret left by a test and restores the blink setting, which the blink test
    // changes for the whole application.
    void TearDown() override {
        DestroyCaret();
        QGuiApplication::styleHints()->setCursorFlashTime(flash_time);
        ui_test::flush_deferred();
    }
    // Grabs the widget into an image; a pixel with gray value below 64 counts as caret.
    static bool dark(CWnd& wnd, int x, int y) {
        const QImage image = wnd.GetQWidget()->grab().toImage();
        return qGray(image.pixel(x, y)) < 64;
    }

    // Captured when the fixture is built, before any test changes the setting.
    const int flash_time = QGuiApplication::styleHints()->cursorFlashTime();
    CWhiteWnd first;
    CWhiteWnd second;
};

TEST_F(Caret, StartsHiddenAndShowsAtItsPositionInNestedPairs) {
    // Width 0 takes the system width, one pixel; height 17 at y 5 covers rows 5 to 21, so 21 is
    // dark and 22 is not.
    ASSERT_TRUE(CreateCaret(first.GetSafeHwnd(), 0, 17));
    ASSERT_TRUE(SetCaretPos(20, 5));
    // A new caret starts hidden until ShowCaret is called.
    EXPECT_FALSE(dark(first, 20, 5));

    ASSERT_TRUE(ShowCaret(first.GetSafeHwnd()));
    EXPECT_TRUE(dark(first, 20, 5));
    EXPECT_TRUE(dark(first, 20, 21));
    EXPECT_FALSE(dark(first, 21, 5));  // the system's width: one pixel
    EXPECT_FALSE(dark(first, 20, 22));

    // Two hides, one with a null handle, stack up, so the first show after them leaves the caret
    // hidden and only the second one shows it.
    HideCaret(first.GetSafeHwnd());
    HideCaret(0);
    EXPECT_FALSE(dark(first, 20, 5));
    ShowCaret(first.GetSafeHwnd());
    EXPECT_FALSE(dark(first, 20, 5));
    ShowCaret(first.GetSafeHwnd());
    EXPECT_TRUE(dark(first, 20, 5));
    ShowCaret(first.GetSafeHwnd());  // more shows than hides do not bank
    HideCaret(first.GetSafeHwnd());
    EXPECT_FALSE(dark(first, 20, 5));
    ShowCaret(first.GetSafeHwnd());

    // Moving draws the caret at 40,10 and clears it from 20,5.
    ASSERT_TRUE(SetCaretPos(40, 10));
    POINT at;
    ASSERT_TRUE(GetCaretPos(&at));
    EXPECT_EQ(at.x, 40);
    EXPECT_EQ(at.y, 10);
    EXPECT_TRUE(dark(first, 40, 10));
    EXPECT_FALSE(dark(first, 20, 5));

    // Only the owner shows or hides it.
    EXPECT_FALSE(HideCaret(second.GetSafeHwnd()));
    EXPECT_TRUE(dark(first, 40, 10));
}

TEST_F(Caret, OneCaretAtATimeAndItEndsWithItsWindow) {
    // A 2 by 10 caret; creating one on the second window takes the caret from the first, and
    // ShowCaret on the first then fails.
    ASSERT_TRUE(CreateCaret(first.GetSafeHwnd(), 2, 10));
    ShowCaret(0);
    ASSERT_TRUE(CreateCaret(second.GetSafeHwnd(), 2, 10));
    ShowCaret(0);
    EXPECT_FALSE(dark(first, 0, 0));
    // 1,9 is the bottom-right pixel of the 2 by 10 caret at the origin.
    EXPECT_TRUE(dark(second, 1, 9));
    EXPECT_FALSE(ShowCaret(first.GetSafeHwnd()));

    // Destroying the owner ends the caret, so every call after it fails, including CreateCaret on
    // the destroyed window.
    second.DestroyWindow();
    POINT at;
    EXPECT_FALSE(GetCaretPos(&at));
    EXPECT_FALSE(SetCaretPos(1, 1));
    EXPECT_FALSE(DestroyCaret());
    EXPECT_FALSE(CreateCaret(second.GetSafeHwnd(), 1, 10));
}

TEST_F(Caret, BlinksWhileShownAndIsSolidAfterEachMove) {
    // A flash time of 60 gives a blink time of 30; the three waits then see the caret go off, on
    // and off again.
    QGuiApplication::styleHints()->setCursorFlashTime(60);
    EXPECT_EQ(GetCaretBlinkTime(), 30u);
    ASSERT_TRUE(CreateCaret(first.GetSafeHwnd(), 1, 17));
    SetCaretPos(30, 5);
    ShowCaret(0);
    EXPECT_TRUE(dark(first, 30, 5));
    EXPECT_TRUE(ui_test::serve_until([&] { return !dark(first, 30, 5); }));
    EXPECT_TRUE(ui_test::serve_until([&] { return dark(first, 30, 5); }));
    EXPECT_TRUE(ui_test::serve_until([&] { return !dark(first, 30, 5); }));
    // A move draws the caret solid at once, even in the middle of a blink.
    SetCaretPos(31, 5);
    EXPECT_TRUE(dark(first, 31, 5));

    // A flash time of 0 turns blinking off, so the caret stays dark through 100 ms of serving.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    EXPECT_EQ(GetCaretBlinkTime(), 0u);
    SetCaretPos(30, 5);
    ui_test::serve_for(100);
    EXPECT_TRUE(dark(first, 30, 5));
}

TEST_F(Caret, FailsOffTheUserInterfaceThread) {
    ASSERT_TRUE(CreateCaret(first.GetSafeHwnd(), 1, 10));
    // Every call from the worker fails and leaves the caret made above in place, so GetCaretPos
    // still succeeds afterwards.
    ui_test::run_worker([&] {
        EXPECT_FALSE(CreateCaret(second.GetSafeHwnd(), 1, 10));
        EXPECT_FALSE(ShowCaret(first.GetSafeHwnd()));
        EXPECT_FALSE(SetCaretPos(3, 3));
        EXPECT_FALSE(DestroyCaret());
    });
    POINT at;
    EXPECT_TRUE(GetCaretPos(&at));
}

}  // namespace
