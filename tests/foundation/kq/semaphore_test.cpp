/*
 * Checks kq::semaphore's contract. create accepts an initial count from zero up to a positive
 * maximum, and refuses a negative start, a start above the maximum or a zero maximum. wait returns
 * 0 when it takes a count, -1 on time-out and -2 without a handle. post refuses to go past the
 * maximum.
 */
#include "qrx_client/foundation/kq/semaphore.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(KqSemaphore, CreateRefusesCountsOutOfRange) {
    struct counts {
        int initial, maximum;
        bool accepted;
    };
    for (const counts& c : {counts{0, 1, true}, counts{5, 5, true}, counts{0, INT_MAX, true},
                            counts{-1, 1, false}, counts{2, 1, false}, counts{0, 0, false}}) {
        kq::semaphore s;
        EXPECT_EQ(s.create(c.initial, c.maximum), c.accepted) << c.initial << "/" << c.maximum;
    }
}

TEST(KqSemaphore, WaitTakesCountsAndTimesOut) {
    kq::semaphore s(1, 3);
    EXPECT_EQ(s.wait(0), 0);
    EXPECT_EQ(s.wait(10), -1);
    // The first wait took the only count, so posting 3 fills the maximum of 3 exactly and one more
    // post overflows it.
    EXPECT_TRUE(s.post(3));
    EXPECT_FALSE(s.post()) << "past the maximum";
    EXPECT_EQ(s.wait(-1), 0);
}

TEST(KqSemaphore, WithoutHandleWaitFailsAndPostIsRefused) {
    kq::semaphore s;
    EXPECT_EQ(s.wait(0), -2);
    EXPECT_FALSE(s.post(1));
    // Closing a semaphore that never had a handle still reports success.
    EXPECT_TRUE(s.close());
    ASSERT_TRUE(s.create(0, 1));
    EXPECT_TRUE(s.close());
    EXPECT_EQ(s.wait(0), -2);
}

}  // namespace
