// The threads a page keeps for its exports and cancels: a start keeps its thread and drops the
// finished ones, concurrent starts lose none, and the wait for all of them finds a thread a
// kept one started, serves the user-interface thread for the threads that need it and ends
// after its time with a thread still running.

#include "qrx_client/queries/common/kept_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/ui/core/ui_thread.h"
#include "platform/ui/core/wnd.h"

namespace {

// A body's gate: bodies started with it wait until it is opened.
struct gate {
    std::atomic<bool> open{false};
    void pass() const {
        while (!open) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

TEST(KeptThreads, AStartKeepsItsThreadUntilTheNextStartFindsItFinished) {
    ui::CWnd page;
    kept_threads threads(page);
    // A set made over a page that has started nothing holds no thread, so the wait for all of them
    // ends at once and reports success.
    EXPECT_FALSE(threads.any_alive());
    EXPECT_TRUE(threads.wait_all(1000));

    gate first;
    std::atomic<int> ran{0};
    ASSERT_TRUE(threads.start([&] {
        first.pass();
        ++ran;
    }));
    EXPECT_TRUE(threads.any_alive());
    gate second;
    ASSERT_TRUE(threads.start([&] {
        second.pass();
        ++ran;
    }));
    // Both bodies are still held at their closed gates when the second start runs, so a count of 2
    // shows that the second start dropped neither running thread.
    EXPECT_EQ(threads.kept(), 2u) << "a running thread is never dropped";

    first.open = true;
    second.open = true;
    // The gates open before the wait. A true result means both bodies ended within the time given,
    // and `ran` then counts each exactly once.
    ASSERT_TRUE(threads.wait_all(10000));
    EXPECT_EQ(ran, 2);
    EXPECT_FALSE(threads.any_alive());

    ASSERT_TRUE(threads.start([&] { ++ran; }));
    // The two earlier threads had finished by the time of this start, which drops them and keeps
    // only its own thread: the count goes from 2 to 1.
    EXPECT_EQ(threads.kept(), 1u) << "the finished ones went with this start";
    ASSERT_TRUE(threads.wait_all(10000));
    EXPECT_EQ(ran, 3);
}

TEST(KeptThreads, ConcurrentStartsLoseNoThread) {
    constexpr int starters = 4;
    // 4 starters with 20 starts each gives 80 threads, all held at one gate, so none can finish
    // and be dropped before `kept()` is read.
    constexpr int each = 20;
    ui::CWnd page;
    kept_threads threads(page);
    gate bodies;
    std::atomic<int> ran{0};
    std::vector<std::thread> starting;
    for (int s = 0; s < starters; ++s) {
        starting.emplace_back([&] {
            for (int i = 0; i < each; ++i) {
                EXPECT_TRUE(threads.start([&] {
                    bodies.pass();
                    ++ran;
                }));
            }
        });
    }
    for (std::thread& t : starting) {
        t.join();
    }
    // All 80 bodies are still alive, so a total below 80 could only come from a start lost while
    // the starters raced.
    EXPECT_EQ(threads.kept(), static_cast<std::size_t>(starters * each));
    EXPECT_TRUE(threads.any_alive());
    bodies.open = true;
    ASSERT_TRUE(threads.wait_all(10000));
    EXPECT_EQ(ran, starters * each);
    EXPECT_FALSE(threads.any_alive());
}

TEST(KeptThreads, TheWaitForAllFindsAThreadAKeptOneStarted) {
    ui::CWnd page;
    kept_threads threads(page);
    gate first;
    std::atomic<bool> later_done{false};
    ASSERT_TRUE(threads.start([&] {
        first.pass();
        // This inner start runs only once the gate opens, about 20 ms into the wait, so the thread
        // it adds is not yet kept when `wait_all` begins.
        threads.start([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            later_done = true;
        });
    }));
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        first.open = true;
    });
    EXPECT_TRUE(threads.wait_all(10000));
    // The inner body sleeps 50 ms before setting the flag. A true flag after the wait shows that
    // the wait also waited for the thread added while it ran.
    EXPECT_TRUE(later_done);
    opener.join();
}

TEST(KeptThreads, OnTheUserInterfaceThreadTheWaitServesTheThreadsCalls) {
    // The worker's `call_on_ui` is answered only by this thread, and here that thread is busy
    // inside `wait_all`.
    ASSERT_TRUE(ui::is_ui_thread());
    ui::CWnd page;
    kept_threads threads(page);
    std::atomic<int> answer{0};
    // 7 can come back only if the waiting UI thread serves the call. The last test shows -1 coming
    // back when the call finds its page going.
    ASSERT_TRUE(threads.start([&] { answer = ui::call_on_ui([] { return 7; }, -1); }));
    EXPECT_TRUE(threads.wait_all(10000));
    EXPECT_EQ(answer, 7);
}

TEST(KeptThreads, TheWaitEndsAfterItsTimeWhileAThreadStillRuns) {
    ui::CWnd page;
    kept_threads threads(page);
    gate held;
    ASSERT_TRUE(threads.start([&] { held.pass(); }));
    // The held body outlives a 30 ms wait, so the wait returns false and the thread is still
    // alive; the wait does not end the thread.
    EXPECT_FALSE(threads.wait_all(30));
    EXPECT_TRUE(threads.any_alive());
    held.open = true;
    EXPECT_TRUE(threads.wait_all(10000));
}

TEST(KeptThreads, APageThatIsGoingStartsNoMoreAndItsThreadsCallsReturnAtOnce) {
    ui::CWnd page;
    // The page is created as a real window so that `DestroyWindow` below has a window to end.
    ASSERT_TRUE(page.CreateEx(0, "page", ui::WS_POPUP, ui::CRect(0, 0, 10, 10), nullptr, 0));
    kept_threads threads(page);
    gate held;
    std::atomic<int> answer{0};
    ASSERT_TRUE(threads.start([&] {
        held.pass();
        answer = ui::call_on_ui([] { return 7; }, -1);
    }));
    page.DestroyWindow();
    // Once the page is going, `start` refuses, and this empty body never runs.
    EXPECT_FALSE(threads.start([] {}));
    held.open = true;
    EXPECT_TRUE(threads.wait_all(10000));
    // The held body makes its call only after the page was destroyed, so the call returns the
    // fallback at once instead of waiting for the UI thread.
    EXPECT_EQ(answer, -1) << "the call found its page going";
}

}  // namespace
