#include "plugins/log/log_core.h"

#include <fcntl.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <system_error>

#include "platform/base/folders.h"
#include "plugins/log/log_settings.h"
#include "qrx_client/foundation/util/text_codec.h"

namespace vex::lg {

namespace {

constexpr int scope_flag = 0x1000;
constexpr char file_name[] = "qrx.log";

// The file sink opens its files by name, following links; a link at a log file's name would
// make it append to (or, when it rotates, empty) whatever file the link names. Before each
// open the name is made a file of its own, never through a link.
spdlog::file_event_handlers refusing_links() {
    spdlog::file_event_handlers handlers;
    handlers.before_open = [](const spdlog::filename_t& name) {
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            throw std::system_error(errno, std::generic_category(), "cannot open " + name);
        }
        struct stat info {};
        const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
        ::close(fd);
        if (!regular) {
            throw std::system_error(EINVAL, std::generic_category(), name + " is not a file");
        }
    };
    return handlers;
}

}  // namespace

spdlog::level::level_enum log_core::severity(int level) {
    if ((level & scope_flag) != 0) {
        return spdlog::level::trace;
    }
    if (level >= 0x200 && level < 0x400) {
        return spdlog::level::err;
    }
    if (level >= 0x400 && level < 0x40C) {
        return spdlog::level::warn;
    }
    if (level >= 0x40C) {
        return spdlog::level::info;
    }
    return spdlog::level::debug;
}

std::shared_ptr<spdlog::logger> log_core::current_logger() {
    std::lock_guard lock(mutex_);
    return logger_;
}

int log_core::write(const std::string& module, int level, const char* file, int line,
                    const char* text, int length) {
    const spdlog::level::level_enum lvl = severity(level);
    if (lvl < threshold_.load(std::memory_order_relaxed)) {
        return 0;
    }
    const std::shared_ptr<spdlog::logger> logger = current_logger();
    if (!logger || text == nullptr || length < 0) {
        return -1;
    }
    std::string utf8;
    try {
        utf8 = gbk_to_utf8(std::string(text, static_cast<std::size_t>(length)));
    } catch (const std::system_error&) {
        utf8.assign(text, static_cast<std::size_t>(length));  // no converter: keep the bytes
    }
    const spdlog::source_loc where{file != nullptr ? file : "", line, ""};
    if (module.empty()) {
        logger->log(where, lvl, "{} {}", level, utf8);
    } else {
        logger->log(where, lvl, "{} {} {}", module, level, utf8);
    }
    return length;
}

void log_core::configure(const char* section, const char* ini_path) {
    const log_settings settings =
        read_log_settings(section != nullptr ? section : "", ini_path != nullptr ? ini_path : "");
    std::shared_ptr<spdlog::logger> logger;
    try {
        platform::create_private_folders(settings.folder.string());
        auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
            (settings.folder / file_name).string(), settings.file_size, settings.file_count, false,
            refusing_links());
        logger = std::make_shared<spdlog::logger>("log", std::move(sink));
        // time, thread, severity, source file:line, then "module level text"
        logger->set_pattern("%Y-%m-%d %H:%M:%S.%e [%t] [%l] %s:%# %v");
        logger->set_level(spdlog::level::trace);  // the threshold is applied before formatting
        // Every line goes to the system at once, so a crash right after it loses nothing;
        // the file is never synced, so no caller waits for the disk.
        logger->flush_on(spdlog::level::trace);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "log: cannot open a log file in %s: %s\n",
                     settings.folder.string().c_str(), e.what());
        threshold_.store(spdlog::level::off, std::memory_order_relaxed);
        std::lock_guard lock(mutex_);
        logger_.reset();
        return;
    }
    for (const std::string& problem : settings.problems) {
        logger->log(spdlog::source_loc{ini_path, 0, ""}, spdlog::level::warn, "log.ini: {}",
                    problem);
    }
    {
        std::lock_guard lock(mutex_);
        logger_ = std::move(logger);
    }
    threshold_.store(settings.level, std::memory_order_relaxed);
}

}  // namespace vex::lg
