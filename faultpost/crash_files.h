#pragma once

// The crash capture's own two files, as the error report takes them from its argument line:
// the minidump "YYYYMMDD-hhmmss.dmp" and the crash text of the same stem ".txt", both directly
// in the crash folder the client writes (its data folder). Either may be missing (the capture
// skips a file it cannot create), not both. Each is opened without following a link and must
// be a regular file; anything else is refused with its reason, and nothing is packed or
// deleted then. What is packed is read through the descriptors opened here, and only the
// names checked here are deleted, so a file swapped in afterwards is never packed in their
// place.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugins/zip/zip_files.h"

class crash_files {
public:
    // Opens the files the dump and text fields name when they are the capture's files in
    // crash_folder; nullopt with the reason otherwise.
    static std::optional<crash_files> open(const std::string& crash_folder,
                                           const std::string& dump_path,
                                           const std::string& text_path, std::string& reason);

    crash_files(crash_files&&) noexcept;
    crash_files& operator=(crash_files&&) noexcept;
    ~crash_files();

    // The present files to pack, read through their descriptors, under their own names.
    std::vector<zip_file_entry> entries() const;
    // Deletes the present files from the crash folder; false (with the reason) when one could
    // not be deleted.
    bool remove(std::string& reason) const;

private:
    struct opened {
        std::string name;
        int fd = -1;
    };
    crash_files() = default;
    void close_all() noexcept;

    int folder_fd_ = -1;
    std::vector<opened> files_;
};

// Whether name is a capture's file name: eight digits, "-", six digits and the extension.
bool is_crash_file_name(const std::string& name, const std::string& extension);
