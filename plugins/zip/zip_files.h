#pragma once

// ZipFiles: packs files into one ZIP archive, the archive library's one call.
//
// The archive is written whole or not at all: libzip writes it under a temporary name beside
// the target and renames it over the target when every byte is in; an older archive at the
// path is replaced only then. The archive is readable by its owner alone (0600), like the
// crash files it usually holds.

#include <functional>
#include <string>
#include <vector>

// One file to pack: its path (the file system's bytes) and its name inside the archive; an
// empty name stores it under the path's last part.
struct zip_file_entry {
    std::string path;
    std::string name;
};

// Told after each file is taken into the archive: how many are in so far, and how many in all.
using zip_progress = std::function<void(int packed, int total)>;

// compression_level: 0 for the library's default, 1 (fastest) to 9 (smallest) otherwise.
// replace: not 0 to replace an archive already at the path; 0 leaves it and fails.
// True only when the archive was written whole with every file. A file that cannot be read,
// an empty list, a path that cannot be written or two files of one name give false, and no
// archive is written.
bool ZipFiles(const std::vector<zip_file_entry>& files, const std::string& archive,
              int compression_level, int replace, const zip_progress& progress);
