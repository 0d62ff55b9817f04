#pragma once

#include <climits>
#include <limits>

#include "qrx_client/foundation/kq/msg_queue.h"
#include "qrx_client/foundation/kq/semaphore.h"
#include "qrx_client/foundation/kq/spawn_thread.h"
#include "qrx_client/foundation/kq/thread_base.h"

namespace kq {

// A pool of workers, each running `svc`, which drains `queue()`. `close` makes the queue
// inactive, which wakes every worker blocked on it; `wait` then waits for all of them. The
// owner closes and waits before the object goes away.
template <class SYN_TRAITS, class T>
class thread_svc : public thread_base {
public:
    thread_svc() : queue_(INT_MAX, 0), all_stopped_(0, std::numeric_limits<int32_t>::max()) {}

    // The workers' loop.
    virtual int svc() = 0;

    virtual void close() {
        if (queue_.is_active())
            queue_.close(false);
    }

    virtual bool is_closed() { return !queue_.is_active(); }

    // 0 when every worker of the last `open` has ended (or none was started), -1 on time-out,
    // -2 on failure.
    virtual int wait(int ms) {
        {
            mutex_guard guard(live_lock_);
            if (started_threads_ == 0)
                return 0;
        }
        const int result = all_stopped_.wait(ms);
        // The counts are cleared only when the workers are known to have ended, so a service
        // whose wait timed out cannot be opened again over workers that still run.
        if (result == 0) {
            mutex_guard guard(live_lock_);
            live_threads_ = 0;
            started_threads_ = 0;
        }
        return result;
    }

    // Activates the queue and starts the workers; the number started (0 when the service is
    // still open or has live workers).
    virtual int open() {
        if (!can_open())
            return 0;
        queue_.activate();
        wait(platform::wait_forever);
        // The lock is held while starting, so that a worker that ends at once cannot take the live
        // count to 0 (and report all stopped) before the others are counted.
        mutex_guard guard(live_lock_);
        int started = 0;
        while (started < thread_count_ &&
               spawn_thread(&thread_svc::worker, this, nullptr, nullptr, 0, priority_code_))
            ++started;
        live_threads_ = started;
        started_threads_ = started;
        return started;
    }

    virtual bool can_open() {
        if (!is_closed())
            return false;
        mutex_guard guard(live_lock_);
        return live_threads_ <= 0;
    }

    // Sets the worker count, the queue's marks and the priority code of the next `open`; false
    // unless the service can be opened.
    bool set_params(int threads, int high_water, int low_water, int priority_code) {
        if (!can_open())
            return false;
        queue_.set_water_marks(high_water, low_water);
        mutex_guard guard(live_lock_);
        thread_count_ = threads;
        priority_code_ = priority_code;
        live_threads_ = 0;
        return true;
    }

protected:
    msg_queue<T>& queue() { return queue_; }

private:
    void run() final { svc(); }

    static unsigned worker(void* self) {
        auto* service = static_cast<thread_svc*>(self);
        service->run();
        bool last;
        {
            mutex_guard guard(service->live_lock_);
            last = --service->live_threads_ <= 0;
        }
        if (last)
            service->all_stopped_.post();
        return 0;
    }

    msg_queue<T> queue_;
    semaphore all_stopped_;
    typename SYN_TRAITS::mutex_type live_lock_;
    int thread_count_ = 0;
    int live_threads_ = 0;
    int started_threads_ = 0;
};

}  // namespace kq
