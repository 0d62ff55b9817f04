#pragma once

#include <spdlog/common.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace vex::lg {

// What one section of "log.ini" asks for. Keys that are missing keep their defaults; values
// that cannot be used keep them too and are listed in `problems`, which the plug-in writes
// into the log once it is open.
struct log_settings {
    spdlog::level::level_enum level = spdlog::level::info;
    std::filesystem::path folder;  // absolute after reading
    std::size_t file_size = 10 * 1024 * 1024;
    std::size_t file_count = 5;
    std::vector<std::string> problems;
};

// A relative folder is taken from the folder of the ini file. A missing file means
// defaults; a file that exists but cannot be read is a problem.
log_settings read_log_settings(const std::string& section, const std::filesystem::path& ini_path);

}  // namespace vex::lg
