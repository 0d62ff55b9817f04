/*
 * Gathers facts about the process and the machine from /proc and /etc without the heap, stdio or
 * locks, using fixed buffers and the signal-safe text helpers. Each source is handled in one of
 * three ways: read whole into a static buffer and searched by key, walked line by line with
 * line_reader, or listed with raw getdents64. The module walk is built on the mapping walk.
 * for_each_mapping parses each maps line, and walk_module_mapping folds consecutive mappings of
 * one file into a single module. Figures that need sysconf use whatever remember_process_constants
 * last stored, or else the initial values below.
 */
#include "platform/crash/process_facts.h"

#include "platform/crash/signal_safe_text.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace crash {
namespace {

// These initial values hold until remember_process_constants replaces them. g_boot_time stays -1
// when /proc/stat has no btime line, and read_process_times then reports the start time as -1.
int64_t g_page_size = 4096;
int g_processor_count = 1;
int64_t g_clock_ticks = 100;
int64_t g_boot_time = -1;  // seconds since the epoch

// Enough for /proc/self/status, /proc/meminfo and os-release.
constexpr size_t kSmallFile = 16384;

// A line-by-line reader of a /proc file with a fixed buffer; lines longer than the buffer are
// cut, which only ever shortens a path.
class line_reader {
public:
    // A failed open leaves fd_ negative, which ok() reports. Even so, next() would then just
    // return null, because its read fails.
    explicit line_reader(const char* path) : fd_(::open(path, O_RDONLY | O_CLOEXEC)) {}
    ~line_reader() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    line_reader(const line_reader&) = delete;
    line_reader& operator=(const line_reader&) = delete;

    bool ok() const { return fd_ >= 0; }

    // The next line without its line feed, NUL-terminated; null at the end.
    const char* next() {
        // The loop scans the buffered bytes for a line feed, slides the unread tail to the front,
        // and reads more. A returned line stays valid only until the next call, which may move or
        // overwrite its bytes.
        for (;;) {
            for (size_t i = start_; i < filled_; ++i) {
                if (buffer_[i] == '\n') {
                    buffer_[i] = '\0';
                    const char* line = buffer_ + start_;
                    start_ = i + 1;
                    return line;
                }
            }
            // For example, with 100 bytes filled and the line feed last consumed at index 59,
            // start_ is 60, and the 40 unread bytes move to offsets 0 to 39.
            if (start_ > 0) {
                size_t rest = filled_ - start_;
                for (size_t i = 0; i < rest; ++i) {
                    buffer_[i] = buffer_[start_ + i];
                }
                filled_ = rest;
                start_ = 0;
            }
            // One byte is always reserved for the terminating NUL. A full buffer with no line feed
            // is returned whole as a line, and the rest of that long line comes back as the next
            // one.
            if (filled_ + 1 >= sizeof buffer_) {  // an over-long line: hand it over cut
                buffer_[filled_] = '\0';
                filled_ = 0;
                return buffer_;
            }
            ssize_t got = ::read(fd_, buffer_ + filled_, sizeof buffer_ - 1 - filled_);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            // On end of file or a read error, a last line without a line feed is still returned
            // once, and the call after that returns null.
            if (got <= 0) {
                if (filled_ == 0) {
                    return nullptr;
                }
                buffer_[filled_] = '\0';
                filled_ = 0;
                return buffer_;
            }
            filled_ += static_cast<size_t>(got);
        }
    }

private:
    int fd_;
    char buffer_[8192];
    size_t start_ = 0;
    size_t filled_ = 0;
};

struct maps_line {
    uint64_t start;
    uint64_t end;
    bool readable;
    uint64_t offset;
    const char* path;  // empty for anonymous mappings
};

// Parses "start-end perms offset dev inode path". For example, "7f00-7f80 r-xp 00001000 08:01 42
// /lib/x.so" gives start 0x7f00, end 0x7f80, readable, offset 0x1000 and the path. A line without
// the dash, or without the space after the range, is rejected.
bool parse_maps_line(const char* line, maps_line& out) {
    const char* cursor = line;
    out.start = parse_unsigned(cursor, 16);
    if (*cursor++ != '-') {
        return false;
    }
    out.end = parse_unsigned(cursor, 16);
    if (*cursor++ != ' ') {
        return false;
    }
    // Only the first permission letter is looked at; the rest of the perms field is skipped.
    out.readable = *cursor == 'r';
    while (*cursor != '\0' && *cursor != ' ') {
        ++cursor;
    }
    ++cursor;
    out.offset = parse_unsigned(cursor, 16);
    // device and inode, then the path after the padding
    for (int field = 0; field < 2; ++field) {
        while (*cursor == ' ') {
            ++cursor;
        }
        while (*cursor != '\0' && *cursor != ' ') {
            ++cursor;
        }
    }
    // When there is no path, the cursor ends on the terminating NUL, so anonymous mappings get an
    // empty path.
    while (*cursor == ' ') {
        ++cursor;
    }
    out.path = cursor;
    return true;
}

// Exact equality: it stops at the first difference or at the end of a, then compares the
// characters there, so a prefix of b is not equal to b.
bool same_text(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// Fields of /proc/<...>/stat after the command name, counted from 3 (the state).
bool read_stat_fields(const char* path, int64_t* fields, int first, int last) {
    // The stat line is read into 1 KiB, and anything past that is dropped. An empty read (0 bytes)
    // counts as failure, like an open error.
    char buf[1024];
    if (read_small_file(path, buf, sizeof buf) <= 0) {
        return false;
    }
    const char* cursor = buf;
    const char* close = nullptr;
    // Keeps the last ')' found anywhere in the line.
    for (const char* p = buf; *p != '\0'; ++p) {
        if (*p == ')') {
            close = p;  // the command name may itself hold ')': the last one ends it
        }
    }
    if (close == nullptr) {
        return false;
    }
    // Skips ") " to land on field 3. With first=18 and last=19, fields 3 to 17 are parsed and
    // thrown away, field 18 goes to fields[0] and field 19 to fields[1]. A field with no digits,
    // such as the state letter, is stored as -1. If the text ends early, the remaining slots keep
    // the defaults the caller set.
    cursor = close + 2;
    for (int field = 3; field <= last && *cursor != '\0'; ++field) {
        bool negative = *cursor == '-';
        if (negative) {
            ++cursor;
        }
        const char* before = cursor;
        int64_t value = static_cast<int64_t>(parse_unsigned(cursor, 10));
        if (field >= first) {
            fields[field - first] = cursor == before ? -1 : (negative ? -value : value);
        }
        while (*cursor != '\0' && *cursor != ' ') {
            ++cursor;
        }
        if (*cursor == ' ') {
            ++cursor;
        }
    }
    return true;
}

}  // namespace

// Each sysconf result is kept only when it is positive; otherwise the initial value stays. The
// btime line of /proc/stat gives the boot time in seconds since the epoch, which
// read_process_times adds to a process's start offset.
void remember_process_constants() {
    long page = ::sysconf(_SC_PAGESIZE);
    if (page > 0) {
        g_page_size = page;
    }
    long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
    if (cpus > 0) {
        g_processor_count = static_cast<int>(cpus);
    }
    long ticks = ::sysconf(_SC_CLK_TCK);
    if (ticks > 0) {
        g_clock_ticks = ticks;
    }
    line_reader stat("/proc/stat");
    while (const char* line = stat.ok() ? stat.next() : nullptr) {
        if (starts_with(line, "btime ")) {
            const char* cursor = line + 6;
            g_boot_time = static_cast<int64_t>(parse_unsigned(cursor, 10));
        }
    }
}

int64_t remembered_page_size() { return g_page_size; }
int remembered_processor_count() { return g_processor_count; }

// Lines that fail to parse are skipped. The path handed to the callback points into the reader's
// buffer and changes with the next line.
bool for_each_mapping(pid_t pid, mapping_callback callback, void* user) {
    char path[64];
    fixed_text maps_path(path, sizeof path);
    maps_path.str("/proc/").dec(pid).str("/maps");
    line_reader maps(path);
    if (!maps.ok()) {
        return false;
    }
    while (const char* line = maps.next()) {
        maps_line entry{};
        if (parse_maps_line(line, entry)) {
            callback({entry.start, entry.end, entry.offset, entry.readable, entry.path}, user);
        }
    }
    return true;
}

namespace {

// The module in progress: current spans from its offset-0 mapping to the latest mapping of the
// same file. path holds a copy of the file name, because the mapping's own path is overwritten by
// the next maps line.
struct module_walk {
    module_callback callback;
    void* user;
    char path[4096];
    mapped_module current;
    bool open;

    // Reports the open module, if there is one, exactly once.
    void close() {
        if (open) {
            callback(current, user);
            open = false;
        }
    }
};

void walk_module_mapping(const memory_mapping& mapping, void* user) {
    auto& walk = *static_cast<module_walk*>(user);
    // Mappings whose path does not start with '/' (anonymous memory and bracketed names) neither
    // extend nor end the open module. So a file's mappings with anonymous memory between them
    // still form one module.
    if (mapping.path[0] != '/') {
        return;
    }
    // For example, mappings of one library at 0x1000, 0x3000 and 0x5000-0x6000, with only
    // anonymous memory between them, give one module from 0x1000 to 0x6000.
    if (walk.open && same_text(mapping.path, walk.path)) {
        walk.current.end = mapping.end;
        return;
    }
    // A different file ends the open module before the new mapping is considered.
    walk.close();
    if (mapping.offset != 0) {
        return;  // a file mapped from its middle is data, not a module
    }
    fixed_text path(walk.path, sizeof walk.path);
    path.str(mapping.path);
    walk.current = {mapping.start, mapping.end, walk.path};
    walk.open = true;
}

}  // namespace

bool for_each_module(module_callback callback, void* user) {
    // The walk state is static, so its 4 KiB path buffer is not on the stack. Each call resets
    // callback, user and open, and the final close reports the last module.
    static module_walk walk;
    walk.callback = callback;
    walk.user = user;
    walk.open = false;
    if (!for_each_mapping(::getpid(), walk_module_mapping, &walk)) {
        return false;
    }
    walk.close();
    return true;
}

// Returns false only when /proc/self/status cannot be read. A missing thread count stays -1,
// priority stays -1 and nice stays kNiceUnknown when stat cannot be parsed.
bool read_process_figures(process_figures& out) {
    static char status[kSmallFile];
    if (read_small_file("/proc/self/status", status, sizeof status) <= 0) {
        return false;
    }
    fixed_text name(out.name, sizeof out.name);
    name.clear();
    // The name is taken only when status begins with the Name: line, and it is cut at the size of
    // out.name.
    if (starts_with(status, "Name:")) {
        const char* cursor = status + 5;
        while (*cursor == '\t' || *cursor == ' ') {
            ++cursor;
        }
        while (*cursor != '\0' && *cursor != '\n') {
            name.ch(*cursor++);
        }
    }
    out.pid = ::getpid();
    out.parent_pid = ::getppid();
    out.thread_count = find_status_number(status, "Threads");
    // -1 is a nice value like any other, so an unread one is told by a value outside the range.
    int64_t priority_nice[2] = {-1, kNiceUnknown};
    read_stat_fields("/proc/self/stat", priority_nice, 18, 19);
    out.priority = priority_nice[0];
    out.nice = priority_nice[1];
    return true;
}

namespace {

// Calls `visit` with the name of every entry of a folder but "." and ".." (getdents64 straight
// from the kernel: opendir allocates). False when the folder cannot be opened.
template <class Visit>
bool for_each_directory_entry(const char* path, Visit visit) {
    int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    alignas(8) char buf[4096];
    for (;;) {
        // getdents64 fills buf with variable-length records. A return of 0 means the end and a
        // negative one an error; both end the listing, and true is still returned.
        long got = ::syscall(SYS_getdents64, fd, buf, sizeof buf);
        if (got <= 0) {
            break;
        }
        for (long offset = 0; offset < got;) {
            auto* entry = reinterpret_cast<struct dirent64*>(buf + offset);
            // Each record's d_reclen gives the distance to the next record, padding included.
            offset += entry->d_reclen;
            // Names beginning with '.' are skipped, which drops "." and "..".
            if (entry->d_name[0] != '.') {
                visit(entry->d_name);
            }
        }
    }
    ::close(fd);
    return true;
}

int64_t count_directory_entries(const char* path) {
    int64_t count = 0;
    // Returns -1 when the folder cannot be opened. For /proc/self/fd the count includes the
    // descriptor opened to list it.
    return for_each_directory_entry(path, [&count](const char*) { ++count; }) ? count : -1;
}

}  // namespace

bool read_memory_figures(memory_figures& out) {
    static char status[kSmallFile];
    if (read_small_file("/proc/self/status", status, sizeof status) <= 0) {
        return false;
    }
    // status gives these figures in kB, so "VmRSS: 2048" becomes 2097152 bytes. A missing key
    // stays -1.
    auto kilobytes = [](int64_t value) { return value < 0 ? -1 : value * 1024; };
    out.peak_resident = kilobytes(find_status_number(status, "VmHWM"));
    out.resident = kilobytes(find_status_number(status, "VmRSS"));
    out.peak_virtual = kilobytes(find_status_number(status, "VmPeak"));
    out.swapped = kilobytes(find_status_number(status, "VmSwap"));
    out.page_tables = kilobytes(find_status_number(status, "VmPTE"));
    int64_t faults[3] = {-1, -1, -1};  // minflt, cminflt, majflt
    read_stat_fields("/proc/self/stat", faults, 10, 12);
    // Sums minor and major faults of this process (stat fields 10 and 12) and ignores field 11,
    // which counts children. An unread major count adds 0.
    out.page_faults = faults[0] < 0 ? -1 : faults[0] + (faults[2] < 0 ? 0 : faults[2]);
    out.open_files = count_directory_entries("/proc/self/fd");
    return true;
}

bool read_system_figures(system_figures& out) {
    static char meminfo[kSmallFile];
    if (read_small_file("/proc/meminfo", meminfo, sizeof meminfo) <= 0) {
        return false;
    }
    const int64_t page = g_page_size;
    // meminfo gives kB. For example, MemTotal 16384 kB with 4096-byte pages gives 16384 * 1024 /
    // 4096 = 4096 pages. The page size is the one last remembered.
    auto pages = [&](const char* key) {
        int64_t kb = find_status_number(meminfo, key);
        return kb < 0 ? -1 : kb * 1024 / page;
    };
    out.commit_total_pages = pages("Committed_AS");
    out.commit_limit_pages = pages("CommitLimit");
    out.physical_total_pages = pages("MemTotal");
    out.physical_available_pages = pages("MemAvailable");
    out.cache_pages = pages("Cached");
    out.kernel_total_pages = pages("Slab");
    out.kernel_reclaimable_pages = pages("SReclaimable");
    out.kernel_unreclaimable_pages = pages("SUnreclaim");
    out.page_size = page;
    char file_nr[128];
    out.open_files = -1;
    if (read_small_file("/proc/sys/fs/file-nr", file_nr, sizeof file_nr) > 0) {
        const char* cursor = file_nr;
        // Takes the first number of file-nr, the machine-wide count of allocated file handles; it
        // stays -1 when the file cannot be read.
        out.open_files = static_cast<int64_t>(parse_unsigned(cursor, 10));
    }
    return true;
}

bool for_each_thread(thread_callback callback, void* user) {
    // Entries whose names do not start with a digit are skipped. Priority and nice stay -1 when
    // that thread's stat cannot be read.
    return for_each_directory_entry("/proc/self/task", [&](const char* name) {
        const char* cursor = name;
        if (*cursor < '0' || *cursor > '9') {
            return;
        }
        thread_figures thread{static_cast<pid_t>(parse_unsigned(cursor, 10)), -1, -1};
        char path[64];
        fixed_text stat_path(path, sizeof path);
        stat_path.str("/proc/self/task/").dec(thread.tid).str("/stat");
        int64_t priority_nice[2] = {-1, -1};
        read_stat_fields(path, priority_nice, 18, 19);
        thread.priority = priority_nice[0];
        thread.nice = priority_nice[1];
        callback(thread, user);
    });
}

bool for_each_thread_id(pid_t pid, thread_id_callback callback, void* user) {
    char path[64];
    fixed_text task_path(path, sizeof path);
    task_path.str("/proc/").dec(pid).str("/task");
    return for_each_directory_entry(path, [&](const char* name) {
        const char* cursor = name;
        if (*cursor >= '0' && *cursor <= '9') {
            callback(static_cast<pid_t>(parse_unsigned(cursor, 10)), user);
        }
    });
}

// Fields 14 to 22 map to indices 0 to 8: utime is fields[0], stime fields[1] and starttime
// fields[8], all in clock ticks. Division truncates, so 250 ticks at 100 per second is 2 seconds.
// starttime counts ticks since boot, so adding it to btime gives the start in epoch seconds.
bool read_process_times(pid_t pid, process_times& out) {
    char path[64];
    fixed_text stat_path(path, sizeof path);
    stat_path.str("/proc/").dec(pid).str("/stat");
    // utime, stime, cutime, cstime, priority, nice, num_threads, itrealvalue, starttime
    int64_t fields[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    if (!read_stat_fields(path, fields, 14, 22) || fields[0] < 0 || fields[1] < 0 ||
        fields[8] < 0 || g_clock_ticks <= 0) {
        return false;
    }
    out.user_seconds = fields[0] / g_clock_ticks;
    out.kernel_seconds = fields[1] / g_clock_ticks;
    out.started = g_boot_time < 0 ? -1 : g_boot_time + fields[8] / g_clock_ticks;
    return true;
}

// Writes PRETTY_NAME with its quotes removed and a space, then sysname, release and machine
// separated by spaces. Either part is left out when it cannot be read, and the whole text is cut
// to capacity.
void describe_system(char* out, size_t capacity) {
    fixed_text text(out, capacity);
    static char os_release[kSmallFile];
    if (read_small_file("/etc/os-release", os_release, sizeof os_release) > 0 &&
        find_assignment(os_release, "PRETTY_NAME", text)) {
        text.ch(' ');
    }
    struct utsname names {};
    if (::uname(&names) == 0) {
        text.str(names.sysname).ch(' ').str(names.release).ch(' ').str(names.machine);
    }
}

}  // namespace crash
