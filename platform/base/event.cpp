#include "platform/base/event.h"

namespace platform {

event::event(bool manual_reset, bool initially_set)
    : manual_reset_(manual_reset), set_(initially_set) {}

void event::set() {
    // Notified under the lock: a waiter that wakes may destroy the event at once.
    std::lock_guard guard(lock_);
    set_ = true;
    if (manual_reset_)
        changed_.notify_all();
    else
        changed_.notify_one();
}

void event::reset() {
    std::lock_guard guard(lock_);
    set_ = false;
}

wait_result event::wait(int ms) {
    std::unique_lock guard(lock_);
    if (!wait_until_ready(changed_, guard, ms, [this] { return set_; }))
        return wait_result::timeout;
    if (!manual_reset_)
        set_ = false;
    return wait_result::signaled;
}

}  // namespace platform
