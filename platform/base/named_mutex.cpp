/*
 * Takes a per-user lock with flock on a file in the runtime folder; losing to another holder is
 * not an error, only recorded by owned_ staying false.
 */
#include "platform/base/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "platform/base/folders.h"

namespace platform {

named_mutex::named_mutex(const std::string& name) {
    // Refusing "/" and ".." keeps the lock file inside the runtime folder.
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos)
        throw std::invalid_argument("named_mutex: bad name \"" + name + "\"");
    const std::string path = user_runtime_folder() + name + ".lock";
    // O_NOFOLLOW makes the open fail when the lock path is a symbolic link.
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0)
        throw std::system_error(errno, std::generic_category(), "cannot open " + path);
    int result;
    do
        result = flock(fd_, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0) {
        owned_ = true;
    } else if (errno != EWOULDBLOCK) {
        const int error = errno;
        close(fd_);
        throw std::system_error(error, std::generic_category(), "cannot lock " + path);
    }
}

named_mutex::~named_mutex() { close(fd_); }

}  // namespace platform
