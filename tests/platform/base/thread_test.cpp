/*
 * Tests platform::thread_handle from create_thread: whether it is alive, a wait with a timeout,
 * the exit code taken from the callable's return value, the kernel thread id, and default-built,
 * copied and closed handles. The worker is held on a manual-reset event, so the test can look at
 * it while it runs and only then let it finish.
 */
#include "platform/base/thread.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>

#include "platform/base/event.h"

namespace {

TEST(Thread, FinishedThreadIsNotAliveAndKeepsItsExitCode) {
    platform::event release(true, false);
    std::atomic<pid_t> inside{0};
    std::error_code error;
    platform::thread_handle t = platform::create_thread(
        [&] {
            // gettid() from inside the thread is the id that t.id() must report.
            inside = gettid();
            release.wait(platform::wait_forever);
            return 3u;
        },
        platform::thread_priority::unchanged, error);
    ASSERT_TRUE(t.valid()) << error.message();
    EXPECT_TRUE(t.alive());
    // While the thread runs, exit_code() gives still_active rather than a return value.
    EXPECT_EQ(t.exit_code(), platform::still_active);
    EXPECT_EQ(t.wait(10), platform::wait_result::timeout);
    release.set();
    EXPECT_EQ(t.wait(platform::wait_forever), platform::wait_result::signaled);
    EXPECT_FALSE(t.alive());
    EXPECT_EQ(t.exit_code(), 3u);
    EXPECT_EQ(t.id(), inside.load());
    EXPECT_NE(t.id(), platform::current_thread_id());
}

TEST(Thread, ClosedHandleKnowsNoThread) {
    platform::thread_handle none;
    EXPECT_FALSE(none.alive());
    EXPECT_EQ(none.wait(0), platform::wait_result::failed);
    EXPECT_FALSE(none.exit_code());
    std::error_code error;
    platform::thread_handle t =
        platform::create_thread([] { return 0u; }, platform::thread_priority::normal, error);
    // The copy refers to the same thread, so closing t ends only t's view of it.
    platform::thread_handle copy = t;
    t.close();
    EXPECT_FALSE(t.alive());
    EXPECT_EQ(copy.wait(platform::wait_forever), platform::wait_result::signaled)
        << "closing one handle leaves the thread and other handles alone";
}

}  // namespace
