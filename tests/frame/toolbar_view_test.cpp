// The toolbar view: five or six buttons by the session's delivery flag, their strip and hover
// pictures, hovering with the hand cursor and the capture, a click that runs its button's
// action, and the notice line right of the buttons. Built twice: beside the program's
// pictures, and in a folder without them (TOOLBAR_WITHOUT_PICTURES), where the buttons are
// plain 74 x 38 boxes.

#include <gtest/gtest.h>

#include <QImage>
#include <thread>
#include <vector>

#include "platform/ui/desktop/cursor.h"
#include "qrx_client/foundation/util/module_path.h"
#include "qrx_client/frame/toolbar_view.h"
#include "qrx_client/net/txn/session_account_info.h"
#include "tests/frame/dialog_script.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

#ifdef TOOLBAR_WITHOUT_PICTURES
constexpr bool with_pictures = false;
#else
constexpr bool with_pictures = true;
#endif

class ToolbarView : public ::testing::TestWithParam<bool> {
protected:
    // The delivery flag is set from the parameter before the view is created, because the number
    // of buttons follows it.
    void SetUp() override {
        get_session_account_info().delivery_enabled = GetParam();
        ASSERT_TRUE(frame.CreateEx(0, "frame", ui::WS_POPUP | ui::WS_VISIBLE,
                                   ui::CRect(0, 0, 1200, 300), nullptr, 0));
        // Every action the view runs appends its button index, and the tests compare the whole
        // sequence.
        view = new CToolbarView([this](int index) { actions.push_back(index); });
        ASSERT_TRUE(
            view->Create("", ui::WS_CHILD | ui::WS_VISIBLE, ui::CRect(0, 0, 1200, 38), &frame, 1));
        frame.SendMessageToDescendants(ui::WM_INITIALUPDATE);
    }
    void TearDown() override {
        frame.DestroyWindow();
        ui_test::flush_deferred();
        // Deferred work has to run first, since the view's global is cleared only once the
        // destruction is done.
        EXPECT_EQ(g_toolbar_view, nullptr);
        // Reset so that tests run later find the flag false.
        get_session_account_info().delivery_enabled = false;
    }

    // Six buttons when delivery is enabled, five when it is not.
    int count() const { return GetParam() ? 6 : 5; }
    void move_to(int x, int y) { view->SendMessage(ui::WM_MOUSEMOVE, 0, ui::MAKELPARAM(x, y)); }
    void press_at(int x, int y) {
        // Moving first puts the pointer over the button before the press, as with a real click.
        move_to(x, y);
        view->SendMessage(ui::WM_LBUTTONDOWN, 0, ui::MAKELPARAM(x, y));
    }
    QImage picture() { return view->GetQWidget()->grab().toImage(); }
    static QImage picture_file(const char* name) {
        // The picture files sit in the pic folder beside the program.
        return QImage(QString::fromStdString(get_app_dir() + "pic/" + name));
    }
    // Dark (caption) pixels inside the rectangle.
    static int ink_in(const QImage& image, const ui::CRect& r) {
        int dark = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
            }
        }
        return dark;
    }

    ui::CWnd frame;
    CToolbarView* view = nullptr;
    std::vector<int> actions;
};

TEST_P(ToolbarView, LaysItsButtonsAndTheNoticeLineOutByTheDeliveryFlag) {
    EXPECT_EQ(g_toolbar_view, view);
    EXPECT_EQ(view->button_count(), count());
    EXPECT_EQ(view->has_strip(), with_pictures);
    for (int i = 0; i < count(); ++i) {
        // With pictures, button i runs from 12 + 110i to 120 + 110i, so button 2 is 232..340, y
        // 5..36. Without pictures the boxes are 74 wide and fill the full 38 of height.
        const ui::CRect expected = with_pictures ? ui::CRect(12 + 110 * i, 5, 120 + 110 * i, 36)
                                                 : ui::CRect(74 * i, 0, 74 * i + 74, 38);
        EXPECT_EQ(view->button_rect(i), expected) << i;
    }
    // For six buttons the strip is 662 wide, so the notice line starts at 682 and is 518 wide. For
    // five plain boxes it starts at 380 and is 810 wide.
    const int strip_width = 2 + 110 * count();
    const QRect notice = view->notice_line().GetQWidget()->geometry();
    if (with_pictures) {
        EXPECT_EQ(notice, QRect(strip_width + 20, 0, 1200 - strip_width - 20, 38));
    } else {
        EXPECT_EQ(notice, QRect(74 * count() + 10, 2, 1200 - 74 * count() - 20, 38));
    }
    EXPECT_FALSE(view->animation().IsWindowVisible());

    const QImage image = picture();
    frame_test::save_picture(
        *view,
        std::string("toolbar_") + (with_pictures ? "strip_" : "plain_") + std::to_string(count()));
    for (int i = 0; i < count(); ++i) {
        EXPECT_GT(ink_in(image, view->button_rect(i)), 20) << "caption of button " << i;
    }
    if (with_pictures) {
        const QImage strip = picture_file(GetParam() ? "NAV6.png" : "NAV5.png");
        ASSERT_EQ(strip.width(), strip_width);
        // The strip is drawn at offset (10, 2), so strip pixel (4, 6) must appear at (14, 8) in
        // the view's picture.
        EXPECT_EQ(image.pixel(10 + 4, 2 + 6), strip.pixel(4, 6)) << "the strip at (10, 2)";
    } else {
        // The point 5 pixels right of the last plain box must show the gray 242 background.
        EXPECT_EQ(QColor(image.pixel(74 * count() + 5, 20)), QColor(242, 242, 242));
    }
}

TEST_P(ToolbarView, HoverTakesTheCaptureAndAClickRunsTheButtonsAction) {
    const ui::CRect second = view->button_rect(1);
    const QPoint inside(second.left + 4, second.top + 4);
    // Taken before hovering, so the hover picture can be seen as a change.
    const QRgb before = picture().pixel(inside);
    move_to(second.left + 5, second.top + 5);
    EXPECT_EQ(view->hover_button(), 1);
    EXPECT_EQ(ui::CWnd::GetCapture(), view);
    EXPECT_EQ(ui::cursor_id(ui::GetCursor()), ui::IDC_HAND);
    if (with_pictures) {
        EXPECT_NE(picture().pixel(inside), before) << "the hover picture over the button";
    }

    press_at(second.left + 5, second.top + 5);
    EXPECT_EQ(actions, std::vector<int>{1});
    // The action clears the hover at once, so the following move starts without a hovered button.
    EXPECT_EQ(view->hover_button(), -1) << "cleared after the action";

    // x 1190 is to the right of every button, so the capture is released and the arrow cursor
    // comes back.
    move_to(1190, 30);
    EXPECT_EQ(view->hover_button(), -1);
    EXPECT_EQ(ui::CWnd::GetCapture(), nullptr);
    EXPECT_EQ(ui::cursor_id(ui::GetCursor()), ui::IDC_ARROW);

    // Where the sixth button is, or would be.
    const int x = with_pictures ? 12 + 110 * 5 + 20 : 74 * 5 + 20;
    // With pictures, x is 582, inside the sixth button's 562..670. Plain, it is 390, inside
    // 370..444. Either way the press lands in the sixth button only when that button exists.
    press_at(x, 20);
    if (GetParam()) {
        EXPECT_EQ(actions, (std::vector<int>{1, 5}));
    } else {
        EXPECT_EQ(actions, std::vector<int>{1}) << "no sixth button";
    }
}

TEST_P(ToolbarView, TheNoticeLineTakesTextFromAnyThreadWhileTheViewLives) {
    bool shown = false;
    // While the view lives, setting the notice from a worker thread reports success. After the
    // frame is destroyed it reports failure and the global is null.
    ui_test::run_worker([&] { shown = set_toolbar_notice("notice"); });
    EXPECT_TRUE(shown);
    frame.DestroyWindow();
    ui_test::run_worker([&] { shown = set_toolbar_notice("after the view went"); });
    EXPECT_FALSE(shown);
    EXPECT_EQ(g_toolbar_view, nullptr);
}

INSTANTIATE_TEST_SUITE_P(DeliveryFlag, ToolbarView, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return p.param ? "six" : "five";
                         });

}  // namespace
