/*
 * Lets a test start the server inside its own process or as a child program and learn its ports,
 * CA files and PKCS#12 passphrase. For a child, the program is spawned with its stdout on a pipe,
 * and the constructor waits up to 20 s in total for the first line, which parse_ready_line reads.
 * end_child ends and reaps the child and closes the pipe; it runs both when startup fails and in
 * the destructor. in_process_testserver starts a test_server at construction and copies its ports
 * and file paths.
 */
#include "tools/testserver/testserver_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace qrx::testserver {
namespace {

std::filesystem::path own_folder() {
    // The running binary's path comes from the /proc/self/exe link, which exists on Linux.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

}  // namespace

// "testserver ready trade=1 quote=2 download=3 p12pass=0123abcd signing_ca=/path ca=/path"
bool parse_ready_line(const std::string& line, testserver_endpoints& out) {
    std::istringstream in(line);
    std::string word;
    // The first two words must be "testserver" and "ready".
    if (!(in >> word) || word != "testserver" || !(in >> word) || word != "ready")
        return false;
    // found counts the recognised keys; words without "=" and unknown keys are skipped without
    // counting, and ca must be last because parsing stops there.
    int found = 0;
    while (in >> word) {
        const auto eq = word.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = word.substr(0, eq);
        const std::string value = word.substr(eq + 1);
        if (key == "trade")
            out.trade = static_cast<unsigned short>(std::atoi(value.c_str()));
        else if (key == "quote")
            out.quote = static_cast<unsigned short>(std::atoi(value.c_str()));
        else if (key == "download")
            out.download = static_cast<unsigned short>(std::atoi(value.c_str()));
        else if (key == "p12pass")
            out.customer_cert_passphrase = value;
        else if (key == "signing_ca")
            out.signing_ca_file = value;
        else if (key == "ca") {
            // The last field: a path that may hold blanks.
            out.ca_file = line.substr(line.find(" ca=") + 4);
            ++found;
            break;
        } else
            continue;
        ++found;
    }
    // All six keys (trade, quote, download, p12pass, signing_ca, ca) are needed.
    return found == 6;
}

std::filesystem::path make_temp_dir(const std::string& prefix) {
    // mkdtemp replaces the trailing XXXXXX in place, so pattern becomes the new folder's path.
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
    return pattern;
}

void trust_test_ca(const std::filesystem::path& ca_file) {
    ::setenv("SSL_CERT_FILE", ca_file.c_str(), 1);
}

in_process_testserver::in_process_testserver(server_options options) : server_(std::move(options)) {
    // If start throws, the exception leaves the constructor and the already built server_ is
    // destroyed, which calls stop.
    server_.start();
    endpoints_ = {server_.ports().trade,         server_.ports().quote,
                  server_.ports().download,      server_.pki().ca_file,
                  server_.pki().signing_ca_file, server_.pki().customer_cert_passphrase};
}

child_testserver::child_testserver(const std::filesystem::path& dir,
                                   std::vector<std::string> extra_args,
                                   std::filesystem::path program) {
    if (program.empty())
        program = own_folder() / "testserver";
    // argv points into args' strings, so args must live until posix_spawn returns; argv[0] is the
    // program path.
    std::vector<std::string> args{program.string(), "--dir", dir.string()};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipe_fds[2];
    // O_CLOEXEC keeps both ends out of the child, except that dup2 gives the child a stdout copy
    // without that flag.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    const int rc = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    out_fd_ = pipe_fds[0];
    if (rc != 0) {
        ::close(out_fd_);
        // posix_spawn returns the error number rather than setting errno, hence strerror(rc).
        throw std::runtime_error("cannot start " + program.string() + ": " + std::strerror(rc));
    }

    std::string line;
    // One deadline covers all reads, not each read.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{out_fd_, POLLIN, 0};
        char buf[256];
        ssize_t n = 0;
        // A spent deadline, a poll timeout or error, or a read of end of file or error all end the
        // child and fail.
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0 ||
            (n = ::read(out_fd_, buf, sizeof buf)) <= 0) {
            end_child();
            throw std::runtime_error("testserver did not report ready");
        }
        // A line may arrive over several reads; anything after the first newline is dropped by the
        // erase below.
        line.append(buf, static_cast<std::size_t>(n));
    }
    line.erase(line.find('\n'));
    if (!parse_ready_line(line, endpoints_)) {
        end_child();
        throw std::runtime_error("testserver: unexpected ready line: " + line);
    }
}

child_testserver::~child_testserver() { end_child(); }

void child_testserver::end_child() {
    // Sends SIGTERM, then checks every 10 ms without blocking for up to 5 s, then sends SIGKILL
    // and waits. A waitpid error also ends the loop.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Resetting pid_ and out_fd_ to -1 makes a second call do nothing.
        pid_ = -1;
    }
    if (out_fd_ >= 0) {
        ::close(out_fd_);
        out_fd_ = -1;
    }
}

}  // namespace qrx::testserver
