// Modifier keys as the handled input stands, input contexts, and the program's activation.

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodQueryEvent>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/core/app_activation.h"
#include "platform/ui/core/wnd.h"
#include "platform/ui/desktop/input_context.h"
#include "platform/ui/desktop/key_state.h"
#include "platform/ui/desktop/monitor.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;

// Notes the Shift and Ctrl states seen while each key-down (but theirs) is handled.
class CKeyStateLog : public CWnd {
public:
    // Each entry is "shift" or "-", a space, then "ctrl" or "-", in the order the key-downs
    // arrived.
    std::vector<std::string> seen;

protected:
    // Only the key code is used; the repeat count and flags are ignored.
    void OnKeyDown(UINT key, UINT, UINT) {
        // The modifiers' own key-downs are skipped so that only the keys under test are logged;
        // otherwise a Shift-held click would add an extra entry for the Shift press itself.
        if (key == VK_SHIFT || key == VK_CONTROL) {
            return;
        }
        // GetKeyState marks a pressed key with its high bit, so a negative value means down as
        // this message is handled.
        seen.push_back(std::string(GetKeyState(VK_SHIFT) < 0 ? "shift" : "-") + " " +
                       (GetKeyState(VK_CONTROL) < 0 ? "ctrl" : "-"));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CKeyStateLog, CWnd)
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

TEST(KeyState, ShiftAndCtrlAsTheKeyBeingHandledFoundThem) {
    CKeyStateLog log;
    ASSERT_TRUE(log.CreateEx(0, "keys", WS_POPUP | WS_VISIBLE, CRect(0, 0, 50, 50), nullptr, 0));
    QWidget* w = log.GetQWidget();
    // The five clicks give the five expected entries in order: none, Shift, Ctrl, both, then none
    // again, which shows the modifiers count as released once each click is over.
    QTest::keyClick(w, Qt::Key_Home);
    QTest::keyClick(w, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClick(w, Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(w, Qt::Key_End);
    EXPECT_EQ(log.seen,
              (std::vector<std::string>{"- -", "shift -", "- ctrl", "shift ctrl", "- -"}));
    // A key that was never pressed reads as 0: neither down nor toggled.
    EXPECT_EQ(GetKeyState(VK_BACK), 0);
    // Read from a worker thread once the clicks are over, Shift is expected to be 0.
    ui_test::run_worker([] { EXPECT_EQ(GetKeyState(VK_SHIFT), 0); });
}

// Asks as an input method would: sending the query event has the widget fill in the value for
// `what`, which is then read back from the same event.
QVariant query(QWidget* w, Qt::InputMethodQuery what) {
    QInputMethodQueryEvent e(what);
    QCoreApplication::sendEvent(w, &e);
    return e.value(what);
}

TEST(InputContext, AWindowWithoutOneTakesNoInputMethodAndAsksForSensitiveHandling) {
    CWnd top;
    ASSERT_TRUE(top.CreateEx(0, "top", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
    CWnd field;
    ASSERT_TRUE(
        field.CreateEx(0, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(5, 5, 100, 30), &top, 1));
    QWidget* w = field.GetQWidget();
    // The digits-only hint is set first, so that the test can later see the widget's own hints
    // come back unchanged once its context is restored.
    w->setInputMethodHints(Qt::ImhDigitsOnly);
    field.SetFocus();
    EXPECT_TRUE(query(w, Qt::ImEnabled).toBool());

    // The field has a nonzero context while it has the focus; this is the handle that detaching
    // must return.
    const HIMC context = ImmGetContext(field.GetSafeHwnd());
    ASSERT_NE(context, 0u);
    // Associating 0 detaches the context and returns the one the field had. The widget then
    // reports the input method as off and hints for sensitive, hidden, unpredicted text instead of
    // its own hint.
    EXPECT_EQ(ImmAssociateContext(field.GetSafeHwnd(), 0), context);
    EXPECT_FALSE(query(w, Qt::ImEnabled).toBool());
    const auto hints = Qt::InputMethodHints(query(w, Qt::ImHints).toInt());
    EXPECT_TRUE(hints.testFlag(Qt::ImhSensitiveData));
    EXPECT_TRUE(hints.testFlag(Qt::ImhHiddenText));
    EXPECT_TRUE(hints.testFlag(Qt::ImhNoPredictiveText));
    EXPECT_EQ(ImmAssociateContext(field.GetSafeHwnd(), 0), 0u);  // already without one

    // Re-associating returns 0, the field's previous context (none); the input method comes back
    // on and the hints are its own digits-only hint again.
    EXPECT_EQ(ImmAssociateContext(field.GetSafeHwnd(), context), 0u);
    EXPECT_TRUE(query(w, Qt::ImEnabled).toBool());
    EXPECT_EQ(Qt::InputMethodHints(query(w, Qt::ImHints).toInt()), Qt::ImhDigitsOnly);
    EXPECT_TRUE(ImmReleaseContext(field.GetSafeHwnd(), context));

    // A handle other than the field's context is refused with 0 and changes nothing.
    EXPECT_EQ(ImmAssociateContext(field.GetSafeHwnd(), context + 1), 0u);  // not its context
    EXPECT_TRUE(query(w, Qt::ImEnabled).toBool());
    // Asked from a worker thread, the field's context comes back as 0.
    ui_test::run_worker([&] { EXPECT_EQ(ImmGetContext(field.GetSafeHwnd()), 0u); });
    const HWND gone = field.GetSafeHwnd();
    field.DestroyWindow();
    // Once the window is destroyed, its stale handle gives 0 from both calls.
    EXPECT_EQ(ImmGetContext(gone), 0u);
    EXPECT_EQ(ImmAssociateContext(gone, 0), 0u);
}

// Notes WM_ACTIVATEAPP; may end another window on deactivation.
class CActivationLog : public CWnd {
public:
    // `log_` is a reference, so the vector must outlive the window; in the test, several windows
    // share one log.
    explicit CActivationLog(std::vector<std::string>& log, std::string name)
        : log_(log), name_(std::move(name)) {}
    // Not owned. Set after creation to make this window destroy another one when the program goes
    // inactive.
    CWnd* end_on_deactivation = nullptr;

protected:
    // A nonzero `active` means the program became active.
    LRESULT OnActivateApp(WPARAM active, LPARAM) {
        log_.push_back(name_ + (active ? " active" : " inactive"));
        if (!active && end_on_deactivation != nullptr) {
            end_on_deactivation->DestroyWindow();
        }
        return 0;
    }
    DECLARE_MESSAGE_MAP()

private:
    std::vector<std::string>& log_;
    std::string name_;
};

BEGIN_MESSAGE_MAP(CActivationLog, CWnd)
ON_MESSAGE(WM_ACTIVATEAPP, &CActivationLog::OnActivateApp)
END_MESSAGE_MAP()

TEST(AppActivation, EveryTopLevelWindowHearsOfIt) {
    std::vector<std::string> log;
    CActivationLog a(log, "a");
    CActivationLog b(log, "b");
    CActivationLog child(log, "child");
    ASSERT_TRUE(a.CreateEx(0, "a", WS_POPUP | WS_VISIBLE, CRect(0, 0, 50, 50), nullptr, 0));
    // b is a popup owned by a, so it is still a top-level window; child is a WS_CHILD inside a.
    ASSERT_TRUE(b.CreateEx(0, "b", WS_POPUP | WS_VISIBLE, CRect(60, 0, 110, 50), &a, 0));
    ASSERT_TRUE(child.CreateEx(0, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &a, 1));

    // Only the two top-level windows log; the child gets nothing. Sorting makes the check
    // independent of the order in which a and b are told.
    SendActivateApp(FALSE);
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"a inactive", "b inactive"}));

    // The desktop's reports of the program going active, inactive and active again; a window
    // may end another on the message.
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    // Clearing here drops the entries from the activation, so only the deactivation that follows
    // is checked.
    log.clear();
    // a destroys b while handling its own deactivation; delivery must cope with a window vanishing
    // in the middle of the round.
    a.end_on_deactivation = &b;
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    // The log is searched rather than compared whole, because b may log before it is destroyed or
    // may never get the message.
    EXPECT_NE(std::find(log.begin(), log.end(), "a inactive"), log.end());
    EXPECT_EQ(b.GetSafeHwnd(), 0u);
    log.clear();
    // Going from inactive to hidden is no change of activation, so no window hears of it.
    emit qApp->applicationStateChanged(Qt::ApplicationHidden);  // still inactive
    EXPECT_TRUE(log.empty());
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    // Only a is left, and it alone hears the return to active.
    EXPECT_EQ(log, std::vector<std::string>{"a active"});
}

TEST(Monitor, AWindowIsOnTheScreenItOverlaps) {
    CWnd top;
    ASSERT_TRUE(top.CreateEx(0, "top", WS_POPUP | WS_VISIBLE, CRect(10, 10, 60, 60), nullptr, 0));
    const HMONITOR monitor = MonitorFromWindow(top.GetSafeHwnd(), MONITOR_DEFAULTTONEAREST);
    ASSERT_NE(monitor, 0u);
    MONITORINFO info;
    // GetMonitorInfo is called from a worker thread and must still fill in the rectangle and
    // flags.
    ui_test::run_worker([&] { EXPECT_TRUE(GetMonitorInfo(monitor, &info)); });
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // rcMonitor's right and bottom are exclusive while QRect::right() and bottom() are inclusive,
    // hence the +1: a screen with left 0 and right 1919 gives a right edge of 1920.
    EXPECT_EQ(CRect(info.rcMonitor),
              CRect(screen.left(), screen.top(), screen.right() + 1, screen.bottom() + 1));
    EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);

    // Moved 1000 px past the primary screen's right edge, a place the test expects no screen to
    // cover.
    top.MoveWindow(screen.right() + 1000, 10, 50, 50);  // on no screen
    EXPECT_EQ(MonitorFromWindow(top.GetSafeHwnd(), MONITOR_DEFAULTTONULL), 0u);
    // MONITOR_DEFAULTTOPRIMARY falls back to the primary screen, the same handle as before.
    EXPECT_EQ(MonitorFromWindow(top.GetSafeHwnd(), MONITOR_DEFAULTTOPRIMARY), monitor);
    // Any handle other than a known monitor's is refused.
    EXPECT_FALSE(GetMonitorInfo(monitor + 1, &info));
    const HWND gone = top.GetSafeHwnd();
    top.DestroyWindow();
    EXPECT_EQ(MonitorFromWindow(gone, MONITOR_DEFAULTTONEAREST), 0u);
}

TEST(Focus, AClickOnATopLevelWindowsSurfaceLeavesTheFocusWhereItIs) {
    CWnd top;
    ASSERT_TRUE(top.CreateEx(0, "top", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
    // Activating the top-level window is expected to give it the focus.
    QApplication::setActiveWindow(top.GetQWidget());
    EXPECT_EQ(CWnd::GetFocus(), &top) << "an activated window takes the focus";
    CWnd field;
    ASSERT_TRUE(
        field.CreateEx(0, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(5, 5, 100, 30), &top, 1));
    field.SetFocus();
    // The click at (150, 80) is inside top but outside the field's box (5..100, 5..30), so it
    // lands on bare surface.
    QTest::mouseClick(top.GetQWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 80));
    EXPECT_EQ(CWnd::GetFocus(), &field);
    // A click on the focused field keeps the focus on it.
    QTest::mouseClick(field.GetQWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(CWnd::GetFocus(), &field);
}

}  // namespace
