/*
 * Packs a list of files into one ZIP archive with libzip. ZipFiles first checks every input: each
 * must be a readable regular file with a distinct stored name, and no unwanted archive may exist.
 * It then opens the archive truncated, adds each file through add_file and reports progress after
 * each one. Any failure discards the archive, so nothing is written.
 */
#include "plugins/zip/zip_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <set>

namespace {

// Opens the path for reading and checks the opened descriptor, so a directory, a device or a file
// the process cannot read all count as unreadable.
bool is_readable_file(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    close(fd);
    return regular;
}

std::string entry_name(const zip_file_entry& file) {
    if (!file.name.empty()) {
        return file.name;
    }
    // Without a name, the path's last part is used: "/tmp/a/core.1" gives "core.1", and a path
    // with no slash is used whole.
    const std::size_t slash = file.path.rfind('/');
    return slash == std::string::npos ? file.path : file.path.substr(slash + 1);
}

// Adds the file under its name; false when libzip refuses it.
bool add_file(zip_t* archive, const zip_file_entry& file, const std::string& name,
              int compression_level) {
    zip_source_t* source = zip_source_file(archive, file.path.c_str(), 0, 0);
    if (source == nullptr) {
        return false;
    }
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW);
    // On failure the source still belongs to the caller and is freed here; once the file is added,
    // the archive owns it.
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    return compression_level == 0 ||
           zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                    static_cast<zip_uint32_t>(compression_level)) == 0;
}

}  // namespace

bool ZipFiles(const std::vector<zip_file_entry>& files, const std::string& archive,
              int compression_level, int replace, const zip_progress& progress) {
    if (files.empty() || archive.empty() || compression_level < 0 || compression_level > 9) {
        return false;
    }
    std::set<std::string> names;
    for (const zip_file_entry& file : files) {
        // Checked before anything is written: libzip reads the files only as it closes.
        if (!is_readable_file(file.path) || !names.insert(entry_name(file)).second) {
            return false;
        }
    }
    struct stat existing {};
    if (replace == 0 && stat(archive.c_str(), &existing) == 0) {
        return false;
    }
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (zip == nullptr) {
        return false;
    }
    const int total = static_cast<int>(files.size());
    for (int i = 0; i < total; ++i) {
        const zip_file_entry& file = files[static_cast<std::size_t>(i)];
        if (!add_file(zip, file, entry_name(file), compression_level)) {
            zip_discard(zip);
            return false;
        }
        if (progress) {
            progress(i + 1, total);
        }
    }
    // After a failed close the archive is still open and must still be discarded.
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        return false;
    }
    return chmod(archive.c_str(), 0600) == 0;
}
