// A program that arms the crash capture and then fails in the way its first argument names, so
// that tests can open its dump as a developer who receives it would.
//
//   crash_probe <fault> <crash folder> <report program> [deny-tracing]
//
// Every fault happens three calls deep: probe_outer, probe_middle, probe_inner. "deny-tracing"
// makes ptrace fail as a container's seccomp policy does, so the dump helper cannot run.

#include "qrx_client/foundation/crash/crash_reporter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "platform/base/signal_stack.h"

namespace {

int* volatile g_null = nullptr;
volatile int g_zero = 0;
volatile int g_sink = 0;
// What the busy threads count, each tick, so their loops stay real work.
std::atomic<long> g_busy_ticks{0};

enum class fault { null_write, protected_write, abort, divide, uncaught_exception, overflow };

// Each call keeps a page of its own on the stack until the stack runs out.
__attribute__((noinline)) int probe_recurse(int depth) {
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    if (depth == -1) {
        return 0;
    }
    return probe_recurse(depth + 1) + frame[0];
}

// The faults themselves, without the sanitizers' checks: they would report the null write and
// the division by zero themselves instead of letting the processor fault.
__attribute__((noinline, no_sanitize("address", "undefined"))) void probe_inner(fault kind) {
    switch (kind) {
        case fault::null_write: *g_null = 1; break;
        case fault::protected_write: {
            // A page the process may read but not write.
            void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (page != MAP_FAILED) {
                *static_cast<volatile int*>(page) = 1;
            }
            break;
        }
        case fault::abort: std::abort();
        case fault::divide: g_sink = 7 / g_zero; break;
        case fault::uncaught_exception: throw std::runtime_error("nobody catches this");
        case fault::overflow: g_sink = probe_recurse(0); break;
    }
}

__attribute__((noinline)) void probe_middle(fault kind) {
    probe_inner(kind);
    g_sink = g_sink + 1;
}

__attribute__((noinline)) void probe_outer(fault kind) {
    probe_middle(kind);
    g_sink = g_sink + 1;
}

std::atomic<int> g_running{0};

__attribute__((noinline)) void probe_busy_thread() {
    g_running.fetch_add(1);
    for (;;) {
        struct timespec pause {
            0, 1000 * 1000
        };
        ::nanosleep(&pause, nullptr);
        g_busy_ticks.fetch_add(1, std::memory_order_relaxed);
    }
}

// A data file mapped from its start, as a program maps what it reads: no module of the dump.
bool map_data_file(const std::string& folder) {
    const std::string path = folder + "/mapped.dat";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const std::string content(4096, 'x');
    const bool written = fd >= 0 && ::write(fd, content.data(), content.size()) ==
                                        static_cast<ssize_t>(content.size());
    const bool mapped =
        written && ::mmap(nullptr, content.size(), PROT_READ, MAP_PRIVATE, fd, 0) != MAP_FAILED;
    if (fd >= 0) {
        ::close(fd);
    }
    return mapped;
}

// ptrace fails with EPERM from here on, for this process and any it starts.
bool deny_tracing() {
    struct sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_ptrace, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog filter {
        static_cast<unsigned short>(sizeof program / sizeof program[0]), program
    };
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        return 2;
    }
    const std::string kind = argv[1];
    install_crash_handler();
    CCrashReporter::set_crash_folder(argv[2]);
    CCrashReporter::set_error_report_program(argv[3]);
    if (!map_data_file(argv[2])) {
        return 3;
    }
    if (argc > 4 && std::strcmp(argv[4], "deny-tracing") == 0 && !deny_tracing()) {
        return 3;
    }
    if (kind == "null-write") {
        probe_outer(fault::null_write);
    } else if (kind == "protected-write") {
        probe_outer(fault::protected_write);
    } else if (kind == "abort") {
        probe_outer(fault::abort);
    } else if (kind == "divide") {
        probe_outer(fault::divide);
    } else if (kind == "uncaught-exception") {
        probe_outer(fault::uncaught_exception);
    } else if (kind == "worker") {
        // Three threads keep running while a fourth faults; the main thread waits for it.
        for (int i = 0; i < 3; ++i) {
            std::thread(probe_busy_thread).detach();
        }
        while (g_running.load() < 3) {
            std::this_thread::yield();
        }
        std::thread([] { probe_outer(fault::null_write); }).join();
    } else if (kind == "overflow") {
        // A thread of the client's kind: a stack with a guard page below it, and an alternate
        // signal stack for the handler.
        std::thread([] {
            const platform::signal_stack_scope signal_stack;
            probe_outer(fault::overflow);
        }).join();
    }
    return 1;
}
