#pragma once
// One thread's registers as a dump records them: the general registers in the layout ptrace
// gives them, and the FXSAVE area of the floating-point and vector registers.

#include <cstdint>
#include <sys/types.h>
#include <sys/user.h>
#include <ucontext.h>

namespace crash {

struct thread_state {
    pid_t thread_id;
    user_regs_struct registers;
    user_fpregs_struct float_state;
    bool has_float_state;
};

// The registers a signal handler was given (the faulting thread's, at the fault).
void thread_state_from_context(pid_t thread_id, const ucontext_t& context, thread_state& out);

}  // namespace crash
