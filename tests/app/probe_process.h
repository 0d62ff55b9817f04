#pragma once

// A child process whose standard output the test reads line by line as it comes.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

class probe_process {
public:
    // Starts `program` with `args`, the environment changed by `env`. Throws
    // std::runtime_error when it cannot be started.
    probe_process(const std::string& program, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env);
    // Kills the process when it still runs.
    ~probe_process();
    probe_process(const probe_process&) = delete;
    probe_process& operator=(const probe_process&) = delete;

    // The next line of its output; nullopt when none came before `wait` ended or the output
    // ended.
    std::optional<std::string> next_line(std::chrono::milliseconds wait);
    // Waits for the process to end (at most `wait`, then kills it); its exit status, or -1
    // when it had to be killed.
    int finish(std::chrono::milliseconds wait);
    // The process's id (while it has not been waited for).
    pid_t pid() const { return pid_; }
    // The lines read so far.
    const std::vector<std::string>& lines() const { return lines_; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string pending_;
    std::vector<std::string> lines_;
};
