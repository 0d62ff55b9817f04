#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>

#include "platform/base/wait_result.h"

namespace platform {

// The exit code a thread reports while it still runs.
inline constexpr uint32_t still_active = 259;

enum class thread_priority { unchanged, below_normal, normal, above_normal };

namespace detail {
struct thread_state;
}

// A handle on a running or finished thread. Copies refer to the same thread; closing or
// dropping a handle never stops the thread, which runs its body to the end on its own.
class thread_handle {
public:
    thread_handle() = default;

    bool valid() const { return state_ != nullptr; }
    // Waits until the thread's body has returned; `failed` on a closed handle.
    wait_result wait(int ms) const;
    // True while the thread's body runs; false on a closed handle.
    bool alive() const;
    // The body's result once it returned, `still_active` before; none on a closed handle.
    std::optional<uint32_t> exit_code() const;
    // The kernel's id of the thread (0 on a closed handle).
    pid_t id() const;
    void close() { state_.reset(); }

private:
    friend thread_handle create_thread(std::function<uint32_t()>, thread_priority,
                                       std::error_code&);
    std::shared_ptr<detail::thread_state> state_;
};

// Starts a thread with the default stack running `body`. The priority is applied by the new
// thread before the body runs; a priority the process may not take is left as inherited.
// On failure the handle is not valid and `error` says why.
thread_handle create_thread(std::function<uint32_t()> body, thread_priority priority,
                            std::error_code& error);

// The kernel's id of the calling thread.
pid_t current_thread_id();

}  // namespace platform
