/*
 * Reads one section of an ini file into log_settings, starting from the defaults and a log folder
 * under the data folder. The four keys are gathered first, with empty values dropped, and then
 * each is parsed on its own. A bad value keeps its default and adds a line to problems rather than
 * failing the whole read.
 */
#include "plugins/log/log_settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <optional>
#include <system_error>

#include "platform/base/folders.h"
#include "platform/base/ini_file.h"

namespace vex::lg {

namespace {

// rotating_file_sink refuses more than this many files.
constexpr std::size_t max_file_count = 200000;

// Level names match in any case, so "Warn" and "WARN" both find "warn"; the cast to unsigned char
// keeps bytes above 127 from reaching tolower as negative values.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::optional<spdlog::level::level_enum> parse_level(const std::string& value) {
    static const std::map<std::string, spdlog::level::level_enum> names = {
        {"trace", spdlog::level::trace},  {"debug", spdlog::level::debug},
        {"info", spdlog::level::info},    {"warn", spdlog::level::warn},
        {"warning", spdlog::level::warn}, {"error", spdlog::level::err},
        {"off", spdlog::level::off}};
    const auto found = names.find(lower(value));
    if (found == names.end()) {
        return std::nullopt;
    }
    return found->second;
}

// Accepts only plain decimal digits that fill the whole value and fall within least to most: "10"
// passes, while " 10", "+10", "10MB" or a number too big for size_t all give nullopt.
std::optional<std::size_t> parse_count(const std::string& value, std::size_t least,
                                       std::size_t most) {
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size() || number < least ||
        number > most) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

log_settings read_log_settings(const std::string& section, const std::filesystem::path& ini_path) {
    log_settings settings;
    const std::filesystem::path base = ini_path.parent_path();
    // Logs are data, not program files: by default they go to the data folder, which stays
    // writable where the program folder is not.
    try {
        settings.folder = std::filesystem::path(platform::data_folder()) / "log";
    } catch (const std::system_error& error) {
        // Without a data folder the logs fall back to a log folder beside the ini file, and the
        // reason is kept so it can be written into the log.
        settings.folder = base / "log";
        settings.problems.push_back(std::string("no data folder (") + error.what() +
                                    "), logging beside log.ini");
    }

    std::error_code ec;
    // A missing or unreachable ini file is not a problem: the defaults are returned as they stand,
    // and the error code keeps exists from throwing.
    if (!std::filesystem::exists(ini_path, ec)) {
        return settings;
    }
    platform::ini_file ini;
    if (!ini.load(ini_path.string())) {
        settings.problems.push_back("cannot read " + ini_path.string() + ", using defaults");
        return settings;
    }
    // Keys with an empty value count as missing.
    std::map<std::string, std::string> values;
    for (const char* key : {"level", "folder", "file_size", "file_count"}) {
        std::string value = ini.get(section, key, "");
        if (!value.empty()) {
            values.emplace(key, std::move(value));
        }
    }
    const auto value_of = [&values](const char* key) -> const std::string* {
        const auto found = values.find(key);
        return found == values.end() ? nullptr : &found->second;
    };

    if (const std::string* value = value_of("level")) {
        if (const auto level = parse_level(*value)) {
            settings.level = *level;
        } else {
            settings.problems.push_back("unknown level \"" + *value + "\", using info");
        }
    }
    if (const std::string* value = value_of("folder")) {
        // With an ini file at /opt/app/log.ini, "logs" gives /opt/app/logs, while "/var/log/app"
        // stays as it is.
        settings.folder = base / *value;  // an absolute value replaces the base
    }
    if (const std::string* value = value_of("file_size")) {
        if (const auto size = parse_count(*value, 1, SIZE_MAX)) {
            settings.file_size = *size;
        } else {
            settings.problems.push_back("file_size \"" + *value + "\" is not a positive number");
        }
    }
    if (const std::string* value = value_of("file_count")) {
        // A count of 0 passes here, unlike file_size, whose least value is 1.
        if (const auto count = parse_count(*value, 0, max_file_count)) {
            settings.file_count = *count;
        } else {
            settings.problems.push_back("file_count \"" + *value + "\" is not a number from 0 to " +
                                        std::to_string(max_file_count));
        }
    }
    return settings;
}

}  // namespace vex::lg
