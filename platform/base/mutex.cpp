/*
 * Recursive mutex whose owner and depth are guarded by lock_; freed_ wakes one waiter when depth
 * returns to zero.
 */
#include "platform/base/mutex.h"

namespace platform {

wait_result mutex::wait(int ms) {
    const auto self = std::this_thread::get_id();
    std::unique_lock guard(lock_);
    // The owner passes at once, so nested waits only raise depth_.
    if (!wait_until_ready(freed_, guard, ms, [&] { return depth_ == 0 || owner_ == self; }))
        return wait_result::timeout;
    owner_ = self;
    ++depth_;
    return wait_result::signaled;
}

bool mutex::release() {
    std::lock_guard guard(lock_);
    if (depth_ == 0 || owner_ != std::this_thread::get_id())
        return false;
    if (--depth_ > 0)
        return true;
    owner_ = std::thread::id();
    freed_.notify_one();
    return true;
}

}  // namespace platform
