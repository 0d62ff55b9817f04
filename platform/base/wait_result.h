#pragma once

#include <chrono>
#include <condition_variable>

namespace platform {

// How a wait on a waitable object ended.
enum class wait_result { signaled, timeout, failed };

// Time-outs are in milliseconds; any negative value waits without limit.
inline constexpr int wait_forever = -1;

// Waits on `cv` until `ready` holds or `ms` has passed; true when `ready` holds. The time-out
// runs on the steady clock, so a change of the wall clock neither shortens nor stretches it.
template <class Lock, class Ready>
bool wait_until_ready(std::condition_variable& cv, Lock& lock, int ms, Ready ready) {
    if (ms < 0) {
        cv.wait(lock, ready);
        return true;
    }
    return cv.wait_for(lock, std::chrono::milliseconds(ms), ready);
}

}  // namespace platform
