/*
 * Starts a thread through the platform layer for a plain function pointer and its object, mapping
 * the numeric priority code onto the platform's priorities.
 */
#include "qrx_client/foundation/kq/spawn_thread.h"

namespace kq {

namespace {

platform::thread_priority priority_of(int priority_code) {
    switch (priority_code) {
        case 0: return platform::thread_priority::below_normal;
        case 1: return platform::thread_priority::unchanged;
        case 2: return platform::thread_priority::above_normal;
        default: return platform::thread_priority::normal;
    }
}

}  // namespace

bool spawn_thread(thread_function function, void* object, platform::thread_handle* handle,
                  pid_t* id, unsigned creation_flags, int priority_code) {
    if (function == nullptr || creation_flags != 0)
        return false;
    std::error_code error;
    // The lambda copies the function pointer and the object pointer, and turns the unsigned result
    // into the platform's uint32_t exit value; the object itself must outlive the thread.
    platform::thread_handle started = platform::create_thread(
        [function, object] { return static_cast<uint32_t>(function(object)); },
        priority_of(priority_code), error);
    // The platform's error code is dropped; the caller only learns false.
    if (!started.valid())
        return false;
    // The id is read before the handle is moved out, while started still holds the thread.
    if (id != nullptr)
        *id = started.id();
    if (handle != nullptr)
        *handle = std::move(started);
    return true;
}

}  // namespace kq
