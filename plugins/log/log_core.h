#pragma once

#include <spdlog/logger.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace vex::lg {

// The one file sink of the plug-in, shared by every "ilog" handed out. Nothing is written
// until a configuration was loaded.
class log_core {
public:
    // The client's level numbers and the file's severities: errors 0x200-0x3FF, warnings
    // 0x400-0x40B, information from 0x40C, debug below 0x200, and trace for any level with
    // the scope flag 0x1000.
    static spdlog::level::level_enum severity(int level);

    bool is_enabled(int level) const {
        return severity(level) >= threshold_.load(std::memory_order_relaxed);
    }

    // Returns `length` when the line was handed to the file, 0 when the level is off,
    // -1 when there is no file to write to.
    int write(const std::string& module, int level, const char* file, int line, const char* text,
              int length);

    // (Re)opens the file as the section of the ini file says. Problems with the settings are
    // written into the new file; when the file cannot be opened the reason goes to stderr,
    // the only place left, and nothing is enabled.
    void configure(const char* section, const char* ini_path);

private:
    std::shared_ptr<spdlog::logger> current_logger();

    std::atomic<int> threshold_{spdlog::level::off};
    std::mutex mutex_;  // guards logger_
    std::shared_ptr<spdlog::logger> logger_;
};

}  // namespace vex::lg
