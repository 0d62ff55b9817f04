#include "platform/base/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "platform/base/file_replace.h"

extern char** environ;

namespace platform {

namespace {

class descriptor {
public:
    descriptor() = default;
    ~descriptor() { reset(); }
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;
    int& get() { return fd_; }
    void reset() {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

bool make_pipe(descriptor& read_end, descriptor& write_end) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    read_end.get() = fds[0];
    write_end.get() = fds[1];
    return true;
}

std::size_t read_all(int fd, char* data, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, data + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

// Puts the whole text into a fresh pipe before any process exists, so that starting never
// waits for the program to read it and a program that ends early cannot break the write.
int fill_pipe(const std::string& text, descriptor& read_end) {
    descriptor write_end;
    if (!make_pipe(read_end, write_end))
        return errno;
    const int capacity = fcntl(write_end.get(), F_GETPIPE_SZ);
    if (capacity < 0)
        return errno;
    if (text.size() > static_cast<std::size_t>(capacity) &&
        fcntl(write_end.get(), F_SETPIPE_SZ, static_cast<int>(text.size())) < 0)
        return E2BIG;
    if (!write_all(write_end.get(), text.data(), text.size()))
        return errno != 0 ? errno : EIO;
    return 0;
}

// What the grandchild runs: the program at `path`, or, when `fd` is an open descriptor, the
// program read through it.
struct exec_target {
    const char* path = nullptr;
    int fd = -1;
};

// Tells the starter that no program could be started, and why.
void report_failure(int report, int error) {
    const pid_t failed = -1;
    (void)!write(report, &failed, sizeof failed);
    (void)!write(report, &error, sizeof error);
}

// The grandchild: reports its id, then execs or reports why it could not. Only calls that
// are safe after fork in a threaded process.
[[noreturn]] void exec_program(exec_target target, char* const* argv, int stdin_fd, int report) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const pid_t self = getpid();
    // When this process had no standard input, the pipe may already be descriptor 0; dup2 onto
    // itself would keep its close-on-exec flag, so the flag is cleared instead.
    bool stdin_failed = false;
    if (stdin_fd == STDIN_FILENO)
        stdin_failed = fcntl(stdin_fd, F_SETFD, 0) < 0;
    else if (stdin_fd >= 0)
        stdin_failed = dup2(stdin_fd, STDIN_FILENO) < 0;
    // A script started from a descriptor is read by its interpreter through that descriptor
    // ("/dev/fd/N"), so it must survive the exec.
    const bool program_failed = target.fd >= 0 && fcntl(target.fd, F_SETFD, 0) < 0;
    if (stdin_failed || program_failed) {
        report_failure(report, errno);
        _exit(127);
    }
    (void)!write(report, &self, sizeof self);
    if (target.fd >= 0)
        fexecve(target.fd, argv, environ);
    else
        execv(target.path, argv);
    const int error = errno;
    (void)!write(report, &error, sizeof error);
    _exit(127);
}

// Starts the target through an intermediate process that ends at once: the program is then
// adopted by the system and never lingers as an unreaped child of this one.
start_result start_detached(exec_target target, char* const* argv, descriptor& stdin_read) {
    descriptor report_read, report_write;
    if (!make_pipe(report_read, report_write))
        return {0, errno};

    const pid_t middle = fork();
    if (middle < 0)
        return {0, errno};
    if (middle == 0) {
        const pid_t grandchild = fork();
        if (grandchild == 0)
            exec_program(target, argv, stdin_read.get(), report_write.get());
        if (grandchild < 0)
            report_failure(report_write.get(), errno);
        _exit(0);
    }
    report_write.reset();
    stdin_read.reset();
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }

    pid_t pid = -1;
    int error = 0;
    if (read_all(report_read.get(), reinterpret_cast<char*>(&pid), sizeof pid) != sizeof pid)
        return {0, ECHILD};
    if (read_all(report_read.get(), reinterpret_cast<char*>(&error), sizeof error) == sizeof error)
        return {0, error};
    return {pid, 0};
}

std::string find_in_path(const char* name) {
    const char* path = std::getenv("PATH");
    std::string list = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string folder = list.substr(start, end - start);
        if (!folder.empty() && folder[0] == '/') {
            const std::string candidate = folder + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

bool is_web_address(const std::string& address) {
    for (const char* scheme : {"http://", "https://"}) {
        const std::size_t n = std::strlen(scheme);
        if (address.size() > n && strncasecmp(address.c_str(), scheme, n) == 0) {
            for (unsigned char c : address)
                if (c <= 0x20 || c == 0x7F)
                    return false;
            return true;
        }
    }
    return false;
}

bool is_local_file_or_folder(const std::string& path) {
    struct stat info {};
    return !path.empty() && path[0] == '/' && stat(path.c_str(), &info) == 0 &&
           (S_ISDIR(info.st_mode) || S_ISREG(info.st_mode));
}

bool is_local_folder(const std::string& address) {
    struct stat info {};
    return !address.empty() && address[0] == '/' && stat(address.c_str(), &info) == 0 &&
           S_ISDIR(info.st_mode);
}

}  // namespace

start_result start_process(const std::string& program, const std::optional<std::string>& argument,
                           const std::optional<std::string>& stdin_text) {
    if (program.find('/') == std::string::npos)
        return {0, EINVAL};
    descriptor stdin_read;
    if (stdin_text) {
        if (const int error = fill_pipe(*stdin_text, stdin_read); error != 0)
            return {0, error};
    }
    std::string program_copy = program;
    std::string argument_copy = argument.value_or("");
    std::vector<char*> argv{program_copy.data()};
    if (argument)
        argv.push_back(argument_copy.data());
    argv.push_back(nullptr);
    return start_detached({program_copy.c_str(), -1}, argv.data(), stdin_read);
}

start_result start_descriptor(int fd, const std::string& name) {
    if (fd < 0)
        return {0, EBADF};
    std::string name_copy = name;
    char* argv[] = {name_copy.data(), nullptr};
    descriptor no_stdin;
    return start_detached({nullptr, fd}, argv, no_stdin);
}

namespace {

// Hands the target to "xdg-open"; ENOENT when there is none in PATH.
start_result open_in_user_programs(const std::string& target) {
    const std::string opener = find_in_path("xdg-open");
    if (opener.empty())
        return {0, ENOENT};
    return start_process(opener, target);
}

}  // namespace

start_result open_address(const std::string& address) {
    if (!is_web_address(address) && !is_local_folder(address))
        return {0, EINVAL};
    return open_in_user_programs(address);
}

start_result open_local_path(const std::string& path) {
    if (!is_local_file_or_folder(path))
        return {0, EINVAL};
    return open_in_user_programs(path);
}

}  // namespace platform
