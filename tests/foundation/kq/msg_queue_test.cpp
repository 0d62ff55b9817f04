/*
 * Tests kq::msg_queue with int* elements that are just distinct addresses. The tests hold it to
 * these results: 0 when an element is put or taken, -1 when a time-out ends or a zero time-out
 * finds nothing to do, and -3 when the queue is inactive or closed. A queue starts inactive and
 * put and get work only after activate(); the constructor takes the high and low water marks, and
 * close wakes every waiter, with true also dropping the held elements. Time-outs are in
 * milliseconds, and -1 waits without end.
 */
#include "qrx_client/foundation/kq/msg_queue.h"

#include <gtest/gtest.h>

#include "tests/support/allocation_failure.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using queue_t = kq::msg_queue<int*>;
using clock_t_ = std::chrono::steady_clock;

// Only the addresses of these four ints go through the queues; their values are never read.
int items[4];

// Whichever part of a queue cannot be made, the failure reads "msg_queue init error".
TEST(KqMsgQueue, APartThatCannotBeMadeFailsWithTheQueuesText) {
    int failures = 0;
    // Round n makes the n-th allocation fail, so as n grows every allocation the constructor makes
    // is failed once.
    for (int n = 1; n <= 100; ++n) {
        std::string failure;
        fail_nth_allocation(n);
        try {
            queue_t q;
        } catch (const std::runtime_error& error) {
            failure = error.what();
        } catch (const std::exception& error) {
            failure = std::string("other exception: ") + error.what();
        }
        const bool failed_inside = !allocation_failure_pending();
        // Allocations are allowed again before any EXPECT, so the test framework's own allocations
        // are never the ones that fail.
        allow_allocations();
        if (!failed_inside) {
            break;  // every part was made before the n-th allocation
        }
        ++failures;
        EXPECT_EQ(failure, "msg_queue init error") << "allocation " << n;
    }
    // At least one allocation must have failed, or the loop checked nothing.
    EXPECT_GE(failures, 1);
}

TEST(KqMsgQueue, InactiveQueueRefusesAtOnce) {
    queue_t q;
    int* out = nullptr;
    EXPECT_EQ(q.put(&items[0], -1), -3) << "a queue starts inactive";
    EXPECT_EQ(q.get(out, -1), -3);
    q.activate();
    EXPECT_EQ(q.put(&items[0], -1), 0);
    q.close(false);
    EXPECT_EQ(q.get(out, -1), -3) << "elements left behind are not handed out once closed";
    EXPECT_EQ(q.size(), 1u);
}

TEST(KqMsgQueue, GetWithTimeOutReturnsAfterIt) {
    queue_t q;
    q.activate();
    int* out = nullptr;
    const auto start = clock_t_::now();
    EXPECT_EQ(q.get(out, 200), -1);
    EXPECT_GE(clock_t_::now() - start, std::chrono::milliseconds(200));
    EXPECT_EQ(q.get(out, 0), -1);
}

TEST(KqMsgQueue, ElementsComeOutInOrder) {
    queue_t q;
    q.activate();
    for (int& i : items)
        ASSERT_EQ(q.put(&i, 0), 0);
    for (int& i : items) {
        int* out = nullptr;
        ASSERT_EQ(q.get(out, 0), 0);
        EXPECT_EQ(out, &i);
    }
}

TEST(KqMsgQueue, PutAtHighWaterTimesOut) {
    // High water 1: one element fills the queue, so the second put waits its full 100 ms and
    // returns -1.
    queue_t q(1, 0);
    q.activate();
    ASSERT_EQ(q.put(&items[0], 0), 0);
    const auto start = clock_t_::now();
    EXPECT_EQ(q.put(&items[1], 100), -1);
    EXPECT_GE(clock_t_::now() - start, std::chrono::milliseconds(100));
    EXPECT_EQ(q.size(), 1u);
}

TEST(KqMsgQueue, PutAtHighWaterBlocksUntilAGet) {
    queue_t q(1, 0);
    q.activate();
    ASSERT_EQ(q.put(&items[0], 0), 0);
    std::atomic<int> result{1};
    std::thread putter([&] { result = q.put(&items[1], -1); });
    // 50 ms gives the putter time to block; result keeps its starting 1 until put returns.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(result, 1) << "the put must still wait";
    int* out = nullptr;
    ASSERT_EQ(q.get(out, 0), 0);
    putter.join();
    EXPECT_EQ(result, 0);
    ASSERT_EQ(q.get(out, 0), 0);
    EXPECT_EQ(out, &items[1]);
}

TEST(KqMsgQueue, GetWaitsWhileAtOrBelowLowWater) {
    // Low water 1: get takes an element only when more than one is held, so with one element it
    // returns -1 and with two it hands out the first.
    queue_t q(INT_MAX, 1);
    q.activate();
    ASSERT_EQ(q.put(&items[0], 0), 0);
    int* out = nullptr;
    EXPECT_EQ(q.get(out, 0), -1);
    ASSERT_EQ(q.put(&items[1], 0), 0);
    EXPECT_EQ(q.get(out, 0), 0);
    EXPECT_EQ(out, &items[0]);
}

TEST(KqMsgQueue, CloseWakesEveryWaiter) {
    queue_t empty;
    queue_t full(1, 0);
    empty.activate();
    full.activate();
    ASSERT_EQ(full.put(&items[0], 0), 0);
    std::vector<std::thread> waiters;
    std::atomic<int> closed_results{0};
    // Ten waiters: five get without end on the empty queue, five put with a 60-second time-out on
    // the full one, so only the closes can end them within the test.
    for (int i = 0; i < 5; ++i) {
        waiters.emplace_back([&] {
            int* out = nullptr;
            if (empty.get(out, -1) == -3)
                ++closed_results;
        });
        waiters.emplace_back([&] {
            if (full.put(&items[1], 60000) == -3)
                ++closed_results;
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    empty.close(false);
    full.close(true);
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(closed_results, 10);
    EXPECT_EQ(full.size(), 0u) << "a flushing close forgets the elements";
    EXPECT_FALSE(full.is_active());
}

TEST(KqMsgQueue, CloseOfAnInactiveQueueDoesNothing) {
    // A close before activate leaves the queue usable; after close(false), the later close(true)
    // finds the queue inactive and keeps its element.
    queue_t q;
    q.close(true);
    q.activate();
    ASSERT_EQ(q.put(&items[0], 0), 0);
    q.close(false);
    q.close(true);
    EXPECT_EQ(q.size(), 1u);
}

// Many producers and consumers through a small queue, consumers also polling with short
// time-outs: every element comes out exactly once and the run ends.
TEST(KqMsgQueue, ManyProducersAndConsumersLoseNothing) {
    constexpr int producers = 4, consumers = 4, per_producer = 20000;
    std::vector<int> values(producers * per_producer);
    std::vector<std::atomic<int>> seen(values.size());
    // A capacity of 8 keeps producers blocking often; even consumers wait without end and odd ones
    // poll with 1 ms time-outs, so both kinds of get meet the close.
    queue_t q(8, 0);
    q.activate();
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
        threads.emplace_back([&, p] {
            for (int i = 0; i < per_producer; ++i)
                ASSERT_EQ(q.put(&values[p * per_producer + i], -1), 0);
        });
    for (int c = 0; c < consumers; ++c)
        threads.emplace_back([&, c] {
            for (;;) {
                int* out = nullptr;
                const int r = q.get(out, c % 2 == 0 ? -1 : 1);
                if (r == -3)
                    return;
                if (r == 0)
                    ++seen[out - values.data()];
            }
        });
    for (int p = 0; p < producers; ++p)
        threads[p].join();
    // Waits until the queue is empty before closing, because close(false) leaves elements that get
    // no longer hands out.
    while (q.size() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    q.close(false);
    for (int c = 0; c < consumers; ++c)
        threads[producers + c].join();
    // Each index must have been taken exactly once: zero means an element was lost, two means it
    // was handed out twice.
    for (std::size_t i = 0; i < seen.size(); ++i)
        ASSERT_EQ(seen[i], 1) << "element " << i;
}

}  // namespace
