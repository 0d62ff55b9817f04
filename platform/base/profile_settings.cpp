/*
 * Builds a profile's file path from the user configuration folder, an optional one-folder key and
 * the name, then loads that file once in the constructor. Reads are answered from the in-memory
 * ini_file. Each write changes it and then saves the whole file at once, and get_int accepts only
 * text that is wholly a decimal int.
 */
#include "platform/base/profile_settings.h"

#include <charconv>
#include <stdexcept>
#include <system_error>

#include "platform/base/folders.h"

namespace platform {

namespace {

std::string profile_folder(const std::string& key) {
    const std::string config = user_config_folder();
    if (key.empty()) {
        return config;
    }
    // "." or ".." would name the configuration folder or its parent, "/" would reach deeper, and
    // an embedded NUL would cut the path short in C library calls.
    if (key == "." || key == ".." || key.find('/') != std::string::npos ||
        key.find('\0') != std::string::npos) {
        throw std::invalid_argument("a profile key is one folder name");
    }
    const std::string folder = config + key + "/";
    // This runs on every construction; a failure throws out of the constructor, so no object is
    // left pointing at a missing folder.
    create_private_folder(folder);
    return folder;
}

}  // namespace

profile_settings::profile_settings(const std::string& name, const std::string& key)
    : path_(profile_folder(key) + name + ".ini") {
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
    // "42" gives 42. "42x" stops early and "" converts nothing, while " 7", "+7" and "99999999999"
    // all fail to parse, so each of these gives the fallback.
    return error == std::errc() && end == text.data() + text.size() && !text.empty() ? value
                                                                                     : fallback;
}

bool profile_settings::write_string(const std::string& section, const std::string& key,
                                    const std::string& value) {
    // The save runs only after set succeeds, and it rewrites the whole file for each single
    // change.
    return file_.set(section, key, value) && file_.save(path_);
}

bool profile_settings::write_int(const std::string& section, const std::string& key, int value) {
    return write_string(section, key, std::to_string(value));
}

}  // namespace platform
