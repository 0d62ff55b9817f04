#include "qrx_client/foundation/crash/crash_reporter.h"

#include <atomic>
#include <exception>
#include <system_error>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/base/folders.h"
#include "platform/base/signal_stack.h"
#include "platform/crash/crash_codes.h"
#include "platform/crash/dump_helper.h"
#include "platform/crash/process_facts.h"
#include "platform/crash/signal_safe_text.h"
#include "qrx_client/foundation/crash/crash_log.h"

volatile sig_atomic_t CCrashReporter::handled = 0;
volatile sig_atomic_t CCrashReporter::exiting = 0;

namespace {

using crash::fixed_text;

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kPathCapacity = 4096;

// Texts prepared while the process is healthy. Each has two slots so that a change on one
// thread never tears what a crashing thread is reading: the writer fills the idle slot, then
// flips the index.
struct prepared_text {
    char slots[2][kPathCapacity] = {};
    std::atomic<int> current{0};

    void set(const std::string& value) {
        const int idle = 1 - current.load();
        fixed_text text(slots[idle], kPathCapacity);
        text.bytes(value.data(), value.size());
        current.store(idle);
    }
    const char* get() const { return slots[current.load()]; }
};

prepared_text g_crash_folder;
prepared_text g_report_program;
prepared_text g_program_path;
prepared_text g_report_tail;  // fields 6 to 10, each with its "|"

// The previous handlers: kept, never called.
struct sigaction g_previous_actions[sizeof kFatalSignals / sizeof kFatalSignals[0]];
std::terminate_handler g_previous_terminate = nullptr;

std::atomic<int> g_capture_done{0};

pid_t current_thread_id() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

crash::dump_writer write_dump_file(const char* path, const crash::fault_record& fault) {
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return crash::dump_writer::failed;  // the text and the report still go ahead
    }
    const crash::dump_writer writer = crash::write_process_dump(fd, fault);
    ::close(fd);
    return writer;
}

void start_error_report(const crash::fault_record& fault, const char* dump_path,
                        const char* text_path) {
    static char argument[4 * kPathCapacity + 256];
    fixed_text line(argument, sizeof argument);
    line.udec(fault.exception_code).ch('|').udec(fault.instruction_address).ch('|');
    line.str(dump_path).ch('|').str(text_path).ch('|').str(g_program_path.get()).ch('|');
    line.str(g_report_tail.get());

    const char* program = g_report_program.get();
    char* const argv[] = {const_cast<char*>(program), argument, nullptr};
    // _Fork, not fork: fork runs the process's fork handlers and takes the C library's locks
    // (malloc's among them), so a crash while one is held would hang here instead of ending.
    if (::_Fork() == 0) {
        // Detach from the dying process's group so the report outlives it, and unblock the
        // signal being handled: the new program would inherit the mask.
        ::setsid();
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execv(program, argv);
        ::_exit(127);  // a missing program: nothing is reported
    }
}

// After a report, or when there is nothing to report: the default action ends the process
// (and lets the system keep a core file where it is configured to).
void end_with_default_action(int signal_number) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
    ::raise(signal_number);
}

void on_fatal_signal(int signal_number, siginfo_t* info, void* context) {
    const auto* uc = static_cast<const ucontext_t*>(context);
    crash::fault_record fault{};
    fault.exception_code = crash::exception_code_for(signal_number, info->si_code);
    fault.signal_number = signal_number;
    fault.signal_code = info->si_code;
    fault.instruction_address = static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
    // Only a fault the kernel raised has an address; for a signal sent by a process (abort's
    // among them) the same bytes hold the sender's process and user ids.
    fault.fault_address =
        info->si_code > 0 ? reinterpret_cast<uint64_t>(info->si_addr) : fault.instruction_address;
    fault.thread_id = current_thread_id();
    fault.context = uc;
    crash_filter(fault);
    end_with_default_action(signal_number);
}

[[noreturn]] void on_terminate() {
    static ucontext_t uc;
    ::getcontext(&uc);
    crash::fault_record fault{};
    fault.exception_code = crash::kCodeCppException;
    // The process ends by the abort signal it raises itself, and a reader of the dump is told so.
    fault.signal_number = SIGABRT;
    fault.signal_code = SI_TKILL;
    fault.instruction_address = static_cast<uint64_t>(uc.uc_mcontext.gregs[REG_RIP]);
    fault.fault_address = fault.instruction_address;
    fault.thread_id = current_thread_id();
    fault.context = &uc;
    crash_filter(fault);
    end_with_default_action(SIGABRT);
    ::_exit(3);
}

}  // namespace

void CCrashReporter::set_crash_folder(const std::string& folder) {
    const bool has_separator = !folder.empty() && folder.back() == '/';
    g_crash_folder.set(has_separator ? folder.substr(0, folder.size() - 1) : folder);
}

void CCrashReporter::set_error_report_program(const std::string& path) {
    g_report_program.set(path);
}

void CCrashReporter::set_report_target(const std::string& upload_url, int proxy_type,
                                       const std::string& proxy_host, int proxy_port,
                                       const std::string& proxy_user) {
    std::string tail = upload_url + "|";
    if (proxy_type == 1 || proxy_type == 2) {
        tail += proxy_type == 1 ? "HTTP|" : "SOCKS|";
        tail += proxy_host + ":" + std::to_string(proxy_port) + "|";
        tail += proxy_user + "|";
    } else {
        tail += "NO|||";
    }
    tail += "|";  // the password field stays empty: it never goes on a command line
    g_report_tail.set(tail);
}

void get_program_path(std::string& path, std::string& folder) {
    path = platform::program_path();
    const size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void make_crash_file_names(char* dump_path, char* text_path, size_t capacity) {
    const crash_time when = crash_local_time();
    for (int i = 0; i < 2; ++i) {
        fixed_text name(i == 0 ? dump_path : text_path, capacity);
        name.str(g_crash_folder.get()).ch('/');
        name.dec(when.year).dec(when.month, 2).dec(when.day, 2).ch('-');
        name.dec(when.hour, 2).dec(when.minute, 2).dec(when.second, 2);
        name.str(i == 0 ? ".dmp" : ".txt");
    }
}

void crash_filter(const crash::fault_record& fault) {
    if (CCrashReporter::exiting) {
        return;
    }
    // Taken in one step: two threads faulting at the same moment would otherwise both report,
    // into the same files and through the same buffers.
    if (__atomic_exchange_n(&CCrashReporter::handled, 1, __ATOMIC_SEQ_CST) != 0) {
        // A second fault while the first is being reported: wait for the first to end the
        // process rather than end it under the report being written.
        for (int i = 0; i < 300 && g_capture_done.load() == 0; ++i) {
            struct timespec pause {
                0, 100 * 1000 * 1000
            };
            ::nanosleep(&pause, nullptr);
        }
        return;
    }

    static char dump_path[kPathCapacity];
    static char text_path[kPathCapacity];
    make_crash_file_names(dump_path, text_path, kPathCapacity);
    // Without a data folder there is nowhere to write: the files are never scattered into the
    // file system's root.
    if (g_crash_folder.get()[0] != '\0') {
        write_crash_log(text_path, crash_local_time());
        append_dump_writer(text_path, write_dump_file(dump_path, fault));
    }
    start_error_report(fault, dump_path, text_path);
    g_capture_done.store(1);
}

void install_crash_handler() {
    std::string program, folder;
    get_program_path(program, folder);
    g_program_path.set(program);
    g_report_program.set(folder + "/FaultPost");
    try {
        CCrashReporter::set_crash_folder(platform::data_folder());
    } catch (const std::system_error&) {
        CCrashReporter::set_crash_folder(std::string());  // armed, but with nowhere to write
    }
    // Until the settings give the upload address and the proxy, the line still carries its ten
    // fields: the report program refuses any other count, and it needs only the first five.
    CCrashReporter::set_report_target(std::string(), 0, std::string(), 0, std::string());
    crash::remember_process_constants();
    crash::prepare_dump_helper();
    remember_utc_offset();

    // The arming thread's own alternate stack; threads made through platform::create_thread
    // get theirs when they start.
    static const platform::signal_stack_scope arming_thread_stack;

    struct sigaction action {};
    action.sa_sigaction = on_fatal_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
        ::sigaction(kFatalSignals[i], &action, &g_previous_actions[i]);
    }
    g_previous_terminate = std::set_terminate(on_terminate);
}
