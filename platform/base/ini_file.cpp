/*
 * Keeps an INI file as ordered sections of ordered key/value pairs. Lookups in load, get and set
 * go through find and same_name, so names that differ only in ASCII case share one entry under the
 * first spelling seen. set refuses text that load would read back otherwise, and save builds the
 * whole text before replace_file writes it.
 */
#include "platform/base/ini_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <strings.h>

#include "platform/base/file_replace.h"

namespace platform {

namespace {

std::string trimmed(const std::string& text) {
    // Strips spaces, tabs, CR and LF at both ends, so CRLF lines lose their CR; all-blank text
    // gives an empty string.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool same_name(const std::string& a, const std::string& b) {
    // The size test comes first so strncasecmp compares the whole of both names; "Key" matches
    // "KEY" but not "Keys".
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

}  // namespace

bool ini_file::load(const std::string& path) {
    // Cleared before opening, so a file that cannot be read leaves nothing in memory.
    sections_.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    section_entries* current = nullptr;
    while (std::getline(in, line)) {
        line = trimmed(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            const std::string name = trimmed(line.substr(1, line.size() - 2));
            // A repeated header, in any case, adds to the earlier section; current is reset at
            // each header, so it never outlives a reallocation of sections_.
            current = find(name);
            if (current == nullptr)
                current = &sections_.emplace_back(section_entries{name, {}});
            continue;
        }
        // The first "=" splits, so "a=b=c" gives key "a" and value "b=c"; lines without "=" or
        // before any header are dropped.
        const auto equals = line.find('=');
        if (current == nullptr || equals == std::string::npos)
            continue;
        const std::string key = trimmed(line.substr(0, equals));
        const std::string value = trimmed(line.substr(equals + 1));
        auto& keys = current->keys;
        // The first of two equal keys wins, as with the system's profile reader.
        if (std::none_of(keys.begin(), keys.end(),
                         [&](const auto& k) { return same_name(k.first, key); }))
            keys.emplace_back(key, value);
    }
    return true;
}

bool ini_file::save(const std::string& path) const {
    std::ostringstream text;
    for (const auto& section : sections_) {
        text << '[' << section.name << "]\n";
        for (const auto& [key, value] : section.keys)
            text << key << '=' << value << '\n';
    }
    const std::string bytes = text.str();
    return replace_file(path, [&bytes](int fd) {
               return write_all(fd, bytes.data(), bytes.size());
           }) == replace_result::written;
}

std::string ini_file::get(const std::string& section, const std::string& key,
                          const std::string& fallback) const {
    // Both names are trimmed as load stored them; an empty stored value is returned as it is, not
    // the fallback.
    const section_entries* entries = find(trimmed(section));
    if (entries == nullptr)
        return fallback;
    const std::string wanted = trimmed(key);
    for (const auto& [name, value] : entries->keys)
        if (same_name(name, wanted))
            return value;
    return fallback;
}

bool ini_file::set(const std::string& section_text, const std::string& key_text,
                   const std::string& value_text) {
    const auto breaks = [](const std::string& text) {
        return text.find_first_of("\r\n") != std::string::npos;
    };
    // Checked on the raw text, so even a trailing newline that trimming would remove is refused.
    if (breaks(section_text) || breaks(key_text) || breaks(value_text))
        return false;
    // Names are stored as `load` reads them back, and a key may not begin like a comment or a
    // section line, or the saved file would lose it or read it as something else.
    const std::string section = trimmed(section_text);
    const std::string key = trimmed(key_text);
    // key.empty() is tested first, so key[0] is read only on a non-empty key.
    if (section.find(']') != std::string::npos || key.empty() ||
        key.find('=') != std::string::npos || std::string(";#[").find(key[0]) != std::string::npos)
        return false;
    section_entries* entries = find(section);
    if (entries == nullptr)
        entries = &sections_.emplace_back(section_entries{section, {}});
    // An existing key keeps its place and its first spelling; only its value changes.
    for (auto& [name, old] : entries->keys)
        if (same_name(name, key)) {
            old = trimmed(value_text);
            return true;
        }
    entries->keys.emplace_back(key, trimmed(value_text));
    return true;
}

ini_file::section_entries* ini_file::find(const std::string& section) {
    for (auto& entries : sections_)
        if (same_name(entries.name, section))
            return &entries;
    return nullptr;
}

const ini_file::section_entries* ini_file::find(const std::string& section) const {
    return const_cast<ini_file*>(this)->find(section);
}

}  // namespace platform
