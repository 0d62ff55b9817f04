#include "qrx_client/foundation/component/log_handle.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "qrx_client/foundation/kq/mutex.h"

namespace vex::tt {

namespace {

std::atomic<log_handle*> the_handle{nullptr};

void delete_handle_at_exit()
{
    // Nothing may escape from an exit handler; the plug-in's release is outside code.
    try {
        delete the_handle.exchange(nullptr);
    } catch (...) {
    }
}

}  // namespace

log_handle::~log_handle()
{
    detach();
}

void log_handle::attach(ilog* logger)
{
    detach();
    logger_.store(logger, std::memory_order_release);
    attached_ = true;
}

void log_handle::detach()
{
    ilog* logger = logger_.exchange(nullptr, std::memory_order_acq_rel);
    if (attached_ && logger != nullptr) {
        logger->release();
    }
    attached_ = false;
}

log_handle* get_logger()
{
    log_handle* handle = the_handle.load(std::memory_order_acquire);
    if (handle == nullptr) {
        static kq::mutex_adapter lock;
        kq::adapter_guard guard(lock);
        handle = the_handle.load(std::memory_order_relaxed);
        if (handle == nullptr) {
            handle = new log_handle;
            the_handle.store(handle, std::memory_order_release);
            std::atexit(delete_handle_at_exit);
        }
    }
    return handle;
}

int log_write(log_handle* handle, int level, const char* file, int line, const char* format, ...)
{
    ilog* logger = handle != nullptr ? handle->logger() : nullptr;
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
