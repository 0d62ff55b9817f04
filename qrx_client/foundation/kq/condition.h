#pragma once

#include "platform/base/event.h"
#include "qrx_client/foundation/kq/mutex.h"
#include "qrx_client/foundation/kq/semaphore.h"

namespace kq {

// A condition variable bound to an outside lock, built from a semaphore and an event.
// `wait`, `signal` and `broadcast` are called with the outside lock held (once).
class condition : private copy_disable {
public:
    explicit condition(thread_mutex& external);

    // Leaves the outside lock while waiting and holds it again on return. 0 when woken, -1 on
    // time-out, -2 on failure; ms < 0 waits without limit. A waiter may wake without a
    // matching signal, so callers test their condition again.
    int wait(int ms);
    // Wakes one waiter, if any.
    bool signal();
    // Wakes every current waiter and returns once the last of them has left its wait.
    bool broadcast();

private:
    thread_mutex& external_;
    thread_mutex waiters_lock_;
    int waiters_ = 0;
    bool broadcasting_ = false;
    semaphore queue_;
    platform::event all_left_;
};

}  // namespace kq
