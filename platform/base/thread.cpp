#include "platform/base/thread.h"

#include "platform/base/signal_stack.h"

#include <sys/resource.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {

namespace detail {
struct thread_state {
    std::mutex lock;
    std::condition_variable changed;
    pid_t id = 0;
    bool finished = false;
    uint32_t exit_code = still_active;
};
}  // namespace detail

namespace {

int nice_step(thread_priority priority) {
    switch (priority) {
        case thread_priority::below_normal: return 1;
        case thread_priority::above_normal: return -1;
        default: return 0;
    }
}

void apply_priority(thread_priority priority) {
    if (priority == thread_priority::unchanged)
        return;
    // The process's nice value is the "normal" level; each thread has its own nice value.
    errno = 0;
    const int normal = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    if (errno != 0)
        return;
    // Raising a thread above the process needs a privilege most users lack; the thread then
    // keeps the priority it was created with, as the hint it is.
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), normal + nice_step(priority));
}

}  // namespace

wait_result thread_handle::wait(int ms) const {
    if (!state_)
        return wait_result::failed;
    std::unique_lock guard(state_->lock);
    return wait_until_ready(state_->changed, guard, ms, [this] { return state_->finished; })
               ? wait_result::signaled
               : wait_result::timeout;
}

bool thread_handle::alive() const {
    if (!state_)
        return false;
    std::lock_guard guard(state_->lock);
    return !state_->finished;
}

std::optional<uint32_t> thread_handle::exit_code() const {
    if (!state_)
        return std::nullopt;
    std::lock_guard guard(state_->lock);
    return state_->exit_code;
}

pid_t thread_handle::id() const {
    if (!state_)
        return 0;
    std::lock_guard guard(state_->lock);
    return state_->id;
}

thread_handle create_thread(std::function<uint32_t()> body, thread_priority priority,
                            std::error_code& error) {
    error.clear();
    auto state = std::make_shared<detail::thread_state>();
    try {
        std::thread worker([state, body = std::move(body), priority] {
            const signal_stack_scope signal_stack;  // a stack overflow still reaches crash capture
            {
                std::lock_guard guard(state->lock);
                state->id = gettid();
            }
            state->changed.notify_all();
            apply_priority(priority);
            const uint32_t code = body();
            {
                std::lock_guard guard(state->lock);
                state->exit_code = code;
                state->finished = true;
            }
            state->changed.notify_all();
        });
        worker.detach();
    } catch (const std::system_error& e) {
        error = e.code();
        return {};
    }
    // The id is known once the thread runs; waiting for it keeps `id()` meaningful at once.
    {
        std::unique_lock guard(state->lock);
        state->changed.wait(guard, [&] { return state->id != 0; });
    }
    thread_handle handle;
    handle.state_ = std::move(state);
    return handle;
}

pid_t current_thread_id() { return gettid(); }

}  // namespace platform
