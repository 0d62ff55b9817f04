/*
 * Tests the platform synchronization objects (event, semaphore, mutex, critical section with its
 * single lock, interlocked counters) and the tick clock. Each test stands alone. Several start
 * std::thread workers and join them all before checking shared state, so the checks see every
 * change the workers made. Waits of 0 only poll without blocking, and short waits of 10 prove that
 * an object that is not signaled really times out.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/base/critical_section.h"
#include "platform/base/event.h"
#include "platform/base/interlocked.h"
#include "platform/base/kernel_time.h"
#include "platform/base/mutex.h"
#include "platform/base/semaphore.h"

namespace {

using platform::wait_result;

// Judged by the checks, manual (true, true) starts signaled and stays signaled across two polls
// until reset(), while automatic (false, false) starts unsignaled and loses its single set() to
// the first wait that succeeds.
TEST(Event, ManualResetStaysSetAutoResetReleasesOne) {
    platform::event manual(true, true);
    EXPECT_EQ(manual.wait(0), wait_result::signaled);
    EXPECT_EQ(manual.wait(0), wait_result::signaled);
    manual.reset();
    EXPECT_EQ(manual.wait(0), wait_result::timeout);

    platform::event automatic(false, false);
    EXPECT_EQ(automatic.wait(10), wait_result::timeout);
    automatic.set();
    EXPECT_EQ(automatic.wait(0), wait_result::signaled);
    EXPECT_EQ(automatic.wait(0), wait_result::timeout);
}

TEST(Event, SetWakesAWaitingThread) {
    platform::event e(false, false);
    // The waiter may begin waiting before or after set() runs; in either order the auto-reset
    // event stays signaled until one wait takes it, so the waiter always sees signaled.
    std::thread waiter([&] { EXPECT_EQ(e.wait(platform::wait_forever), wait_result::signaled); });
    e.set();
    waiter.join();
}

TEST(Semaphore, CountsUpToItsMaximum) {
    // An initial count of 2 above the maximum of 1 is refused at construction.
    EXPECT_THROW(platform::semaphore(2, 1), std::invalid_argument);
    platform::semaphore s(0, 2);
    EXPECT_EQ(s.wait(0), wait_result::timeout);
    // release(2) raises the count from 0 to the maximum of 2, so one more release would make 3 and
    // fails, and release(0) fails as well; after that exactly two polls succeed.
    EXPECT_TRUE(s.release(2));
    EXPECT_FALSE(s.release()) << "past the maximum";
    EXPECT_FALSE(s.release(0));
    EXPECT_EQ(s.wait(0), wait_result::signaled);
    EXPECT_EQ(s.wait(0), wait_result::signaled);
    EXPECT_EQ(s.wait(0), wait_result::timeout);
}

// The mutex is recursive: the owner's second wait succeeds, another thread times out and may not
// release it, and the owner needs one release per wait before a third release fails and another
// thread can take it.
TEST(Mutex, OwnerMayReenterOthersWait) {
    platform::mutex m;
    ASSERT_EQ(m.wait(0), wait_result::signaled);
    ASSERT_EQ(m.wait(0), wait_result::signaled);
    std::thread other([&] {
        EXPECT_EQ(m.wait(10), wait_result::timeout);
        EXPECT_FALSE(m.release()) << "only the owner releases";
    });
    other.join();
    EXPECT_TRUE(m.release());
    EXPECT_TRUE(m.release());
    EXPECT_FALSE(m.release());
    std::thread taker([&] {
        EXPECT_EQ(m.wait(0), wait_result::signaled);
        EXPECT_TRUE(m.release());
    });
    taker.join();
}

// Each iteration locks the same section twice on one thread, which must not deadlock. Four threads
// of 10000 unguarded increments reach 40000 only if the lock keeps them apart.
TEST(CriticalSection, SingleLockHoldsAndReentersAndLeavesOnDestruction) {
    CCriticalSection section;
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                CSingleLock outer(&section, true);
                CSingleLock inner(&section, true);
                ++counter;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 40000);
    // Built without the second argument, the lock is not taken: Unlock on a lock not held returns
    // false, and Lock then takes it.
    CSingleLock lock(&section);
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_FALSE(lock.Unlock());
    EXPECT_TRUE(lock.Lock());
    EXPECT_TRUE(lock.IsLocked());
}

// Each iteration adds a net one (two increments, one decrement), so 4 × 10000 gives 40000, and the
// calls return the new value: 40001, then 40000 again.
TEST(Interlocked, ConcurrentCountsAddUp) {
    volatile int32_t count = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                InterlockedIncrement(&count);
                InterlockedIncrement(&count);
                InterlockedDecrement(&count);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(count, 40000);
    EXPECT_EQ(InterlockedIncrement(&count), 40001);
    EXPECT_EQ(InterlockedDecrement(&count), 40000);
}

// Sleep and GetTickCount64 both count in milliseconds, so a 20 ms sleep must move the count by at
// least 20.
TEST(KernelTime, TickCountAdvancesAcrossASleep) {
    const uint64_t before = GetTickCount64();
    Sleep(20);
    EXPECT_GE(GetTickCount64() - before, 20u);
}

}  // namespace
