#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/base/wait_result.h"

namespace platform {

// A waitable mutex owned by a thread: the owner may take it again and must release it as
// often as it took it; only the owner may release it.
class mutex {
public:
    mutex() = default;
    mutex(const mutex&) = delete;
    mutex& operator=(const mutex&) = delete;

    wait_result wait(int ms);
    // False when the calling thread does not own the mutex.
    bool release();

private:
    std::mutex lock_;
    std::condition_variable freed_;
    std::thread::id owner_;
    unsigned depth_ = 0;
};

}  // namespace platform
