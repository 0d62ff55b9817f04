#pragma once
// A writer of the public minidump file format for x86-64 Linux, safe to call from a fatal-signal
// handler: the header, the stream directory, system information, the exception record with the
// faulting thread's registers, the faulting thread with its stack memory, the memory list and
// the list of mapped modules. Other threads are left out: their registers cannot be read
// safely from inside the crashing process.

#include <cstdint>
#include <sys/types.h>
#include <ucontext.h>

namespace crash {

struct fault_record {
    uint32_t exception_code;     // the code reported for the signal (see crash_codes.h)
    uint64_t exception_address;  // instruction address of the fault
    uint64_t data_address;       // the address that was accessed, where the fault has one; 0 else
    pid_t thread_id;
    const ucontext_t* context;  // registers of the faulting thread
};

// Stack bytes kept below the stack pointer (the red zone) and above it.
constexpr uint64_t kStackBelowPointer = 128;
constexpr uint64_t kStackAbovePointer = 64 * 1024;

// Writes the dump to fd (positioned anywhere; writes use absolute offsets). False when a
// write failed; the file may then be incomplete.
bool write_minidump(int fd, const fault_record& fault);

// Stream types and sizes that readers of the format rely on.
namespace minidump {
constexpr uint32_t kSignature = 0x504d444d;  // "MDMP"
constexpr uint32_t kVersion = 0xa793;
constexpr uint32_t kThreadListStream = 3;
constexpr uint32_t kModuleListStream = 4;
constexpr uint32_t kMemoryListStream = 5;
constexpr uint32_t kExceptionStream = 6;
constexpr uint32_t kSystemInfoStream = 7;
constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kDirectoryEntrySize = 12;
constexpr uint32_t kSystemInfoSize = 56;
constexpr uint32_t kExceptionStreamSize = 168;
constexpr uint32_t kContextSize = 1232;
constexpr uint32_t kThreadSize = 48;
constexpr uint32_t kMemoryDescriptorSize = 16;
constexpr uint32_t kModuleSize = 108;
constexpr uint32_t kContextRipOffset = 0xF8;
constexpr uint32_t kContextRspOffset = 0x98;
}  // namespace minidump

}  // namespace crash
