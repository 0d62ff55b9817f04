#pragma once

// Replacing a file whole, so that a reader (or a crash) finds either the old file or the new
// one, never a mixture: the new bytes go to a temporary file of a fresh name beside the target,
// which is synced, renamed over the target, and the folder is synced so the rename itself lasts.
//
// A new file gets the permissions the user's umask gives; a replaced file keeps its own. The
// target is never followed as a link when the temporary file is made.

#include <cstddef>
#include <functional>
#include <string>

namespace platform {

enum class replace_result {
    written,
    create_failed,  // no temporary file could be made beside the target: nothing changed
    write_failed,   // writing, syncing or renaming failed: the target is as it was
};

// Writes the new content to the open file descriptor; false when it could not.
using content_writer = std::function<bool(int fd)>;

replace_result replace_file(const std::string& target, const content_writer& write);

// Writes all of bytes to fd, resuming after interruptions and short writes.
bool write_all(int fd, const void* bytes, std::size_t size);

}  // namespace platform
