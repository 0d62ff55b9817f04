// The plain message box: its caption, text, picture and buttons, its answer to a worker and on
// the user-interface thread, the owner disabled while it is open, and the hook tests use.
#include "platform/ui/message_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <thread>

#include "platform/ui/gbk_text.h"
#include "platform/ui/win_messages.h"
#include "platform/ui/wnd.h"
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

// Fixture: a visible top-level popup, `owner`, is created for each test and destroyed in TearDown,
// with deferred work flushed so nothing from one test outlives it.
class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            owner.CreateEx(0, "owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
    }
    void TearDown() override {
        owner.DestroyWindow();
        ui_test::flush_deferred();
    }
    CWnd owner;
};

TEST_F(MessageBoxTest, AYesNoQuestionFromAWorkerEndsOnlyByItsButtons) {
    std::atomic<int> answer{0};
    // The worker blocks in MessageBox and writes its answer into an atomic, which the main thread
    // polls while serving events.
    std::thread worker([&] {
        answer = MessageBox(owner.GetSafeHwnd(), "下载失败？", "更新", MB_YESNO | MB_ICONQUESTION);
    });
    QMessageBox* box = nullptr;
    // Events must keep being served for the box to appear, and the poll stores the box it finds.
    ASSERT_TRUE(ui_test::serve_until([&] { return (box = open_box()) != nullptr; }));
    EXPECT_EQ(box->windowTitle(), gbk_to_qstring("更新"));
    EXPECT_EQ(box->text(), gbk_to_qstring("下载失败？"));
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    EXPECT_EQ(box->buttons().size(), 2);
    ASSERT_NE(button_of(*box, "是"), nullptr);
    ASSERT_NE(button_of(*box, "否"), nullptr);
    EXPECT_FALSE(owner.IsWindowEnabled());

    QTest::keyClick(box, Qt::Key_Escape);
    box->close();
    // A predicate that is never true makes serve_until simply serve events until its limit of 50,
    // so Escape and close have time to act; its result is ignored.
    ui_test::serve_until([] { return false; }, 50);
    EXPECT_TRUE(box->isVisible()) << "no Cancel: Escape and the close box do nothing";
    EXPECT_EQ(answer.load(), 0);

    button_of(*box, "否")->click();
    // The join comes only after the answer is seen, because the click's effect needs served events
    // to reach the worker.
    ASSERT_TRUE(ui_test::serve_until([&] { return answer.load() != 0; }));
    worker.join();
    EXPECT_EQ(answer.load(), IDNO);
    EXPECT_TRUE(owner.IsWindowEnabled());
}

TEST_F(MessageBoxTest, AnErrorOnTheInterfaceThreadAnswersOk) {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    // MessageBox does not return on the interface thread until the box ends, so the box is read
    // from a timer that fires inside its modal loop, and the values are copied out before the box
    // is gone.
    QTimer::singleShot(20, [&] {
        QMessageBox* box = open_box();
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = static_cast<int>(box->buttons().size());
        QTest::keyClick(box, Qt::Key_Escape);  // a box with only 确定 takes Escape for it
    });
    // The owner is passed here as a CWnd pointer instead of a handle.
    EXPECT_EQ(MessageBox(&owner, "不允许单独运行", "错误", MB_OK | MB_ICONERROR), IDOK);
    EXPECT_EQ(title, gbk_to_qstring("错误"));
    EXPECT_EQ(text, gbk_to_qstring("不允许单独运行"));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(buttons, 1);
    EXPECT_TRUE(owner.IsWindowEnabled());
}

TEST_F(MessageBoxTest, TheHookAnswersWithoutABox) {
    std::vector<message_box_request> asked;
    // The previous hook is kept and restored after the worker is joined, so later tests show real
    // boxes.
    const message_box_hook before = set_message_box_hook([&](const message_box_request& r) {
        asked.push_back(r);
        return IDYES;
    });
    std::thread worker([&] {
        EXPECT_EQ(MessageBox(owner.GetSafeHwnd(), "t", "c", MB_YESNO | MB_ICONQUESTION), IDYES);
    });
    // Joining before `asked` is read orders the worker's push_back before these reads.
    worker.join();
    set_message_box_hook(before);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].owner, owner.GetSafeHwnd());
    EXPECT_EQ(asked[0].text, "t");
    EXPECT_EQ(asked[0].caption, "c");
    EXPECT_EQ(asked[0].style, MB_YESNO | MB_ICONQUESTION);
    // With the hook answering, no box was shown.
    EXPECT_EQ(open_box(), nullptr);
}

}  // namespace
