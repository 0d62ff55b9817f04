#include "platform/base/profile_settings.h"

#include <charconv>

#include "platform/base/folders.h"

namespace platform {

profile_settings::profile_settings(const std::string& name)
    : path_(user_config_folder() + name + ".ini") {
    file_.load(path_);
}

std::string profile_settings::get_string(const std::string& section, const std::string& key,
                                         const std::string& fallback) const {
    return file_.get(section, key, fallback);
}

int profile_settings::get_int(const std::string& section, const std::string& key,
                              int fallback) const {
    const std::string text = file_.get(section, key, "");
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty() ? value
                                                                                     : fallback;
}

bool profile_settings::write_string(const std::string& section, const std::string& key,
                                    const std::string& value) {
    return file_.set(section, key, value) && file_.save(path_);
}

bool profile_settings::write_int(const std::string& section, const std::string& key, int value) {
    return write_string(section, key, std::to_string(value));
}

}  // namespace platform
