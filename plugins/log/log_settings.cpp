#include "plugins/log/log_settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <map>
#include <optional>

namespace vex::lg {

namespace {

// rotating_file_sink refuses more than this many files.
constexpr std::size_t max_file_count = 200000;

std::string trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Section and key names compare without regard to case, as in any INI file.
std::map<std::string, std::string> read_section(std::istream& in, const std::string& section)
{
    std::map<std::string, std::string> values;
    const std::string wanted = lower(section);
    bool inside = false;
    std::string line;
    while (std::getline(in, line)) {
        const std::string text = trim(line);
        if (text.empty() || text.front() == ';' || text.front() == '#') {
            continue;
        }
        if (text.front() == '[') {
            const auto close = text.find(']');
            inside = close != std::string::npos && lower(trim(text.substr(1, close - 1))) == wanted;
            continue;
        }
        const auto equals = text.find('=');
        if (inside && equals != std::string::npos) {
            values.emplace(lower(trim(text.substr(0, equals))), trim(text.substr(equals + 1)));
        }
    }
    return values;
}

std::optional<spdlog::level::level_enum> parse_level(const std::string& value)
{
    static const std::map<std::string, spdlog::level::level_enum> names = {
        {"trace", spdlog::level::trace}, {"debug", spdlog::level::debug},
        {"info", spdlog::level::info},   {"warn", spdlog::level::warn},
        {"warning", spdlog::level::warn}, {"error", spdlog::level::err},
        {"off", spdlog::level::off}};
    const auto found = names.find(lower(value));
    if (found == names.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<std::size_t> parse_count(const std::string& value, std::size_t least,
                                       std::size_t most)
{
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size() || number < least ||
        number > most) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

log_settings read_log_settings(const std::string& section, const std::filesystem::path& ini_path)
{
    log_settings settings;
    const std::filesystem::path base = ini_path.parent_path();
    settings.folder = base / "log";

    std::error_code ec;
    if (!std::filesystem::exists(ini_path, ec)) {
        return settings;
    }
    std::ifstream in(ini_path);
    if (!in) {
        settings.problems.push_back("cannot read " + ini_path.string() + ", using defaults");
        return settings;
    }
    const auto values = read_section(in, section);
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
    if (const std::string* value = value_of("folder"); value != nullptr && !value->empty()) {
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
