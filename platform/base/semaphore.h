#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/base/wait_result.h"

namespace platform {

// A counting semaphore with a maximum count.
class semaphore {
public:
    // Throws std::invalid_argument unless 0 <= initial <= maximum and maximum > 0.
    semaphore(int32_t initial, int32_t maximum);
    semaphore(const semaphore&) = delete;
    semaphore& operator=(const semaphore&) = delete;

    // Takes one count, waiting at most `ms` for it.
    wait_result wait(int ms);
    // Adds `n` counts; false (and nothing added) when n < 1 or the maximum would be passed.
    bool release(int32_t n = 1);

private:
    std::mutex lock_;
    std::condition_variable available_;
    int32_t count_;
    const int32_t maximum_;
};

}  // namespace platform
