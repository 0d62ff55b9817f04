#pragma once

// The client's side of logging: one process-wide handle on the log plug-in's "ilog",
// `log_write` to format and hand over a line, and `log_scope` for entry and exit traces.
// Without an attached plug-in nothing is written and nothing fails.

#include <atomic>

#include "include/interface/ilog.h"

namespace vex::tt {

inline constexpr int LOG_LEVEL_ERROR = 521;
inline constexpr int LOG_LEVEL_LOAD_ERROR = 522;
inline constexpr int LOG_LEVEL_DB_ERROR = 524;
inline constexpr int LOG_LEVEL_WARNING = 1034;
inline constexpr int LOG_LEVEL_NOTICE = 1038;
inline constexpr int LOG_LEVEL_INFO = 1040;
// Scope traces are written at their level with this flag added.
inline constexpr int LOG_SCOPE_FLAG = 0x1000;
inline constexpr int LOG_LEVEL_SCOPE = 17;

// Longest message handed to the plug-in; longer ones are not written at all.
inline constexpr int LOG_MAX_TEXT = 30719;

class log_handle {
public:
    log_handle() = default;
    log_handle(const log_handle&) = delete;
    log_handle& operator=(const log_handle&) = delete;
    // Releases a logger still attached.
    ~log_handle();

    // Takes over the caller's reference to `logger`, releasing any logger held before.
    void attach(ilog* logger);
    // Releases the logger once every write already inside it has returned; writes that start
    // later find no logger. Call before its library is unloaded.
    void detach();

    ilog* logger() const { return logger_.load(std::memory_order_acquire); }
    bool attached() const { return attached_; }

private:
    friend int log_write(log_handle*, int, const char*, int, const char*, ...);

    std::atomic<ilog*> logger_{nullptr};
    bool attached_ = false;
    std::atomic<int> writers_{0};  // log_write calls between their look at logger_ and return
};

// The process-wide handle, created on first use and deleted at process exit; null after that,
// which log_write and log_scope take as "nothing to write".
log_handle* get_logger();

// Formats like printf and hands the text with its level, file and line to the plug-in. A
// disabled level returns 0 before anything is formatted. Returns the plug-in's result; a
// message that is empty gives 0 and one longer than LOG_MAX_TEXT gives -1, and neither is
// written.
int log_write(log_handle* handle, int level, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// Writes "enter into <name>" when constructed and "leaving <name>" when destroyed.
class log_scope {
public:
    log_scope(const char* name, int level) : name_(name), level_(level) {
        log_write(get_logger(), level_ + LOG_SCOPE_FLAG, __FILE__, __LINE__, "enter into %s",
                  name_);
    }
    ~log_scope() {
        log_write(get_logger(), level_ + LOG_SCOPE_FLAG, __FILE__, __LINE__, "leaving %s", name_);
    }
    log_scope(const log_scope&) = delete;
    log_scope& operator=(const log_scope&) = delete;

private:
    const char* name_;
    int level_;
};

}  // namespace vex::tt
