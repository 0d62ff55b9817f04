#pragma once

#include <string>

#include "platform/base/ini_file.h"

namespace platform {

// The program's per-user profile: "<name>.ini" in the user's configuration folder, or in its
// folder `key` when a key is given (one key keeps the profiles of several programs together).
// Reads see the file as it was opened plus this object's writes; each write saves the file at
// once.
class profile_settings {
public:
    // `key` (UTF-8): one folder name, or empty. Throws std::invalid_argument for a key that is
    // not a single folder name ("/" in it, "." or ".."), std::system_error when the folder cannot
    // be created.
    explicit profile_settings(const std::string& name, const std::string& key = {});

    std::string get_string(const std::string& section, const std::string& key,
                           const std::string& fallback) const;
    int get_int(const std::string& section, const std::string& key, int fallback) const;
    // False when the file could not be written.
    bool write_string(const std::string& section, const std::string& key, const std::string& value);
    bool write_int(const std::string& section, const std::string& key, int value);

    const std::string& path() const { return path_; }

private:
    std::string path_;
    ini_file file_;
};

}  // namespace platform
