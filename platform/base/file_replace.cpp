/*
 * Implements whole-file replacement. create_sibling makes an exclusive temporary name beside the
 * target. replace_file copies the target's mode onto that file, lets the caller's writer fill it,
 * then syncs, closes and renames it over the target before syncing the holding folder. write_all
 * is the loop writers use for short and interrupted writes.
 */
#include "platform/base/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace platform {

namespace {

// A new file beside target that only this call has opened, named in temporary; -1 when none
// can be made. Mode 0666 lets the umask decide, as for any file the user creates.
int create_sibling(const std::string& target, std::string& temporary) {
    // The counter is shared by every thread; together with the pid it gives names such as
    // "a.ini.tmp4242.0", then ".1".
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = target + ".tmp" + std::to_string(::getpid()) + "." +
                    std::to_string(serial.fetch_add(1));
        const int fd =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Only EEXIST moves on to the next name; any other error returns -1 at once, and after 100
        // taken names the result is -1 too.
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // "/a" gives "/", "a" gives ".", and "x/y/a" gives "x/y".
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool sync_folder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

}  // namespace

bool write_all(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A zero-byte write counts as failure, so the loop cannot spin forever.
        if (n <= 0) {
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

replace_result replace_file(const std::string& target, const content_writer& write) {
    std::string temporary;
    const int fd = create_sibling(target, temporary);
    if (fd < 0) {
        return replace_result::create_failed;
    }
    struct stat existing {};
    bool ok = true;
    // When the target does not exist yet, stat fails and the file keeps the mode the umask gave
    // it.
    if (::stat(target.c_str(), &existing) == 0) {
        ok = ::fchmod(fd, existing.st_mode & 07777) == 0;
    }
    ok = ok && write(fd);
    ok = ok && ::fsync(fd) == 0;
    // The descriptor is closed even after an earlier failure, and a failed close fails the whole
    // replacement.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return replace_result::write_failed;
    }
    return sync_folder(folder_of(target)) ? replace_result::written : replace_result::write_failed;
}

}  // namespace platform
