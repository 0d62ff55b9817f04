/*
 * Checks that a font set on a window is the one the window reports back and the one its widget
 * draws with, whether set on the user-interface thread or from a worker, and that a destroyed
 * window has none. It also checks that the cursor position is read in screen coordinates and maps
 * into a window's client area. The WindowFont fixture builds a visible parent, a child label and a
 * bold font before each test, and destroys the parent afterwards.
 */
#include <gtest/gtest.h>

#include <QCursor>
#include <QFont>
#include <QWidget>

#include "platform/gdi/gdi_objects.h"
#include "platform/ui/controls/static_ctrl.h"
#include "platform/ui/core/wnd.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;

class WindowFont : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent.CreateEx(0, "parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100),
                                    nullptr, 0));
        ASSERT_TRUE(label.Create("label", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 30), &parent, 1));
        // A negative height asks for that many pixels of character height, so -21 shows up below
        // as pixelSize 21, and FW_BOLD shows up as bold().
        ASSERT_TRUE(font.CreateFont(-21, 0, 0, 0, FW_BOLD, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0,
                                    "宋体"));
    }
    void TearDown() override {
        parent.DestroyWindow();
        ui_test::flush_deferred();
    }
    CWnd parent;
    CStatic label;
    CFont font;
};

TEST_F(WindowFont, AWindowWithoutAFontDrawsWithTheDefaultOne) {
    EXPECT_EQ(label.GetFont(), nullptr);
    // With no font set, GetFont gives null and the label draws with its parent widget's font.
    EXPECT_EQ(label.GetQWidget()->font(), parent.GetQWidget()->font());
}

TEST_F(WindowFont, TheFontSetIsTheOneGivenBackAndTheOneTheControlDrawsWith) {
    label.SetFont(&font);
    EXPECT_EQ(label.GetFont(), &font);
    EXPECT_EQ(label.GetQWidget()->font().pixelSize(), 21);
    EXPECT_TRUE(label.GetQWidget()->font().bold());
    EXPECT_EQ(parent.GetFont(), nullptr) << "the parent keeps its own";

    // Passing null clears the font, and the label goes back to drawing with its parent's font.
    label.SetFont(nullptr, FALSE);
    EXPECT_EQ(label.GetFont(), nullptr);
    EXPECT_EQ(label.GetQWidget()->font(), parent.GetQWidget()->font());
}

TEST_F(WindowFont, SetAndReadFromAWorker) {
    ui_test::run_worker([&] {
        label.SetFont(&font);
        EXPECT_EQ(label.GetFont(), &font);
    });
    // Checked on this thread after run_worker has returned, so the worker's set has reached the
    // widget.
    EXPECT_EQ(label.GetQWidget()->font().pixelSize(), 21);
}

TEST_F(WindowFont, AWindowThatIsGoneHasNoFont) {
    label.SetFont(&font);
    label.DestroyWindow();
    EXPECT_EQ(label.GetFont(), nullptr);
    label.SetFont(&font);  // nothing to set it on
    EXPECT_EQ(label.GetFont(), nullptr);
}

TEST(CursorPosition, FollowsTheMouseInScreenCoordinates) {
    for (const QPoint at : {QPoint(12, 34), QPoint(250, 7), QPoint(0, 0)}) {
        QCursor::setPos(at);
        POINT p;
        ASSERT_TRUE(GetCursorPos(&p));
        EXPECT_EQ(p.x, at.x());
        EXPECT_EQ(p.y, at.y());
    }
    // A null out-pointer is refused with a false return.
    EXPECT_FALSE(GetCursorPos(nullptr));
}

TEST(CursorPosition, ReadFromAWorkerAndMappedIntoAWindow) {
    CWnd window;
    ASSERT_TRUE(
        window.CreateEx(0, "w", WS_POPUP | WS_VISIBLE, CRect(40, 50, 140, 150), nullptr, 0));
    QCursor::setPos(QPoint(45, 70));
    POINT p;
    ui_test::run_worker([&] { EXPECT_TRUE(GetCursorPos(&p)); });
    window.ScreenToClient(&p);
    // The window's client origin is at screen (40,50), so the cursor at (45,70) lands at (5,20).
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 20);
    window.DestroyWindow();
}

}  // namespace
