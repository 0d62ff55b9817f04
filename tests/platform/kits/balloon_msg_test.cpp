// The balloon tip: what it shows and where, and the input and time that close it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "platform/kits/balloon_msg.h"
#include "platform/ui/controls/edit.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;

// Refuses every character with a balloon, as a field that filters its input does.
class CRefusingEdit : public CEdit {
protected:
    // Shows the balloon from inside the key handler, so the keystroke that asked for it must not
    // be the one that closes it. The 5 sits where show() passes its seconds.
    void OnChar(UINT, UINT, UINT) {
        CXBalloonMsg::Show("\xBE\xAF\xB8\xE6", "refused", GetSafeHwnd(), GetParent()->GetSafeHwnd(),
                           TTI_WARNING, 5);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRefusingEdit, CEdit)
ON_WM_CHAR()
END_MESSAGE_MAP()

class Balloon : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent.CreateEx(0, "parent", WS_POPUP | WS_VISIBLE, CRect(100, 100, 500, 400),
                                    nullptr, 0));
        ASSERT_TRUE(
            edit.CreateEx(0, "", WS_CHILD | WS_VISIBLE, CRect(20, 20, 200, 44), &parent, 1000));
        // The parent is made the active window and the edit takes focus so that key clicks land in
        // the edit.
        QApplication::setActiveWindow(parent.GetQWidget());
        edit.SetFocus();
    }
    void TearDown() override {
        parent.DestroyWindow();
        // After the owner is destroyed, flushing lets the next test's shown() start with no
        // balloon on the screen, as the last test relies on.
        ui_test::flush_deferred();
    }
    // The balloons on the screen.
    static std::vector<QWidget*> shown() {
        // Balloons are found as visible top-level widgets named CXBalloonMsg; a hidden one is not
        // counted.
        std::vector<QWidget*> found;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QStringLiteral("CXBalloonMsg") && w->isVisible()) {
                found.push_back(w);
            }
        }
        return found;
    }
    static QStringList texts(QWidget* balloon) {
        QStringList all;
        // Labels with empty text are skipped, so the icon label is missing from the texts but
        // still counted by findChildren (3 labels, 2 texts).
        for (QLabel* label : balloon->findChildren<QLabel*>()) {
            if (!label->text().isEmpty()) {
                all << label->text();
            }
        }
        return all;
    }
    BOOL show(UINT seconds = 0, const RECT* rect = nullptr, BOOL close_button = FALSE) {
        const BOOL shown_now = CXBalloonMsg::Show(
            "\xBE\xAF\xB8\xE6", "\xB2\xBB\xC4\xDC\xB4\xF3\xD3\xDA 100", edit.GetSafeHwnd(),
            parent.GetSafeHwnd(), TTI_WARNING, seconds, rect, close_button);
        QCoreApplication::processEvents();  // the balloon starts watching the input
        return shown_now;
    }

    CWnd parent;
    CEdit edit;
};

TEST_F(Balloon, ShowsTitleIconAndTextWithItsTipAtTheAnchor) {
    ASSERT_TRUE(show());
    ASSERT_EQ(shown().size(), 1u);
    QWidget* balloon = shown()[0];
    EXPECT_EQ(texts(balloon),
              (QStringList{QStringLiteral("警告"), QStringLiteral("不能大于 100")}));
    EXPECT_EQ(balloon->findChildren<QLabel*>().size(), 3) << "icon, title and text";
    QWidget* field = edit.GetQWidget();
    // The tip is the middle of the edit's lower edge in global coordinates. The balloon's top must
    // lie on it and its width must span its x.
    const QPoint tip = field->mapToGlobal(QPoint(field->width() / 2, field->height()));
    EXPECT_EQ(balloon->geometry().top(), tip.y());
    EXPECT_TRUE(balloon->geometry().left() < tip.x() && tip.x() < balloon->geometry().right());
    EXPECT_TRUE(balloon->findChildren<QToolButton*>().empty());

    // A rectangle of the control: its lower edge's middle.
    const RECT cell{100, 0, 140, 10};
    ASSERT_TRUE(show(0, &cell));
    ASSERT_EQ(shown().size(), 1u);
    // For the rectangle {100,0,140,10} the anchor is x = (100 + 140) / 2 = 120 and y = 10, the
    // rectangle's bottom.
    EXPECT_EQ(shown()[0]->geometry().top(), field->mapToGlobal(QPoint(120, 10)).y());

    // A null control handle gives no balloon, and Show returns FALSE.
    EXPECT_FALSE(CXBalloonMsg::Show("t", "m", 0, parent.GetSafeHwnd()));
}

TEST_F(Balloon, ClosesOnInputButNotOnShiftCtrlOrAlt) {
    const auto key = [](Qt::Key k) {
        return [k](QWidget* field, QWidget*) { QTest::keyClick(field, k); };
    };
    struct row {
        const char* what;
        std::function<void(QWidget* field, QWidget* window)> input;
        bool closes;
    };
    // Each row shows a fresh balloon, applies one input and states whether that input must close
    // it. Shift, Ctrl and Alt alone must not.
    const row rows[] = {
        {"Shift", key(Qt::Key_Shift), false},
        {"Ctrl", key(Qt::Key_Control), false},
        {"Alt", key(Qt::Key_Alt), false},
        {"a letter", key(Qt::Key_A), true},
        {"Escape", key(Qt::Key_Escape), true},
        {"a mouse press elsewhere",
         [](QWidget*, QWidget* window) {
             QTest::mousePress(window, Qt::LeftButton, {}, QPoint(300, 200));
         },
         true},
        {"a right press",
         [](QWidget* field, QWidget*) { QTest::mouseClick(field, Qt::RightButton); }, true},
        {"the wheel",
         [](QWidget*, QWidget* window) {
             QWheelEvent wheel(QPointF(300, 200), window->mapToGlobal(QPointF(300, 200)), QPoint(),
                               QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                               false);
             QApplication::sendEvent(window, &wheel);
         },
         true},
    };
    for (const row& r : rows) {
        ASSERT_TRUE(show());
        r.input(edit.GetQWidget(), parent.GetQWidget());
        QCoreApplication::processEvents();
        EXPECT_EQ(shown().empty(), r.closes) << r.what;
        // Releases the left button pressed by the mouse-press row so that the next row starts with
        // no button held.
        QTest::mouseRelease(parent.GetQWidget(), Qt::LeftButton, {}, QPoint(300, 200));
    }
    // Of all the rows, only the letter row types a character, so the field ends up holding exactly
    // "a".
    EXPECT_EQ(edit.GetWindowText(), "a") << "the closing key still reaches the field";
}

TEST_F(Balloon, TheKeyThatAsksForTheBalloonDoesNotCloseIt) {
    CRefusingEdit refusing;
    ASSERT_TRUE(
        refusing.CreateEx(0, "", WS_CHILD | WS_VISIBLE, CRect(20, 60, 200, 84), &parent, 1001));
    refusing.SetFocus();
    // The key reaches OnChar, which shows the balloon while the key is still being handled. The
    // balloon must survive the end of that keystroke.
    QTest::keyClick(refusing.GetQWidget(), Qt::Key_5);
    QCoreApplication::processEvents();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(texts(shown()[0]).last(), QStringLiteral("refused"));
    // A Shift click after that also leaves the balloon open.
    QTest::keyClick(refusing.GetQWidget(), Qt::Key_Shift);
    EXPECT_EQ(shown().size(), 1u);
}

TEST_F(Balloon, EndsAfterItsLifetimeOrWithItsCloseButton) {
    ASSERT_TRUE(show(1));
    // A one-second lifetime ends on its own timer while events are served.
    EXPECT_TRUE(ui_test::serve_until([] { return shown().empty(); }));

    // A lifetime longer than a timer takes is held to the longest one, not cut short.
    ASSERT_TRUE(show(3'000'000));
    ui_test::serve_for(50);
    EXPECT_EQ(shown().size(), 1u);

    // close_button TRUE adds the single QToolButton whose absence the first test checks by
    // default.
    ASSERT_TRUE(show(0, nullptr, TRUE));
    const auto buttons = shown().at(0)->findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 1);
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown().empty());
}

TEST_F(Balloon, ASecondBalloonReplacesTheFirstAndTheOwnerTakesItAlong) {
    ASSERT_TRUE(show());
    // Show is called from a worker thread, yet the balloon still has to appear on the screen and
    // replace the first one.
    ui_test::run_worker([this] {
        EXPECT_TRUE(CXBalloonMsg::Show("second", "from a worker", edit.GetSafeHwnd(),
                                       parent.GetSafeHwnd(), TTI_INFO));
    });
    QCoreApplication::processEvents();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(texts(shown()[0]),
              (QStringList{QStringLiteral("second"), QStringLiteral("from a worker")}));

    // Destroying the parent, the balloon's owner, also takes the balloon away.
    parent.DestroyWindow();
    ui_test::flush_deferred();
    EXPECT_TRUE(shown().empty());
}

}  // namespace
