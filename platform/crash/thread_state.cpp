/*
 * Copies the registers a signal handler receives into a thread_state. Each general register is
 * read from its slot in the saved machine context, and the floating-point area, when the context
 * has one, is copied byte by byte.
 */
#include "platform/crash/thread_state.h"

namespace crash {

void thread_state_from_context(pid_t thread_id, const ucontext_t& context, thread_state& out) {
    const greg_t* r = context.uc_mcontext.gregs;
    auto value = [r](int index) { return static_cast<unsigned long long>(r[index]); };
    // Zeroes every field first, so registers the context does not carry stay zero and
    // has_float_state stays false unless the copy below runs.
    out = {};
    out.thread_id = thread_id;
    user_regs_struct& regs = out.registers;
    regs.r8 = value(REG_R8);
    regs.r9 = value(REG_R9);
    regs.r10 = value(REG_R10);
    regs.r11 = value(REG_R11);
    regs.r12 = value(REG_R12);
    regs.r13 = value(REG_R13);
    regs.r14 = value(REG_R14);
    regs.r15 = value(REG_R15);
    regs.rdi = value(REG_RDI);
    regs.rsi = value(REG_RSI);
    regs.rbp = value(REG_RBP);
    regs.rbx = value(REG_RBX);
    regs.rdx = value(REG_RDX);
    regs.rax = value(REG_RAX);
    regs.rcx = value(REG_RCX);
    regs.rsp = value(REG_RSP);
    regs.rip = value(REG_RIP);
    regs.eflags = value(REG_EFL);
    // cs, gs and fs share one slot, with ss in its top 16 bits where the kernel saves it.
    const unsigned long long segments = value(REG_CSGSFS);
    regs.cs = segments & 0xFFFF;
    regs.gs = (segments >> 16) & 0xFFFF;
    regs.fs = (segments >> 32) & 0xFFFF;
    regs.ss = (segments >> 48) & 0xFFFF;
    if (context.uc_mcontext.fpregs != nullptr) {
        // Copies exactly sizeof float_state bytes from the area the kernel saved, treating both
        // sides as raw bytes rather than as typed structures.
        const auto* source = reinterpret_cast<const uint8_t*>(context.uc_mcontext.fpregs);
        auto* target = reinterpret_cast<uint8_t*>(&out.float_state);
        for (unsigned i = 0; i < sizeof out.float_state; ++i) {
            target[i] = source[i];
        }
        out.has_float_state = true;
    }
}

}  // namespace crash
