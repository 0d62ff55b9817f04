#pragma once

#include <cstddef>

namespace platform {

// Gives the calling thread an alternate signal stack for as long as the object lives, so a
// fatal-signal handler installed with SA_ONSTACK (the crash capture) still runs when the thread
// has overflowed its own stack. A thread that already has one keeps it and nothing changes.
// Create it on the thread it serves, at the top of the thread's body.
class signal_stack_scope {
public:
    signal_stack_scope();
    ~signal_stack_scope();
    signal_stack_scope(const signal_stack_scope&) = delete;
    signal_stack_scope& operator=(const signal_stack_scope&) = delete;

    // True when this object gave the thread its stack.
    bool armed() const { return memory_ != nullptr; }

    // Usable bytes of the stack (a guard page below them catches a handler that overruns).
    static constexpr std::size_t stack_size = 64 * 1024;

private:
    void* memory_ = nullptr;
    std::size_t mapped_ = 0;
};

}  // namespace platform
