// The plain message box: its caption, text, picture and buttons, its answer to a worker and on
// the user-interface thread, the owner disabled while it is open, its end when its owner is
// destroyed, and the hook tests use.
#include "platform/ui/dialogs/message_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <thread>

#include "platform/ui/core/gbk_text.h"
#include "platform/ui/core/win_messages.h"
#include "platform/ui/core/wnd.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;

QMessageBox* open_box() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible())
            return box;
    }
    return nullptr;
}

QPushButton* button_of(QMessageBox& box, const char* gbk) {
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == gbk_to_qstring(gbk))
            return qobject_cast<QPushButton*>(button);
    }
    return nullptr;
}

// Fixture: each test gets a visible top-level popup, `owner`, which boxes are shown for and whose
// enabled state the tests check before and after each box.
class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            owner.CreateEx(0, "owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
    }
    // Destroying the owner first and then flushing deferred work lets any deletions queued by that
    // destroy finish before the next test builds its own owner.
    void TearDown() override {
        owner.DestroyWindow();
        ui_test::flush_deferred();
    }
    CWnd owner;
};

TEST_F(MessageBoxTest, AYesNoQuestionFromAWorkerEndsOnlyByItsButtons) {
    std::atomic<int> answer{0};
    // The worker blocks inside MessageBox until the box ends, so its answer goes into an atomic
    // that the main thread polls while it keeps serving events.
    std::thread worker([&] {
        answer = MessageBox(owner.GetSafeHwnd(), "下载失败？", "更新", MB_YESNO | MB_ICONQUESTION);
    });
    QMessageBox* box = nullptr;
    // The main thread must keep serving events for the box to appear, and `box` is set by the same
    // poll that finds it.
    ASSERT_TRUE(ui_test::serve_until([&] { return (box = open_box()) != nullptr; }));
    EXPECT_EQ(box->windowTitle(), gbk_to_qstring("更新"));
    EXPECT_EQ(box->text(), gbk_to_qstring("下载失败？"));
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    EXPECT_EQ(box->buttons().size(), 2);
    ASSERT_NE(button_of(*box, "是"), nullptr);
    ASSERT_NE(button_of(*box, "否"), nullptr);
    EXPECT_FALSE(owner.IsWindowEnabled());

    // Escape and the close request are both tried, then events are served for 50 so that either
    // one has a chance to end the box before the checks below.
    QTest::keyClick(box, Qt::Key_Escape);
    box->close();
    ui_test::serve_for(50);
    EXPECT_TRUE(box->isVisible()) << "no Cancel: Escape and the close box do nothing";
    EXPECT_EQ(answer.load(), 0);

    // The click must reach the worker as IDNO, and `worker.join()` comes only after the answer is
    // seen, so the main thread is not blocked while the box still needs its events.
    button_of(*box, "否")->click();
    ASSERT_TRUE(ui_test::serve_until([&] { return answer.load() != 0; }));
    worker.join();
    EXPECT_EQ(answer.load(), IDNO);
    EXPECT_TRUE(owner.IsWindowEnabled());
}

TEST_F(MessageBoxTest, AnErrorOnTheInterfaceThreadAnswersOk) {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    // On the interface thread MessageBox runs its own modal loop and does not return until the box
    // ends, so the box is read from a timer that fires inside that loop. Its fields are copied out
    // because the box is gone by the time MessageBox returns, and a failed ASSERT here returns
    // only from the lambda.
    QTimer::singleShot(20, [&] {
        QMessageBox* box = open_box();
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = static_cast<int>(box->buttons().size());
        QTest::keyClick(box, Qt::Key_Escape);  // a box with only 确定 takes Escape for it
    });
    // Here the owner is passed as a CWnd pointer rather than as a handle.
    EXPECT_EQ(MessageBox(&owner, "不允许单独运行", "错误", MB_OK | MB_ICONERROR), IDOK);
    EXPECT_EQ(title, gbk_to_qstring("错误"));
    EXPECT_EQ(text, gbk_to_qstring("不允许单独运行"));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(buttons, 1);
    EXPECT_TRUE(owner.IsWindowEnabled());
}

// Destroying the owner given, or a window it lies in, ends the box as its Escape would; a box
// with Yes and No, which Escape cannot end, answers -1.
TEST_F(MessageBoxTest, DestroyingTheOwnerDismissesAWorkersBox) {
    // Each case pairs a style with the answer expected once the owner goes; for example, the
    // OK-Cancel box ends as its Escape would and answers IDCANCEL.
    struct style_case {
        UINT style;
        int answer;
    };
    const style_case cases[] = {
        {MB_OK | MB_ICONINFORMATION, IDOK},
        {MB_OKCANCEL | MB_ICONQUESTION, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, -1},
    };
    for (const style_case& c : cases) {
        SCOPED_TRACE(c.style);
        // The page is a child of the fixture owner and is the window given to MessageBox, while
        // the fixture owner is the top-level window that is expected to be disabled.
        CWnd page;
        ASSERT_TRUE(
            page.CreateEx(0, "page", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 50), &owner, 1));
        std::atomic<int> answer{0};
        std::thread worker(
            [&] { answer = MessageBox(page.GetSafeHwnd(), "正在导出", "提示", c.style); });
        ASSERT_TRUE(ui_test::serve_until([] { return open_box() != nullptr; }));
        EXPECT_FALSE(owner.IsWindowEnabled());
        page.DestroyWindow();
        // EXPECT rather than ASSERT, because returning here would destroy a joinable std::thread,
        // and that calls std::terminate.
        EXPECT_TRUE(ui_test::serve_until([&] { return answer.load() != 0; }));
        if (QMessageBox* left = open_box(); answer.load() == 0 && left != nullptr) {
            left->done(0);  // lets the worker go after a failure
        }
        ASSERT_TRUE(ui_test::serve_until([&] { return answer.load() != 0; }));
        worker.join();
        EXPECT_EQ(answer.load(), c.answer);
        EXPECT_EQ(open_box(), nullptr);
        EXPECT_TRUE(owner.IsWindowEnabled());
    }
}

// On the user-interface thread too, and the box under a top-level owner that goes is not
// read after the owner took it down.
TEST_F(MessageBoxTest, DestroyingATopLevelOwnerDismissesABoxOnTheInterfaceThread) {
    // A separate top-level frame is used so that the fixture owner stays alive for TearDown.
    CWnd frame;
    ASSERT_TRUE(
        frame.CreateEx(0, "frame", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
    // The timer fires inside the modal loop, checks that the box is up, then takes its owner down;
    // MessageBox must then return as the box's Escape would.
    QTimer::singleShot(20, [&] {
        ASSERT_NE(open_box(), nullptr);
        frame.DestroyWindow();
    });
    EXPECT_EQ(MessageBox(&frame, "连接已断开", "错误", MB_OK | MB_ICONERROR), IDOK);
    EXPECT_EQ(open_box(), nullptr);
    // Deferred work from the destroyed frame is flushed while the frame's CWnd object is still in
    // scope.
    ui_test::flush_deferred();
}

TEST_F(MessageBoxTest, TheHookAnswersWithoutABox) {
    std::vector<message_box_request> asked;
    // set_message_box_hook returns the hook it replaces, which is restored below so later tests
    // show real boxes again.
    const message_box_hook before = set_message_box_hook([&](const message_box_request& r) {
        asked.push_back(r);
        return IDYES;
    });
    std::thread worker([&] {
        EXPECT_EQ(MessageBox(owner.GetSafeHwnd(), "t", "c", MB_YESNO | MB_ICONQUESTION), IDYES);
    });
    // The join comes before `asked` is read, so the worker's push_back happens before the main
    // thread reads the vector.
    worker.join();
    set_message_box_hook(before);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].owner, owner.GetSafeHwnd());
    EXPECT_EQ(asked[0].text, "t");
    EXPECT_EQ(asked[0].caption, "c");
    EXPECT_EQ(asked[0].style, MB_YESNO | MB_ICONQUESTION);
    // The hook answered on its own, so no box was ever shown.
    EXPECT_EQ(open_box(), nullptr);
}

}  // namespace
