#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/ui/core/wnd.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;

constexpr UINT WM_WORK = WM_USER + 20;

// A window that owns worker threads which keep sending it messages, torn down as the
// layer's rules say: stop flag, handles gone, a serving wait, then the joins.
class CBusyWnd : public CWnd {
public:
    std::atomic<int> handled{0};
    std::atomic<int> handled_after_teardown{0};
    std::atomic<int> zero_answers{0};
    std::atomic<int> running{0};

    void start(int workers) {
        ASSERT_TRUE(CreateEx(0, "busy", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
        for (int i = 0; i < workers; ++i) {
            ++running;
            threads_.emplace_back([this] {
                while (!stop_) {
                    if (SendMessage(WM_WORK) == 0) {
                        ++zero_answers;
                    }
                }
                --running;
            });
        }
    }

    // Returns whether the workers ended within the wait.
    bool tear_down() {
        stop_ = true;
        teardown_began_ = true;
        DestroyWindow();
        const bool ended = wait_serving([this] { return running == 0; }, 5000);
        for (auto& t : threads_) {
            join_serving(t);
        }
        threads_.clear();
        return ended;
    }

protected:
    LRESULT OnWork(WPARAM, LPARAM) {
        if (teardown_began_) {
            ++handled_after_teardown;
        }
        ++handled;
        return 1;
    }
    DECLARE_MESSAGE_MAP()

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> teardown_began_{false};
    std::vector<std::thread> threads_;
};

BEGIN_MESSAGE_MAP(CBusyWnd, CWnd)
ON_MESSAGE(WM_WORK, &CBusyWnd::OnWork)
END_MESSAGE_MAP()

TEST(Teardown, WindowWithWorkersInsideSendsTearsDownWithoutDeadlock) {
    CBusyWnd wnd;
    wnd.start(3);
    ASSERT_TRUE(ui_test::serve_until([&] { return wnd.handled > 50; }));
    // Leave the workers blocked in their sends for a moment, then tear down.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(wnd.tear_down());
    EXPECT_EQ(wnd.handled_after_teardown, 0);
    EXPECT_EQ(wnd.running, 0);
}

// A window whose WM_DESTROY handler waits for its workers with a serving wait: while that
// wait runs, its widget still gets Qt's events (a timer, a repaint, the close box). None of
// them may reach the window object any more, nor start a second tear-down.
class CWaitingWnd : public CWnd {
public:
    int destroys = 0;
    int nc_destroys = 0;
    int after_teardown = 0;  // messages that reached the object once its tear-down began
    bool in_teardown = false;

    void create() {
        ASSERT_TRUE(CreateEx(0, "waiting", WS_POPUP | WS_VISIBLE, CRect(0, 0, 40, 40), nullptr, 0));
        ASSERT_NE(SetTimer(1, 1), 0u);
    }
    BOOL PreTranslateMessage(MSG*) override {
        note();
        return FALSE;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != WM_DESTROY) {
            note();
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    void OnDestroy() {
        ++destroys;
        in_teardown = true;
        QWidget* widget = GetQWidget();
        widget->update();
        QCoreApplication::postEvent(widget, new QCloseEvent);
        wait_serving([] { return false; }, 60);
    }
    void PostNcDestroy() override { ++nc_destroys; }
    DECLARE_MESSAGE_MAP()

private:
    void note() {
        if (in_teardown) {
            ++after_teardown;
        }
    }
};

BEGIN_MESSAGE_MAP(CWaitingWnd, CWnd)
ON_WM_DESTROY()
END_MESSAGE_MAP()

TEST(Teardown, EventsDuringAServingWaitInTearDownReachNoHandler) {
    CWaitingWnd wnd;
    wnd.create();
    ui_test::serve_for(20);  // the timer runs
    EXPECT_TRUE(wnd.DestroyWindow());
    EXPECT_EQ(wnd.destroys, 1);
    EXPECT_EQ(wnd.nc_destroys, 1);
    EXPECT_EQ(wnd.after_teardown, 0);
    EXPECT_EQ(wnd.GetSafeHwnd(), 0u);
    ui_test::flush_deferred();
}

TEST(Teardown, ServingWaitEndsByConditionOrTimeout) {
    EXPECT_FALSE(wait_serving([] { return false; }, 30));
    std::atomic<bool> flag{false};
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        flag = true;
    });
    EXPECT_TRUE(wait_serving([&] { return flag.load(); }, 5000));
    worker.join();
}

TEST(Teardown, QueuedCallGetsNoWindowWhenTheWindowDiesFirst) {
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, "x", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    std::atomic<bool> done{false};
    std::string text = "unset";
    std::thread worker([&] {
        text = wnd.GetWindowText();  // queued; the window is destroyed before it is served
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    wnd.DestroyWindow();
    ASSERT_TRUE(ui_test::serve_until([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(text, "");
}

}  // namespace
