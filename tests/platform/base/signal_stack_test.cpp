// The alternate signal stack a thread gets so that a fatal-signal handler can still run after
// the thread has overflowed its own stack.

#include "platform/base/signal_stack.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <system_error>
#include <thread>

#include "platform/base/thread.h"

namespace {

stack_t current_stack() {
    stack_t stack{};
    ::sigaltstack(nullptr, &stack);
    return stack;
}

// Runs `check` on a fresh thread with its alternate stack (if a sanitizer gave it one) taken
// away for the duration, then put back as it was.
template <class Check>
void on_thread_without_stack(Check check) {
    std::thread([&] {
        const stack_t previous = current_stack();
        stack_t disabled{};
        disabled.ss_flags = SS_DISABLE;
        ::sigaltstack(&disabled, nullptr);
        check();
        if ((previous.ss_flags & SS_DISABLE) == 0) {
            ::sigaltstack(&previous, nullptr);
        }
    }).join();
}

TEST(SignalStack, ArmsAThreadWithoutOneAndTakesItBackAtTheEnd) {
    on_thread_without_stack([] {
        {
            platform::signal_stack_scope scope;
            ASSERT_TRUE(scope.armed());
            const stack_t armed = current_stack();
            EXPECT_EQ(armed.ss_flags & SS_DISABLE, 0);
            EXPECT_EQ(armed.ss_size, platform::signal_stack_scope::stack_size);
        }
        EXPECT_NE(current_stack().ss_flags & SS_DISABLE, 0);
    });
}

TEST(SignalStack, LeavesAStackTheThreadAlreadyHas) {
    on_thread_without_stack([] {
        platform::signal_stack_scope outer;
        ASSERT_TRUE(outer.armed());
        const stack_t before = current_stack();
        {
            platform::signal_stack_scope inner;
            EXPECT_FALSE(inner.armed());
        }
        EXPECT_EQ(current_stack().ss_sp, before.ss_sp);
    });
}

void note_and_leave(int, siginfo_t*, void*) {
    const stack_t stack = current_stack();
    ::_exit((stack.ss_flags & SS_ONSTACK) != 0 ? 42 : 43);
}

volatile int g_never = 0;

// Deep enough to overflow any thread's stack; the bound only keeps the compiler from calling
// the recursion endless.
[[gnu::noinline]] int recurse(int depth) {
    if (g_never < 0 && depth < 0) {
        return 0;
    }
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    return recurse(depth + 1) + frame[0];
}

TEST(SignalStack, AThreadFromCreateThreadReachesTheHandlerAfterOverflowingItsStack) {
    const pid_t child = ::fork();
    if (child == 0) {
        struct sigaction action {};
        action.sa_sigaction = note_and_leave;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGSEGV, &action, nullptr);
        std::error_code error;
        auto thread = platform::create_thread([] { return static_cast<uint32_t>(recurse(0)); },
                                              platform::thread_priority::normal, error);
        thread.wait(platform::wait_forever);
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "the thread died without its handler running";
    EXPECT_EQ(WEXITSTATUS(status), 42);
}

}  // namespace
