#include "qrx_client/foundation/component/log_handle.h"

#include <cstdarg>
#include <cstdio>
#include <thread>

#include "qrx_client/foundation/kq/process_instance.h"

namespace vex::tt {

log_handle::~log_handle() { detach(); }

void log_handle::attach(ilog* logger) {
    detach();
    logger_.store(logger, std::memory_order_release);
    attached_ = true;
}

void log_handle::detach() {
    // Writers count themselves before they read logger_; once it reads null, only those
    // counted earlier can still hold the old logger, and they are waited for.
    ilog* logger = logger_.exchange(nullptr);
    while (writers_.load() > 0) {
        std::this_thread::yield();
    }
    if (attached_ && logger != nullptr) {
        logger->release();
    }
    attached_ = false;
}

log_handle* get_logger() { return process_instance<log_handle>::get(); }

namespace {

// Counts a log_write as a user of the handle's logger for as long as it may call into it.
class writer_count {
public:
    explicit writer_count(std::atomic<int>* writers) : writers_(writers) {
        if (writers_ != nullptr) {
            ++*writers_;
        }
    }
    ~writer_count() {
        if (writers_ != nullptr) {
            --*writers_;
        }
    }
    writer_count(const writer_count&) = delete;
    writer_count& operator=(const writer_count&) = delete;

private:
    std::atomic<int>* writers_;
};

}  // namespace

int log_write(log_handle* handle, int level, const char* file, int line, const char* format, ...) {
    const writer_count counted(handle != nullptr ? &handle->writers_ : nullptr);
    ilog* logger = handle != nullptr ? handle->logger_.load() : nullptr;
    if (logger == nullptr || format == nullptr || !logger->is_enabled(level)) {
        return 0;
    }
    char text[LOG_MAX_TEXT + 1];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    text[sizeof text - 1] = '\0';
    if (length < 1) {
        return length;
    }
    if (length > LOG_MAX_TEXT) {
        return -1;
    }
    return logger->write(level, file, line, text, length);
}

}  // namespace vex::tt
