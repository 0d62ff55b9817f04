// The application object and the end of the program. Each test makes its own application
// (no shared one), as a program does, some of them one after another.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/ui/core/messaging.h"
#include "platform/ui/core/ui_thread.h"
#include "platform/ui/core/win_app.h"
#include "platform/ui/core/wnd.h"
#include "platform/ui/dialogs/dialog.h"

namespace {

using namespace ui;

constexpr UINT IDD_ASK = 9101;
constexpr UINT WM_PING = WM_USER + 1;

class application {
public:
    application() : app_(argc_, argv_) {}
    ~application() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

private:
    int argc_ = 1;
    char name_[16] = "app_test";
    char* argv_[2] = {name_, nullptr};
    QApplication app_;
};

void register_template() {
    register_dialog_template({IDD_ASK,
                              "ask",
                              WS_POPUP | WS_CAPTION | WS_SYSMENU,
                              0,
                              0,
                              0,
                              120,
                              60,
                              "\xCB\xCE\xCC\xE5",
                              9,
                              {{"Button", IDOK, "OK", 10, 40, 40, 14, WS_VISIBLE | WS_TABSTOP}}});
}

// A window that counts the messages it was asked to close with and answers pings.
class CFrame : public CWnd {
public:
    int close_requests = 0;

protected:
    void OnClose() {
        ++close_requests;
        Default();
    }
    LRESULT OnPing(WPARAM, LPARAM) { return 1; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CFrame, CWnd)
ON_WM_CLOSE()
ON_MESSAGE(WM_PING, &CFrame::OnPing)
END_MESSAGE_MAP()

TEST(Application, PostQuitMessageEndsTheLoopWithItsCode) {
    application qt;
    CWinApp app;
    QTimer::singleShot(0, [] { PostQuitMessage(3); });
    EXPECT_EQ(app.Run(), 3);

    // Posted before the loop runs: the loop returns as soon as it starts.
    PostQuitMessage(4);
    EXPECT_EQ(app.Run(), 4);

    std::thread worker([] { PostQuitMessage(5); });
    EXPECT_EQ(app.Run(), 5);
    worker.join();
}

TEST(Application, QuitEndsAModalLoopOnTheUiThreadAndThenTheApplicationsLoop) {
    application qt;
    register_template();
    CWinApp app;
    CDialog dialog(IDD_ASK);
    INT_PTR modal = 0;
    bool waited = false;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            // A serving wait nested in the modal loop: WM_QUIT does not cut it short.
            std::atomic<bool> flag{false};
            std::thread setter([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                flag = true;
            });
            PostQuitMessage(6);
            waited = wait_serving([&] { return flag.load(); }, 5000);
            setter.join();
        });
        modal = dialog.DoModal();
    });
    EXPECT_EQ(app.Run(), 6);
    EXPECT_TRUE(waited);
    EXPECT_EQ(modal, -1);
    EXPECT_EQ(dialog.GetSafeHwnd(), 0u);
}

// Qt's quit (and the window system's log-out, which asks the same way) is the main
// window's close request: two windows and a worker's dialog open do not refuse it, the main
// window closes, dismissing the dialog it owns, and the program ends with the workers woken.
TEST(Application, QuitRequestClosesTheMainWindowAndEndsTheProgramCleanly) {
    application qt;
    register_template();
    CWinApp app;
    auto* frame = new CFrame;
    ASSERT_TRUE(
        frame->CreateEx(0, "main", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
    app.m_pMainWnd = frame;
    CFrame other;
    ASSERT_TRUE(
        other.CreateEx(0, "other", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
    const HWND main_hwnd = frame->GetSafeHwnd();

    CDialog dialog(IDD_ASK, frame);
    std::atomic<INT_PTR> modal{0};
    std::thread asker([&] { modal = dialog.DoModal(); });
    std::atomic<bool> last_answer_zero{false};
    std::vector<std::thread> senders;
    for (int i = 0; i < 2; ++i) {
        senders.emplace_back([&, main_hwnd] {
            while (SendMessage(main_hwnd, WM_PING) != 0) {
            }
            last_answer_zero = true;
        });
    }
    std::function<void()> quit_when_open = [&] {
        if (IsWindow(dialog.GetSafeHwnd()) && dialog.GetQWidget()->isVisible()) {
            EXPECT_EQ(QApplication::topLevelWidgets().size() >= 3, true);
            QCoreApplication::quit();
        } else {
            QTimer::singleShot(1, quit_when_open);
        }
    };
    QTimer::singleShot(0, quit_when_open);
    const int code = app.Run();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_FALSE(IsWindow(main_hwnd));
    EXPECT_TRUE(IsWindow(other.GetSafeHwnd()));
    delete frame;

    join_serving(asker);
    EXPECT_EQ(modal.load(), IDCANCEL) << "dismissed with the main window that owned it";
    for (auto& sender : senders) {
        join_serving(sender);
    }
    EXPECT_TRUE(last_answer_zero);
    EXPECT_EQ(other.close_requests, 0);
    other.DestroyWindow();
}

// Qt drops a quit still queued when it shows a new top-level window: a quit posted in the same
// turn as a window that a worker asked for (a wait indicator) still reaches the main window.
TEST(Application, AQuitQueuedBeforeANewWindowShowsStillClosesTheMainWindow) {
    application qt;
    CWinApp app;
    auto* frame = new CFrame;
    ASSERT_TRUE(
        frame->CreateEx(0, "main", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
    app.m_pMainWnd = frame;
    const HWND main_hwnd = frame->GetSafeHwnd();
    CFrame shown_later;
    QTimer::singleShot(0, [&] {
        QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
        ASSERT_TRUE(shown_later.CreateEx(0, "indicator", WS_POPUP | WS_VISIBLE,
                                         CRect(0, 0, 100, 50), nullptr, 0));
    });
    bool timed_out = false;
    QTimer::singleShot(5000, [&] {
        timed_out = true;
        PostQuitMessage(99);
    });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_FALSE(timed_out) << "the quit was lost";
    EXPECT_FALSE(IsWindow(main_hwnd));
    delete frame;
    shown_later.DestroyWindow();
}

// A window object may outlive its application (tests make one application after another):
// its handle dies with the application, and the next application is served as the first.
TEST(Application, HandlesDieWithTheApplicationAndASecondOneIsServed) {
    auto survivor = std::make_unique<CFrame>();
    HWND stale = 0;
    {
        application first;
        ASSERT_TRUE(survivor->CreateEx(0, "survivor", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
        stale = survivor->GetSafeHwnd();
        EXPECT_TRUE(IsWindow(stale));
    }
    EXPECT_FALSE(IsWindow(stale));
    EXPECT_FALSE(PostMessage(stale, WM_PING));
    for (int round = 0; round < 2; ++round) {
        application next;
        EXPECT_FALSE(IsWindow(stale));
        CFrame wnd;
        ASSERT_TRUE(wnd.CreateEx(0, "next", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
        LRESULT answer = 0;
        std::thread worker([&] { answer = SendMessage(wnd.GetSafeHwnd(), WM_PING); });
        join_serving(worker);
        EXPECT_EQ(answer, 1) << "round " << round;
        wnd.DestroyWindow();
        if (round == 0) {
            survivor.reset();  // its widget goes while an application runs
        }
    }
}

}  // namespace
