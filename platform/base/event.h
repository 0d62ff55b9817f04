#pragma once

#include <condition_variable>
#include <mutex>

#include "platform/base/wait_result.h"

namespace platform {

// A waitable event. A manual-reset event stays set and releases every waiter until reset;
// an auto-reset event releases exactly one waiter and resets itself.
class event {
public:
    event(bool manual_reset, bool initially_set);
    event(const event&) = delete;
    event& operator=(const event&) = delete;

    void set();
    void reset();
    wait_result wait(int ms);

private:
    std::mutex lock_;
    std::condition_variable changed_;
    const bool manual_reset_;
    bool set_;
};

}  // namespace platform
