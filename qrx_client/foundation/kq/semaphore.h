#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/semaphore.h"
#include "qrx_client/foundation/kq/mutex.h"

namespace kq {

// A counting semaphore that exists between `create` and `close`.
class semaphore : private copy_disable {
public:
    semaphore() = default;
    // Creates it at once; throws std::invalid_argument for counts `create` refuses.
    semaphore(int32_t initial, int32_t maximum);

    // False when the counts are out of range (0 <= initial <= maximum, maximum > 0).
    bool create(int32_t initial, int32_t maximum);
    // True also when there was nothing to close.
    bool close();
    // 0 when a count was taken, -1 on time-out, -2 without a semaphore; ms < 0 waits without
    // limit.
    int wait(int ms);
    bool post();
    // True when all `n` counts were added; false without a semaphore or past the maximum.
    bool post(int32_t n);

private:
    std::unique_ptr<platform::semaphore> handle_;
};

}  // namespace kq
