/*
 * Checks that a dump path and a text path name one crash's two files directly inside the crash
 * folder, then opens the folder and each existing file as descriptors, refusing links and anything
 * that is not a regular file. A crash_files owns the folder descriptor and one descriptor per
 * present file. entries gives the packer /proc/self/fd paths to those descriptors, and remove
 * unlinks the names relative to the folder descriptor. A move hands the descriptors over and
 * leaves the source owning none.
 */
#include "faultpost/crash_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

namespace fs = std::filesystem;

// 15 characters: eight digits, "-", six digits.
constexpr std::size_t stem_size = 15;  // YYYYMMDD-hhmmss

// Called only on names that passed is_crash_file_name, so each name has at least 15 characters.
std::string stem_of(const std::string& name) { return name.substr(0, stem_size); }

// The folder part and the name of a path ("/" between folders).
std::pair<std::string, std::string> split_path(const std::string& path) {
    // For example, "a/b/x.dmp" gives {"a/b/", "x.dmp"} and "x.dmp" gives {"", "x.dmp"}.
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {"", path};
    }
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

bool same_folder(const std::string& a, const std::string& b) {
    std::error_code error_a, error_b;
    // canonical resolves links and ".." and fails on a missing path; any failure counts as a
    // different folder.
    const fs::path real_a = fs::canonical(a, error_a);
    const fs::path real_b = fs::canonical(b, error_b);
    return !error_a && !error_b && real_a == real_b;
}

}  // namespace

bool is_crash_file_name(const std::string& name, const std::string& extension) {
    // For ".dmp" the name must be exactly 19 characters and end in ".dmp".
    if (name.size() != stem_size + extension.size() ||
        name.compare(stem_size, extension.size(), extension) != 0) {
        return false;
    }
    for (std::size_t i = 0; i < stem_size; ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(name[i])) != 0;
        // "12345678-123456" passes; "1234567-8123456" fails at index 7, where a digit is required.
        if (i == 8 ? name[i] != '-' : !digit) {
            return false;
        }
    }
    return true;
}

std::optional<crash_files> crash_files::open(const std::string& crash_folder,
                                             const std::string& dump_path,
                                             const std::string& text_path, std::string& reason) {
    const auto [dump_folder, dump_name] = split_path(dump_path);
    const auto [text_folder, text_name] = split_path(text_path);
    if (!is_crash_file_name(dump_name, ".dmp") || !is_crash_file_name(text_name, ".txt")) {
        reason = "\"" + dump_path + "\" and \"" + text_path +
                 "\" are not a crash capture's dump and text (YYYYMMDD-hhmmss.dmp and .txt)";
        return std::nullopt;
    }
    if (stem_of(dump_name) != stem_of(text_name)) {
        reason = "\"" + dump_name + "\" and \"" + text_name + "\" are not of the same crash";
        return std::nullopt;
    }
    if (crash_folder.empty() || !same_folder(dump_folder, crash_folder) ||
        !same_folder(text_folder, crash_folder)) {
        reason = "\"" + dump_path + "\" and \"" + text_path + "\" are not in the crash folder \"" +
                 crash_folder + "\"";
        return std::nullopt;
    }
    crash_files files;
    // All later opens and unlinks are relative to this descriptor, so renaming or replacing the
    // folder path afterwards does not redirect them.
    files.folder_fd_ = ::open(crash_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (files.folder_fd_ < 0) {
        reason = "cannot open the crash folder \"" + crash_folder + "\": " + std::strerror(errno);
        return std::nullopt;
    }
    for (const std::string& name : {dump_name, text_name}) {
        // O_NOFOLLOW makes a link fail with ELOOP, and O_NONBLOCK keeps opening a FIFO from
        // blocking.
        const int fd = ::openat(files.folder_fd_, name.c_str(),
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        // A missing file is skipped; only the case where both are missing is refused below.
        if (fd < 0 && errno == ENOENT) {
            continue;
        }
        if (fd < 0) {
            reason = errno == ELOOP ? "\"" + name + "\" is a link, not a crash file"
                                    : "cannot open \"" + name + "\": " + std::strerror(errno);
            return std::nullopt;
        }
        // Stored before the check, so the destructor of the refused object still closes it.
        files.files_.push_back({name, fd});
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            reason = "\"" + name + "\" is not a regular file";
            return std::nullopt;
        }
    }
    if (files.files_.empty()) {
        reason = "neither \"" + dump_path + "\" nor \"" + text_path + "\" exists";
        return std::nullopt;
    }
    // The local is moved into the optional; the move leaves it owning nothing, so its destructor
    // closes no descriptor.
    return files;
}

crash_files::crash_files(crash_files&& other) noexcept
    : folder_fd_(std::exchange(other.folder_fd_, -1)), files_(std::move(other.files_)) {
    // A moved-from vector's contents are unspecified; clearing it makes sure the source's
    // destructor closes nothing.
    other.files_.clear();
}

crash_files& crash_files::operator=(crash_files&& other) noexcept {
    // Without this check a self-move would close its own descriptors and then keep the closed
    // numbers.
    if (this != &other) {
        close_all();
        folder_fd_ = std::exchange(other.folder_fd_, -1);
        files_ = std::move(other.files_);
        other.files_.clear();
    }
    return *this;
}

crash_files::~crash_files() { close_all(); }

void crash_files::close_all() noexcept {
    for (const opened& file : files_) {
        ::close(file.fd);
    }
    files_.clear();
    if (folder_fd_ >= 0) {
        ::close(folder_fd_);
        folder_fd_ = -1;
    }
}

std::vector<zip_file_entry> crash_files::entries() const {
    std::vector<zip_file_entry> entries;
    for (const opened& file : files_) {
        // Through /proc/self/fd the packer reads the already opened file, not whatever the name
        // points to now.
        entries.push_back({"/proc/self/fd/" + std::to_string(file.fd), file.name});
    }
    return entries;
}

bool crash_files::remove(std::string& reason) const {
    bool removed = true;
    for (const opened& file : files_) {
        // A failure does not stop the loop, so every file is tried; the reasons are joined with ";
        // ".
        if (::unlinkat(folder_fd_, file.name.c_str(), 0) != 0) {
            reason += (reason.empty() ? "" : "; ") + std::string("cannot delete \"") + file.name +
                      "\": " + std::strerror(errno);
            removed = false;
        }
    }
    return removed;
}
