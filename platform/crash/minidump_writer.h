#pragma once
// A writer of the public minidump file format for x86-64 Linux, in the conventions readers of
// Linux dumps rely on: the signal number as the exception code, its si_code as the flags and
// the faulting address as the exception address. It writes the system information, the
// process facts (the misc-info stream and the /proc files readers use), the exception record,
// every thread it is given with its registers and stack, 256 bytes around the faulting
// instruction, and the list of mapped ELF images with their build ids.
//
// Safe inside a fatal-signal handler (no heap, no locks, no stdio). It runs in the crashing
// process itself or in the dump helper, which reads the crashed process from outside.

#include <cstdint>
#include <sys/types.h>
#include <ucontext.h>

#include "platform/crash/thread_state.h"

namespace crash {

struct fault_record {
    uint32_t exception_code;  // the Windows-style code of the crash text and the report line
    int signal_number;        // the Linux signal: the dump's exception code
    int signal_code;          // its si_code: the dump's exception flags
    // The address the fault concerns: the accessed address of a fault the kernel raised (the
    // instruction's, for an illegal instruction or a division), else the instruction address.
    uint64_t fault_address;
    uint64_t instruction_address;
    pid_t thread_id;
    const ucontext_t* context;  // registers of the faulting thread
};

// Stack bytes kept below the stack pointer (the red zone) and above it.
constexpr uint64_t kStackBelowPointer = 128;
constexpr uint64_t kStackAbovePointer = 64 * 1024;
// A stack pointer this close below a stack mapping has run into the stack's guard.
constexpr uint64_t kGuardReach = 1024 * 1024;
// Bytes of code kept around the faulting instruction.
constexpr uint64_t kInstructionBytes = 256;

// The most threads one dump describes; the helper stops no more than this.
constexpr uint32_t kMaxThreads = 512;

// What one dump describes: the crashed process and the threads whose registers are known, the
// faulting thread first (its registers are those of the fault).
struct dump_subject {
    pid_t pid;
    const fault_record* fault;
    const thread_state* threads;
    uint32_t thread_count;
};

// Writes the dump to fd from its start. False when a write failed; the file may then be
// incomplete.
bool write_minidump(int fd, const dump_subject& subject);

}  // namespace crash
