#include "platform/base/signal_stack.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

signal_stack_scope::signal_stack_scope() {
    stack_t current{};
    if (::sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) {
        return;  // the thread has one already (or cannot say): leave it as it is
    }
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t mapped = stack_size + page;
    void* memory =
        ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        return;  // without memory the thread runs as it would have without the scope
    }
    ::mprotect(memory, page, PROT_NONE);  // stacks grow down: the guard sits below
    stack_t stack{};
    stack.ss_sp = static_cast<char*>(memory) + page;
    stack.ss_size = stack_size;
    if (::sigaltstack(&stack, nullptr) != 0) {
        ::munmap(memory, mapped);
        return;
    }
    memory_ = memory;
    mapped_ = mapped;
}

signal_stack_scope::~signal_stack_scope() {
    if (memory_ == nullptr) {
        return;
    }
    stack_t disabled{};
    disabled.ss_flags = SS_DISABLE;
    ::sigaltstack(&disabled, nullptr);
    ::munmap(memory_, mapped_);
}

}  // namespace platform
