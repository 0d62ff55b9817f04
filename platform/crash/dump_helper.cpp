#include "platform/crash/dump_helper.h"

#include "platform/crash/process_facts.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace crash {
namespace {

constexpr size_t kHelperStackSize = 256 * 1024;
// A helper that has not finished by then is ended (which releases the threads it stopped),
// and the crashing thread writes the dump itself.
constexpr unsigned kHelperSeconds = 10;

char* g_helper_stack_top = nullptr;

// What the helper is to do. It sees this (and every other byte of the process) as it was when
// it was started: it is a copy of the process, not a thread of it.
struct helper_job {
    int dump_fd;
    const fault_record* fault;
    pid_t process;
    int release_fd;  // one byte arrives once the helper may trace the process
    int release_writer;
};
helper_job g_job;

thread_state g_threads[kMaxThreads];
int g_pending_signals[kMaxThreads];  // a signal a thread stopped with, delivered again after
uint32_t g_thread_count;

struct attach_walk {
    pid_t faulting_thread;
    bool refused;
};

bool wait_for_stop(pid_t thread, int& status) {
    for (;;) {
        if (::waitpid(thread, &status, __WALL) >= 0) {
            return WIFSTOPPED(status);
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

// Stops one thread of the process and keeps its registers. A thread that ends meanwhile is left
// out; a refusal to trace fails the whole helper.
void attach_thread(pid_t thread, void* user) {
    auto& walk = *static_cast<attach_walk*>(user);
    if (thread == walk.faulting_thread || walk.refused || g_thread_count >= kMaxThreads) {
        return;
    }
    if (::ptrace(PTRACE_SEIZE, thread, nullptr, nullptr) != 0) {
        walk.refused = errno != ESRCH;
        return;
    }
    thread_state& state = g_threads[g_thread_count];
    int status = 0;
    if (::ptrace(PTRACE_INTERRUPT, thread, nullptr, nullptr) != 0 ||
        !wait_for_stop(thread, status) ||
        ::ptrace(PTRACE_GETREGS, thread, nullptr, &state.registers) != 0) {
        ::ptrace(PTRACE_DETACH, thread, nullptr, nullptr);
        return;
    }
    state.thread_id = thread;
    state.has_float_state = ::ptrace(PTRACE_GETFPREGS, thread, nullptr, &state.float_state) == 0;
    // A stop for a signal rather than for the interruption: the signal goes back on detach.
    const bool event_stop = (status >> 16) != 0;
    g_pending_signals[g_thread_count] = event_stop ? 0 : WSTOPSIG(status);
    ++g_thread_count;
}

void release_threads() {
    for (uint32_t i = 1; i < g_thread_count; ++i) {
        ::ptrace(PTRACE_DETACH, g_threads[i].thread_id, nullptr,
                 reinterpret_cast<void*>(static_cast<long>(g_pending_signals[i])));
    }
}

// The helper's body; its result is its exit status: 0 when the dump holds every thread.
int run_helper(void*) {
    // A copy of the crashed process, with its handlers: a fault of its own must end it, not
    // report a crash, and no handler of the application may run in it.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    for (int signal_number = 1; signal_number < SIGRTMIN; ++signal_number) {
        ::sigaction(signal_number, &default_action, nullptr);
    }
    sigset_t alarm_only;
    sigemptyset(&alarm_only);
    sigaddset(&alarm_only, SIGALRM);
    ::sigprocmask(SIG_UNBLOCK, &alarm_only, nullptr);
    ::alarm(kHelperSeconds);

    // Its copy of the writing end goes, so a crashing thread that ends early ends the wait.
    ::close(g_job.release_writer);
    char release = 0;
    while (::read(g_job.release_fd, &release, 1) < 0 && errno == EINTR) {
    }
    const fault_record& fault = *g_job.fault;
    thread_state_from_context(fault.thread_id, *fault.context, g_threads[0]);
    g_thread_count = 1;
    attach_walk walk{fault.thread_id, false};
    bool complete = for_each_thread_id(g_job.process, attach_thread, &walk) && !walk.refused;
    if (complete) {
        const dump_subject subject{g_job.process, &fault, g_threads, g_thread_count};
        complete = write_minidump(g_job.dump_fd, subject);
    }
    release_threads();
    return complete ? 0 : 1;
}

bool write_through_helper(int fd, const fault_record& fault) {
    if (g_helper_stack_top == nullptr) {
        return false;
    }
    int release[2];
    if (::pipe2(release, O_CLOEXEC) != 0) {
        return false;
    }
    g_job = {fd, &fault, ::getpid(), release[0], release[1]};
    // Not a thread (no shared memory, so nothing the crash left locked is touched twice) and
    // not fork (no fork handlers, none of the C library's locks); no exit signal, so no
    // SIGCHLD handler of the application sees it; untraced, should a debugger follow forks.
    const pid_t helper = ::clone(run_helper, g_helper_stack_top, CLONE_UNTRACED, nullptr);
    ::close(release[0]);
    if (helper < 0) {
        ::close(release[1]);
        return false;
    }
    // Where Yama allows tracing only by ancestors, the process names its helper; elsewhere the
    // call fails harmlessly.
    ::prctl(PR_SET_PTRACER, helper, 0, 0, 0);
    while (::write(release[1], "", 1) < 0 && errno == EINTR) {
    }
    ::close(release[1]);
    int status = 0;
    pid_t waited = -1;
    do {
        waited = ::waitpid(helper, &status, __WALL);
    } while (waited < 0 && errno == EINTR);
    ::prctl(PR_SET_PTRACER, 0, 0, 0, 0);
    return waited == helper && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

void prepare_dump_helper() {
    if (g_helper_stack_top != nullptr) {
        return;
    }
    void* stack = ::mmap(nullptr, kHelperStackSize, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack != MAP_FAILED) {
        g_helper_stack_top = static_cast<char*>(stack) + kHelperStackSize;
    }
}

dump_writer write_process_dump(int fd, const fault_record& fault) {
    if (write_through_helper(fd, fault)) {
        return dump_writer::helper_process;
    }
    // Whatever a helper left behind goes: the dump starts again from an empty file.
    if (::ftruncate(fd, 0) != 0) {
        return dump_writer::failed;
    }
    static thread_state faulting_thread;
    thread_state_from_context(fault.thread_id, *fault.context, faulting_thread);
    const dump_subject subject{::getpid(), &fault, &faulting_thread, 1};
    return write_minidump(fd, subject) ? dump_writer::crashing_thread : dump_writer::failed;
}

}  // namespace crash
