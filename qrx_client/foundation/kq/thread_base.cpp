#include "qrx_client/foundation/kq/thread_base.h"

#include <limits>

#include "qrx_client/foundation/kq/spawn_thread.h"

namespace kq {

thread_base::thread_base() : end_(0, std::numeric_limits<int32_t>::max()) {}

bool thread_base::start() {
    stopped_ = false;
    return spawn_thread(&thread_base::worker, this, &handle_, nullptr, 0, priority_code_);
}

unsigned thread_base::worker(void* self) {
    auto* thread = static_cast<thread_base*>(self);
    thread->run();
    thread->end_.post();
    return 0;
}

int thread_base::wait(int ms) {
    if (!handle_.valid())
        return -2;
    // The handle is given up only once the thread is known to have ended, so a wait that timed
    // out can be repeated instead of reporting that no thread runs.
    const int result = end_.wait(ms);
    if (result == 0)
        handle_.close();
    return result;
}

}  // namespace kq
