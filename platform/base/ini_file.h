#pragma once

#include <string>
#include <utility>
#include <vector>

namespace platform {

// An INI file ("[section]" lines and "key=value" lines) held in memory. Section and key names
// compare without regard to ASCII case; names and values are trimmed of blanks; lines that
// start with ";" or "#" are comments. Saving writes sections and keys in their first order
// (comments are not kept).
class ini_file {
public:
    // Reads the file; false (and an empty file in memory) when it cannot be read.
    bool load(const std::string& path);
    // Writes the file in full (see replace_file): a failed or interrupted save leaves the old
    // file whole; false on failure.
    bool save(const std::string& path) const;

    std::string get(const std::string& section, const std::string& key,
                    const std::string& fallback) const;
    // False (and nothing stored) for a name or value that would change the file's lines: a line
    // break anywhere, "]" in a section name, "=" in a key or a key beginning with ";", "#" or "[".
    bool set(const std::string& section, const std::string& key, const std::string& value);

private:
    struct section_entries {
        std::string name;
        std::vector<std::pair<std::string, std::string>> keys;
    };
    section_entries* find(const std::string& section);
    const section_entries* find(const std::string& section) const;

    std::vector<section_entries> sections_;
};

}  // namespace platform
