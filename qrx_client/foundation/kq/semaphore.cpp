/*
 * Wraps a platform semaphore that exists only between create and close, refusing out-of-range
 * counts and turning the platform's wait results into 0, -1 and -2.
 */
#include "qrx_client/foundation/kq/semaphore.h"

#include <stdexcept>

namespace kq {

semaphore::semaphore(int32_t initial, int32_t maximum) {
    if (!create(initial, maximum))
        throw std::invalid_argument("semaphore create error");
}

bool semaphore::create(int32_t initial, int32_t maximum) {
    // For example create(0, 0) fails because maximum is below 1, and create(5, 3) fails because
    // initial exceeds maximum.
    if (maximum < 1 || initial < 0 || initial > maximum)
        return false;
    // A second successful create replaces the earlier platform semaphore.
    handle_ = std::make_unique<platform::semaphore>(initial, maximum);
    return true;
}

bool semaphore::close() {
    handle_.reset();
    return true;
}

int semaphore::wait(int ms) {
    if (!handle_)
        return -2;
    switch (handle_->wait(ms)) {
        case platform::wait_result::signaled: return 0;
        case platform::wait_result::timeout: return -1;
        default: return -2;
    }
}

bool semaphore::post() { return post(1); }

// Without a semaphore this returns false and never reaches the platform layer.
bool semaphore::post(int32_t n) { return handle_ && handle_->release(n); }

}  // namespace kq
