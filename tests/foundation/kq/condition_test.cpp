#include "qrx_client/foundation/kq/condition.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(KqCondition, BroadcastWakesEveryWaiterAndReturnsAfterTheLast) {
    kq::thread_mutex lock;
    kq::condition cond(lock);
    bool go = false;
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 6; ++i)
        waiters.emplace_back([&] {
            kq::mutex_guard guard(lock);
            while (!go)
                cond.wait(-1);
            ++woken;
        });
    // Broadcast until every waiter has seen `go`; a waiter that was not yet waiting sees it
    // when it takes the lock.
    {
        kq::mutex_guard guard(lock);
        go = true;
        EXPECT_TRUE(cond.broadcast());
    }
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(woken, 6);
}

TEST(KqCondition, SignalWithoutWaiterIsNotKept) {
    kq::thread_mutex lock;
    kq::condition cond(lock);
    kq::mutex_guard guard(lock);
    EXPECT_TRUE(cond.signal());
    EXPECT_EQ(cond.wait(20), -1);
}

// Waiters whose time-outs end while a broadcast is under way must still release the
// broadcaster; otherwise it waits forever and the test never ends.
TEST(KqCondition, BroadcastEndsWhenWaitersTimeOutMeanwhile) {
    kq::thread_mutex lock;
    kq::condition cond(lock);
    std::atomic<bool> done{false};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i)
        waiters.emplace_back([&, i] {
            while (!done) {
                kq::mutex_guard guard(lock);
                cond.wait(i % 2);
            }
        });
    for (int round = 0; round < 20000; ++round) {
        kq::mutex_guard guard(lock);
        EXPECT_TRUE(cond.broadcast());
    }
    done = true;
    for (auto& t : waiters)
        t.join();
}

}  // namespace
