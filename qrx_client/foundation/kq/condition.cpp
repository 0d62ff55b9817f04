#include "qrx_client/foundation/kq/condition.h"

#include <limits>

namespace kq {

condition::condition(thread_mutex& external)
    : external_(external),
      queue_(0, std::numeric_limits<int32_t>::max()),
      all_left_(false, false) {}

int condition::wait(int ms) {
    {
        mutex_guard guard(waiters_lock_);
        ++waiters_;
    }
    external_.unlock();
    const int result = queue_.wait(ms);
    bool last_of_broadcast;
    {
        mutex_guard guard(waiters_lock_);
        --waiters_;
        last_of_broadcast = broadcasting_ && waiters_ == 0;
    }
    // The last waiter to leave during a broadcast releases the broadcaster whether its own wait
    // was woken or timed out: a time-out that skipped this would leave the broadcaster (and with
    // it every queue close) waiting forever.
    if (last_of_broadcast)
        all_left_.set();
    external_.lock();
    return result;
}

bool condition::signal() {
    bool any;
    {
        mutex_guard guard(waiters_lock_);
        any = waiters_ > 0;
    }
    if (any)
        queue_.post();
    return true;
}

bool condition::broadcast() {
    int count;
    {
        mutex_guard guard(waiters_lock_);
        count = waiters_;
        if (count == 0)
            return true;
        broadcasting_ = true;
        queue_.post(count);
    }
    const bool all_left = all_left_.wait(platform::wait_forever) == platform::wait_result::signaled;
    mutex_guard guard(waiters_lock_);
    broadcasting_ = false;
    return all_left;
}

}  // namespace kq
