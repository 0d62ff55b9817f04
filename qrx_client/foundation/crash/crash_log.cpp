/*
 * Writes the crash text from inside the fatal-signal path. remember_utc_offset must run while the
 * process is healthy, because crash_local_time only adds the offset it stored. write_crash_log
 * writes the header and then one section after another through one piece_writer, with each piece
 * cleared, filled and written before the next. The module and thread sections come from callbacks
 * that receive the writer through a void pointer. append_dump_writer later adds one line to the
 * same file.
 */
#include "qrx_client/foundation/crash/crash_log.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "platform/crash/process_facts.h"
#include "platform/crash/signal_safe_text.h"

namespace {

using crash::fixed_text;

// Seconds east of UTC, stored by remember_utc_offset. It stays 0 if that was never called or if
// localtime_r failed.
long g_utc_offset_seconds = 0;

// One piece of text at a time, as the format is written: a longer piece is cut at 4095 bytes.
class piece_writer {
public:
    explicit piece_writer(int fd) : fd_(fd), text_(buffer_, sizeof buffer_) {}
    // Each piece must start with begin, which empties the buffer, and finish with end, which
    // writes it. A piece that never reaches end is lost.
    fixed_text& begin() {
        text_.clear();
        return text_;
    }
    void end() { crash::write_all(fd_, text_.c_str(), text_.size()); }
    void line(const char* literal) {
        begin().str(literal);
        end();
    }

private:
    int fd_;
    char buffer_[4096];
    fixed_text text_;
};

// A failing read of the system is reported on standard output, never in the crash text.
void warn(const char* call, int error) {
    char buffer[512];
    fixed_text text(buffer, sizeof buffer);
    // Can give null for an unknown error number, hence the fallback text below.
    const char* description = strerrordesc_np(error);
    text.str("\n  WARNING: ").str(call).str(" failed with error ").dec(error).str(" (");
    text.str(description ? description : "unknown error").str(")");
    crash::write_all(STDOUT_FILENO, text.c_str(), text.size());
}

void write_process_section(piece_writer& out, const crash::process_figures& process) {
    out.line("\r\n\r\n=====================================================\r\n");
    out.begin().str("PROCESS NAME:  ").str(process.name);
    out.end();
    out.line("\r\n-----------------------------------------------------");
    // The pid goes out as eight hex digits.
    out.begin().str("\r\n  process ID        = 0x").hex(static_cast<uint32_t>(process.pid), 8);
    out.end();
    out.begin().str("\r\n  thread count      = ").dec(process.thread_count);
    out.end();
    out.begin()
        .str("\r\n  parent process ID = 0x")
        .hex(static_cast<uint32_t>(process.parent_pid), 8);
    out.end();
    out.begin().str("\r\n  Priority Base     = ").dec(process.priority);
    out.end();
    if (process.nice != crash::kNiceUnknown) {  // the nice value stands in for the priority class
        out.begin().str("\r\n  Priority Class    = ").dec(process.nice);
        out.end();
    }
}

void write_system_section(piece_writer& out) {
    out.line("\r\n\r\n  --Operating System Info--");
    char description[512];
    crash::describe_system(description, sizeof description);
    if (description[0] != '\0') {
        out.begin().str("\r\n\r\n     ").str(description).str(", 64-bit");
        out.end();
    }
}

// A negative byte figure prints as 0. Others are truncated, so 5000 bytes shows "4 K".
void kilobyte_line(piece_writer& out, const char* label, int64_t bytes) {
    out.begin().str(label).dec(bytes < 0 ? 0 : bytes / 1024).str(" K");
    out.end();
}

void write_memory_section(piece_writer& out) {
    out.line("\r\n\r\n  --Memory Info--");
    crash::memory_figures memory{};
    if (!crash::read_memory_figures(memory)) {
        warn("read of /proc/self/status", errno);
        return;  // as on a failed open of the process: the handle section is left out too
    }
    out.begin().str("\r\n\r\n     PageFaultCount             = ").dec(memory.page_faults);
    out.end();
    kilobyte_line(out, "\r\n     PeakWorkingSetSize         = ", memory.peak_resident);
    kilobyte_line(out, "\r\n     WorkingSetSize             = ", memory.resident);
    kilobyte_line(out, "\r\n     PageTableSize              = ", memory.page_tables);
    kilobyte_line(out, "\r\n     PagefileUsage              = ", memory.swapped);
    kilobyte_line(out, "\r\n     PeakVirtualSize            = ", memory.peak_virtual);
    out.line("\r\n\r\n  --Handle Info--");
    out.begin().str("\r\n\r\n     Open File Count            = ").dec(memory.open_files);
    out.end();
}

void write_performance_section(piece_writer& out) {
    out.line("\r\n\r\n  --System Performance Info--");
    crash::system_figures system{};
    if (!crash::read_system_figures(system)) {
        warn("read of /proc/meminfo", errno);
        return;
    }
    // The labels and their page counts, printed in this order without conversion.
    const struct {
        const char* label;
        int64_t value;
    } lines[] = {
        {"\r\n\r\n     CommitTotal       = ", system.commit_total_pages},
        {"\r\n     CommitLimit       = ", system.commit_limit_pages},
        {"\r\n     PhysicalTotal     = ", system.physical_total_pages},
        {"\r\n     PhysicalAvailable = ", system.physical_available_pages},
        {"\r\n     SystemCache       = ", system.cache_pages},
        {"\r\n     KernelTotal       = ", system.kernel_total_pages},
        {"\r\n     KernelPaged       = ", system.kernel_reclaimable_pages},
        {"\r\n     KernelNonpaged    = ", system.kernel_unreclaimable_pages},
        {"\r\n     PageSize          = ", system.page_size},
        {"\r\n     HandleCount       = ", system.open_files},
    };
    for (const auto& line : lines) {
        out.begin().str(line.label).dec(line.value);
        out.end();
    }
}

struct module_section_state {
    piece_writer* out;
    pid_t pid;
};

// `user` is a module_section_state, because each module line also needs the pid.
void write_module(const crash::mapped_module& module, void* user) {
    auto* state = static_cast<module_section_state*>(user);
    piece_writer& out = *state->out;
    const char* name = module.path;
    // The name is whatever follows the last "/". "/usr/lib/libc.so.6" gives "libc.so.6", and a
    // path without a slash is used whole.
    for (const char* p = module.path; *p != '\0'; ++p) {
        if (*p == '/') {
            name = p + 1;
        }
    }
    out.begin().str("\r\n\r\n     MODULE NAME:     ").str(name);
    out.end();
    out.begin().str("\r\n     executable     = ").str(module.path);
    out.end();
    out.begin().str("\r\n     process ID     = 0x").hex(static_cast<uint32_t>(state->pid), 8);
    out.end();
    out.begin().str("\r\n     base address   = 0x").hex(module.base, 8);
    out.end();
    // The mapped size in bytes, end minus base.
    out.begin().str("\r\n     base size      = ").udec(module.end - module.base);
    out.end();
    // The version label is written with no value after it.
    out.line("\r\n     version        = ");
}

void write_thread(const crash::thread_figures& thread, void* user) {
    // Here `user` is the piece_writer itself, since thread lines need nothing else.
    piece_writer& out = *static_cast<piece_writer*>(user);
    out.begin().str("\r\n\r\n     THREAD ID      = 0x").hex(static_cast<uint32_t>(thread.tid), 8);
    out.end();
    out.begin().str("\r\n     base priority  = ").dec(thread.priority);
    out.end();
    out.begin().str("\r\n     delta priority = ").dec(thread.nice);
    out.end();
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civil_from_days(long days, int& year, int& month, int& day) {
    // Shifts the count so that years start on March 1, which puts the leap day at a year's end. An
    // era is 400 years, or 146097 days. Days 0 gives era 4, day_of_era 135080, year_of_era 369,
    // day_of_year 306, month_index 10, and so 1970-01-01.
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long day_of_era = days - era * 146097;
    const long year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const long month_index = (5 * day_of_year + 2) / 153;
    day = static_cast<int>(day_of_year - (153 * month_index + 2) / 5 + 1);
    month = static_cast<int>(month_index < 10 ? month_index + 3 : month_index - 9);
    year = static_cast<int>(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace

// localtime_r may take the C library's time-zone lock, so it runs at arming time and never in the
// handler.
void remember_utc_offset() {
    time_t now = time(nullptr);
    struct tm local {};
    if (localtime_r(&now, &local) != nullptr) {
        g_utc_offset_seconds = local.tm_gmtoff;
    }
}

// A later change of offset, such as a move to summer time, is not seen: the offset from arming is
// used.
crash_time crash_local_time() {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const long seconds = static_cast<long>(now.tv_sec) + g_utc_offset_seconds;
    long days = seconds / 86400;
    long in_day = seconds % 86400;
    // Division truncates toward zero. At -1 seconds, days is 0 and in_day is -1, which becomes
    // 86399 on day -1, or 1969-12-31 23:59:59.
    if (in_day < 0) {
        in_day += 86400;
        --days;
    }
    crash_time when{};
    civil_from_days(days, when.year, when.month, when.day);
    when.hour = static_cast<int>(in_day / 3600);
    when.minute = static_cast<int>(in_day / 60 % 60);
    when.second = static_cast<int>(in_day % 60);
    return when;
}

void write_crash_log(const char* path, const crash_time& when) {
    // Replaces any earlier file of that name, readable by the owner only.
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    piece_writer out(fd);
    out.begin()
        .str("*** Crash logging started: ")
        .dec(when.year, 4)
        .ch('-')
        .dec(when.month, 2)
        .ch('-')
        .dec(when.day, 2)
        .ch(' ')
        .dec(when.hour, 2)
        .ch(':')
        .dec(when.minute, 2)
        .ch(':')
        .dec(when.second, 2)
        .str(" ,This log file collected some information. ***");
    out.end();

    // Only the crashed process is described: other processes on the machine are none of the
    // report's business. Without its entry there is no process to describe, and the sections
    // about it are left out with its header.
    crash::process_figures process{};
    if (!crash::read_process_figures(process)) {
        warn("read of /proc/self/status", errno);
        ::close(fd);
        return;
    }
    write_process_section(out, process);
    write_system_section(out);
    write_memory_section(out);
    write_performance_section(out);
    out.line("\r\n\r\n  --Module Info--");
    // Passes the writer and the pid together to write_module.
    module_section_state modules{&out, process.pid};
    if (!crash::for_each_module(write_module, &modules)) {
        warn("read of /proc/self/maps", errno);
    }
    out.line("\r\n\r\n  --Thread Info--");
    // A failed listing adds a warning to standard output and still closes the file.
    if (!crash::for_each_thread(write_thread, &out)) {
        warn("listing of /proc/self/task", errno);
    }
    ::close(fd);
}

void append_dump_writer(const char* path, crash::dump_writer writer) {
    // No O_CREAT: the line is added only to a text that write_crash_log already created.
    int fd = ::open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    piece_writer out(fd);
    out.line("\r\n\r\n  --Minidump Info--");
    // Stays the text for dump_writer::failed, which the switch leaves unchanged.
    const char* kind = "none (the dump file could not be written)";
    switch (writer) {
        case crash::dump_writer::helper_process: kind = "helper process (every thread)"; break;
        case crash::dump_writer::crashing_thread:
            kind = "crashing thread (itself only: the helper could not trace the process)";
            break;
        case crash::dump_writer::failed: break;
    }
    out.begin().str("\r\n\r\n     written by     = ").str(kind);
    out.end();
    ::close(fd);
}
