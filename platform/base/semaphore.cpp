/*
 * Every access to count_ happens under lock_. wait sleeps on available_ until the count is
 * positive or `ms` runs out, then takes one count. release adds counts and wakes one waiter for a
 * single count, or all of them for several.
 */
#include "platform/base/semaphore.h"

#include <stdexcept>

namespace platform {

semaphore::semaphore(int32_t initial, int32_t maximum) : count_(initial), maximum_(maximum) {
    if (maximum < 1 || initial < 0 || initial > maximum)
        throw std::invalid_argument("semaphore: bad initial or maximum count");
}

wait_result semaphore::wait(int ms) {
    std::unique_lock guard(lock_);
    if (!wait_until_ready(available_, guard, ms, [this] { return count_ > 0; }))
        return wait_result::timeout;
    --count_;
    return wait_result::signaled;
}

bool semaphore::release(int32_t n) {
    // Notified under the lock: a waiter that wakes may destroy the semaphore at once.
    std::lock_guard guard(lock_);
    // Because 0 <= count_ <= maximum_, this subtraction cannot overflow: with a maximum of 5 and a
    // count of 3, n=2 is accepted and n=3 is refused.
    if (n < 1 || n > maximum_ - count_)
        return false;
    count_ += n;
    if (n == 1)
        available_.notify_one();
    else
        available_.notify_all();
    return true;
}

}  // namespace platform
