#pragma once
// Writes the minidump of a crashing process with every thread in it, as crash reporters on
// Linux do: reading other threads from inside the crashing process is not safe, so the
// handler starts a helper (a clone of the process on a stack of its own, allowed to trace it),
// which stops the other threads with ptrace, reads their registers and stacks from outside and
// writes the dump while the crashing thread waits for it. When the helper cannot run (tracing
// refused by Yama's ptrace_scope, by a container's seccomp policy or because a debugger is
// attached), the crashing thread writes the dump itself, with itself as its only thread.

#include "platform/crash/minidump_writer.h"

namespace crash {

enum class dump_writer {
    helper_process,   // every thread
    crashing_thread,  // the helper could not run: the faulting thread alone
    failed,           // a write failed: the file is incomplete
};

// Sets the helper's stack aside while the process is healthy; called when the capture is
// armed. Without it every dump is written by the crashing thread.
void prepare_dump_helper();

// Writes the dump of the current process for the fault into fd, which must be open for
// writing; safe inside a fatal-signal handler.
dump_writer write_process_dump(int fd, const fault_record& fault);

}  // namespace crash
