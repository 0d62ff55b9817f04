#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace platform {

// The outcome of starting a program: its process id, or the error number that stopped it.
struct start_result {
    pid_t pid = 0;
    int error = 0;
    bool ok() const { return pid > 0; }
};

// Starts `program` (a path, never looked up in PATH) with `argument` as its one argument,
// when given, and returns without waiting for it; the started program is not a child that
// needs reaping. With `stdin_text` its standard input is a pipe holding exactly that text,
// closed after it; otherwise it shares this process's standard input. The text must fit a
// pipe (E2BIG otherwise). Nothing passes through a shell.
start_result start_process(const std::string& program, const std::optional<std::string>& argument,
                           const std::optional<std::string>& stdin_text = std::nullopt);

// Starts the program open for reading at `fd`, with `name` as its program name and no
// arguments, detached as start_process starts. What runs is what the descriptor reads, whatever
// its path names by then. The descriptor stays open in the program, so that a script's
// interpreter can read it ("/dev/fd/N"), and stays open here for the caller to close. A
// descriptor still open for writing anywhere makes the start fail with ETXTBSY.
start_result start_descriptor(int fd, const std::string& name);

// Opens an http or https address, or an existing local folder (an absolute path), in the
// user's programs through "xdg-open"; anything else is refused with EINVAL, and ENOENT
// means no "xdg-open" was found in PATH.
start_result open_address(const std::string& address);

// Opens an existing local file or folder (an absolute path) in the user's programs through
// "xdg-open"; anything else is refused with EINVAL, and ENOENT means no "xdg-open" was found
// in PATH.
start_result open_local_path(const std::string& path);

}  // namespace platform
