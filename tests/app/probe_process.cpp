/*
 * Starts a child with posix_spawn, its standard output sent into a pipe whose read end the object
 * keeps, and lets a test pull that output a line at a time against a deadline. Bytes read but not
 * yet ended by a newline wait in pending_, and each completed line is also kept in lines_. finish
 * reaps the child, killing it once its deadline passes, and sets pid_ to -1 so later calls leave
 * it alone. The destructor calls finish with no wait, so a child still running then is killed.
 */
#include "tests/app/probe_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

extern char** environ;

probe_process::probe_process(const std::string& program, const std::vector<std::string>& args,
                             const std::map<std::string, std::string>& env) {
    std::vector<std::string> environment;
    // The child gets the parent's environment minus every variable `env` names, then `env`'s
    // pairs, so an override replaces the inherited value rather than sitting beside it. An entry
    // without '=' is matched by its whole text, since find gives npos and substr then takes all of
    // it.
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        if (env.count(entry.substr(0, entry.find('='))) == 0) {
            environment.push_back(entry);
        }
    }
    for (const auto& [name, value] : env) {
        environment.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> arguments{program};
    arguments.insert(arguments.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : arguments) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    int pipe_ends[2];
    // O_CLOEXEC keeps both pipe ends out of the child; the dup2 action still hands it the write
    // end as descriptor 1, and the duplicate does not carry the flag.
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make a pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    const int spawned =
        posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    // The parent drops its write end, so once the child's side closes, read returns 0 and
    // next_line reports the end of output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    out_ = pipe_ends[0];
    if (spawned != 0) {
        ::close(out_);
        throw std::runtime_error("cannot start " + program);
    }
}

probe_process::~probe_process() {
    finish(std::chrono::milliseconds(0));
    ::close(out_);
}

// A line already buffered is returned without waiting, so even a zero `wait` yields it. Example:
// if the child wrote "a\nb", the first call returns "a" and keeps "b" in pending_. "b" comes out
// only once a newline follows it; at end of output the fragment stays unreturned.
std::optional<std::string> probe_process::next_line(std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const auto newline = pending_.find('\n');
        if (newline != std::string::npos) {
            std::string line = pending_.substr(0, newline);
            pending_.erase(0, newline + 1);
            lines_.push_back(line);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        pollfd p{out_, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return std::nullopt;
        }
        char buffer[512];
        const ssize_t n = ::read(out_, buffer, sizeof buffer);
        if (n <= 0) {
            return std::nullopt;
        }
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

// Polls every 5 ms so the deadline can be enforced. A death by signal reports 128 plus its number,
// so a child killed from outside by SIGKILL (9) gives 137; -1 means no child is held or it was
// killed here.
int probe_process::finish(std::chrono::milliseconds wait) {
    if (pid_ <= 0) {
        return -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
