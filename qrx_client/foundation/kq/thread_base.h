#pragma once

#include <atomic>

#include "platform/base/thread.h"
#include "qrx_client/foundation/kq/mutex.h"
#include "qrx_client/foundation/kq/semaphore.h"

namespace kq {

class run_able {
public:
    virtual ~run_able() = default;
    virtual void run() = 0;
};

// One thread running `run`. The owner stops it cooperatively (`stop`, which `run` watches
// through `is_stopped`) and waits for it before the object goes away.
class thread_base : public run_able, private copy_disable {
public:
    thread_base();

    // Starts the thread; false when it cannot be created.
    bool start();
    void stop() { stopped_ = true; }
    bool is_stopped() const { return stopped_; }
    // Waits for `run` to return: 0 when it has, -1 on time-out, -2 when no thread runs.
    int wait(int ms);

protected:
    int priority_code_ = 1;

private:
    static unsigned worker(void* self);

    platform::thread_handle handle_;
    semaphore end_;
    std::atomic<bool> stopped_{true};
};

}  // namespace kq
