#pragma once
// Facts about the running process and the machine, read from /proc with the async-signal-safe
// helpers, so that a crash report can gather them from inside its signal handler.

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace crash {

// One line of /proc/<pid>/maps.
struct memory_mapping {
    uint64_t start;
    uint64_t end;
    uint64_t offset;  // in the mapped file
    bool readable;
    const char* path;  // empty for anonymous memory; valid during the callback only
};

using mapping_callback = void (*)(const memory_mapping& mapping, void* user);

// Walks /proc/<pid>/maps in address order. Returns false when the map cannot be read.
bool for_each_mapping(pid_t pid, mapping_callback callback, void* user);

// One file mapped into the process: the span from its first mapping (file offset 0) to the end
// of the last consecutive mapping of the same file.
struct mapped_module {
    uint64_t base;
    uint64_t end;
    const char* path;  // points into the walker's own buffer; valid during the callback only
};

using module_callback = void (*)(const mapped_module& module, void* user);

// Walks /proc/self/maps and reports each mapped file once, in address order. Returns false when
// the map cannot be read.
bool for_each_module(module_callback callback, void* user);

// A nice value no process has: the figure could not be read.
constexpr int64_t kNiceUnknown = INT64_MIN;

struct process_figures {
    char name[256];  // executable file name
    pid_t pid;
    pid_t parent_pid;
    int64_t thread_count;
    int64_t priority;  // kernel priority (stat field 18)
    int64_t nice;      // stat field 19, the stand-in for a priority class; or kNiceUnknown
};
bool read_process_figures(process_figures& out);

// Memory counters of this process in bytes (-1 where the kernel does not report one).
struct memory_figures {
    int64_t page_faults;
    int64_t peak_resident;
    int64_t resident;
    int64_t peak_virtual;
    int64_t swapped;
    int64_t page_tables;
    int64_t open_files;
};
bool read_memory_figures(memory_figures& out);

// Machine-wide figures, in pages where the name says pages.
struct system_figures {
    int64_t commit_total_pages;
    int64_t commit_limit_pages;
    int64_t physical_total_pages;
    int64_t physical_available_pages;
    int64_t cache_pages;
    int64_t kernel_total_pages;
    int64_t kernel_reclaimable_pages;
    int64_t kernel_unreclaimable_pages;
    int64_t page_size;
    int64_t open_files;
};
bool read_system_figures(system_figures& out);

struct thread_figures {
    pid_t tid;
    int64_t priority;
    int64_t nice;
};
using thread_callback = void (*)(const thread_figures& thread, void* user);
// Walks /proc/self/task; returns false when it cannot be listed.
bool for_each_thread(thread_callback callback, void* user);

using thread_id_callback = void (*)(pid_t thread_id, void* user);
// Walks /proc/<pid>/task for the ids alone; returns false when it cannot be listed.
bool for_each_thread_id(pid_t pid, thread_id_callback callback, void* user);

// When the process started (seconds since the epoch) and the processor time it has used.
struct process_times {
    int64_t started;
    int64_t user_seconds;
    int64_t kernel_seconds;
};
bool read_process_times(pid_t pid, process_times& out);

// "PRETTY_NAME" of /etc/os-release, then the kernel's name, release and machine.
void describe_system(char* out, size_t capacity);

// Values that cannot be read safely in a signal handler, taken once when the capture is armed.
void remember_process_constants();
int64_t remembered_page_size();
int remembered_processor_count();

}  // namespace crash
