#include "update/installer_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/base/process.h"
#include "qrx_client/foundation/component/log_handle.h"

namespace {

// Name of the body while it is written, inside the store's own folder.
constexpr char partial_name[] = "download.partial";

std::string error_text(int error) { return std::strerror(error); }

// The store's folders: this prefix and the six letters or digits mkdtemp puts in place of
// its XXXXXX.
constexpr std::string_view folder_prefix = "qrx-update-";

bool is_store_folder_name(std::string_view name) {
    if (name.size() != folder_prefix.size() + 6 || !name.starts_with(folder_prefix))
        return false;
    for (const char c : name.substr(folder_prefix.size())) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0)
            return false;
    }
    return true;
}

// The names in an open folder, but "." and "..". Takes the descriptor.
std::vector<std::string> names_in(int dir_fd) {
    std::vector<std::string> names;
    DIR* dir = fdopendir(dir_fd);
    if (dir == nullptr) {
        close(dir_fd);
        return names;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    closedir(dir);
    return names;
}

// Earlier installers stay with their folders after they started (the store cannot know when
// they end): the next update removes the folders an earlier store made in the same folder.
// Only real folders of this user with the store's name pattern go, with the files in them; no
// link is followed, and a folder that holds a folder stays.
void remove_earlier_folders(const std::filesystem::path& parent) {
    const int parent_fd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent_fd < 0)
        return;
    const int listed_fd = dup(parent_fd);
    for (const std::string& name :
         listed_fd < 0 ? std::vector<std::string>{} : names_in(listed_fd)) {
        if (!is_store_folder_name(name))
            continue;
        const int dir_fd =
            openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dir_fd < 0)
            continue;
        struct stat info {};
        if (fstat(dir_fd, &info) != 0 || info.st_uid != geteuid()) {
            close(dir_fd);
            continue;
        }
        const int entries_fd = dup(dir_fd);
        for (const std::string& entry :
             entries_fd < 0 ? std::vector<std::string>{} : names_in(entries_fd)) {
            // A link is removed as a link; a folder inside is refused and keeps its parent.
            unlinkat(dir_fd, entry.c_str(), 0);
        }
        close(dir_fd);
        if (unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR) != 0) {
            vex::tt::log_write(vex::tt::get_logger(), vex::tt::LOG_LEVEL_INFO, __FILE__, __LINE__,
                               "earlier installer folder %s kept: %s", name.c_str(),
                               error_text(errno).c_str());
        }
    }
    close(parent_fd);
}

// The store's own folder in the named one, and what it wrote there; whatever is left of it
// goes when the store fails.
class private_folder {
public:
    private_folder() = default;
    private_folder(const private_folder&) = delete;
    private_folder& operator=(const private_folder&) = delete;
    ~private_folder() {
        if (dir_fd_ >= 0)
            close(dir_fd_);
    }

    // Makes a fresh owner-only folder in parent; the error number when it cannot.
    int make(const std::filesystem::path& parent) {
        std::string pattern = (parent / (std::string(folder_prefix) + "XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr)
            return errno;
        path_ = pattern;
        dir_fd_ = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dir_fd_ < 0) {
            const int error = errno;
            rmdir(path_.c_str());
            path_.clear();
            return error;
        }
        return 0;
    }

    // Removes the named files and the folder.
    void remove(const std::string& name) {
        if (dir_fd_ < 0)
            return;
        unlinkat(dir_fd_, partial_name, 0);
        unlinkat(dir_fd_, name.c_str(), 0);
        close(dir_fd_);
        dir_fd_ = -1;
        rmdir(path_.c_str());
    }

    int fd() const { return dir_fd_; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    int dir_fd_ = -1;
};

// Writes the whole body to a new file `partial_name` in the folder, syncs and closes it, and
// renames it to name; the error number when a step fails.
int write_installer(int dir_fd, const std::string& name, std::string_view body) {
    const int fd =
        openat(dir_fd, partial_name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd < 0)
        return errno;
    int error = 0;
    // The installer must be executable whatever the process's file-creation mask says.
    if (fchmod(fd, 0700) != 0)
        error = errno;
    while (error == 0 && !body.empty()) {
        const ssize_t written = write(fd, body.data(), body.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            error = written < 0 ? errno : EIO;
            break;
        }
        body.remove_prefix(static_cast<std::size_t>(written));
    }
    if (error == 0 && fsync(fd) != 0)
        error = errno;
    // The write descriptor must be gone before the start: a file open for writing cannot be run.
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && renameat(dir_fd, partial_name, dir_fd, name.c_str()) != 0)
        error = errno;
    return error;
}

installer_start failed(installer_start::outcome outcome, std::string reason) {
    vex::tt::log_write(vex::tt::get_logger(), vex::tt::LOG_LEVEL_ERROR, __FILE__, __LINE__,
                       "installer not started: %s", reason.c_str());
    installer_start result;
    result.result = outcome;
    result.reason = std::move(reason);
    return result;
}

}  // namespace

installer_store::installer_store(std::string publisher, std::string anchors)
    : signature_(std::move(publisher), std::move(anchors)) {}

installer_start installer_store::store_and_start(const std::string& target,
                                                 std::string_view body) const {
    using outcome = installer_start::outcome;
    const std::filesystem::path target_path(target);
    const std::string name = target_path.filename().string();
    if (name.empty() || name == "." || name == "..")
        return failed(outcome::not_stored, "the installer path \"" + target + "\" names no file");
    std::filesystem::path parent = target_path.parent_path();
    if (parent.empty())
        parent = ".";

    remove_earlier_folders(parent);
    private_folder folder;
    if (const int error = folder.make(parent); error != 0)
        return failed(outcome::not_stored,
                      "cannot make a folder in \"" + parent.string() + "\": " + error_text(error));
    const std::filesystem::path installer = folder.path() / name;
    if (const int error = write_installer(folder.fd(), name, body); error != 0) {
        folder.remove(name);
        return failed(outcome::not_stored,
                      "cannot write \"" + installer.string() + "\": " + error_text(error));
    }

    const int fd = openat(folder.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        folder.remove(name);
        return failed(outcome::not_stored,
                      "cannot open \"" + installer.string() + "\": " + error_text(error));
    }
    const signature_verdict verdict = signature_.check_descriptor(fd);
    if (!verdict.passed()) {
        close(fd);
        folder.remove(name);
        return failed(outcome::refused, verdict.reason);
    }
    if (after_check_)
        after_check_(installer);
    const start_call start = [&] { return platform::start_descriptor(fd, installer.string()); };
    const platform::start_result started = start_gate_ ? start_gate_(start) : start();
    close(fd);
    if (!started.ok()) {
        folder.remove(name);
        return failed(outcome::not_started,
                      "cannot start \"" + installer.string() + "\": " + error_text(started.error));
    }
    installer_start result;
    result.result = outcome::started;
    result.pid = started.pid;
    result.installer = installer;
    return result;
}
