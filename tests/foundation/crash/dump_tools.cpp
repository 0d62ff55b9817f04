/*
 * Gives the crash tests the tools they need around a dump. run_program starts a program with its
 * input on /dev/null and its output and errors in one file, and polls it until it ends or its time
 * runs out. lldb_backtraces builds one batch lldb command line for all dumps, runs it through
 * run_program and splits the output by dump. read_elf_file takes a binary's build id and loaded
 * span from its program headers and notes. helper_can_trace_here tries, inside throwaway forked
 * processes, what the dump helper needs, and split_threads cuts a "bt all" text into one text per
 * thread.
 */
#include "tests/foundation/crash/dump_tools.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

extern char** environ;

int run_program(const std::vector<std::string>& argv, const fs::path& output,
                std::chrono::seconds timeout) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 is opened on output and then duplicated onto 2, so the program's output and
    // errors land in one file in the order they were written.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // The pointers point into argv's own strings, which outlive the spawn; posix_spawn takes
    // args[0] as a path, with no PATH search.
    std::vector<char*> args;
    for (const auto& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    pid_t child = -1;
    const int started = ::posix_spawn(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        return -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    // waitpid with WNOHANG returns 0 while the child still runs, so the state is checked every 10
    // ms.
    while (::waitpid(child, &status, WNOHANG) == 0) {
        // Past the deadline the child is killed and reaped, so no zombie is left; the caller gets
        // -1, the same as for a child ended by a signal.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<fs::path> find_lldb() {
    const fs::path lldb = "/usr/bin/lldb-14";
    return fs::exists(lldb) ? std::optional(lldb) : std::nullopt;
}

std::optional<fs::path> find_obj2yaml() {
    const fs::path tool = "/usr/lib/llvm-14/bin/obj2yaml";
    return fs::exists(tool) ? std::optional(tool) : std::nullopt;
}

lldb_session lldb_backtraces(const fs::path& lldb, const std::vector<lldb_session_entry>& dumps,
                             const fs::path& work_folder) {
    // Debian's LLDB 14 looks for its Python module in the wrong folder and prints a traceback
    // without this.
    ::setenv("PYTHONPATH", "/usr/lib/llvm-14/lib/python3.11/dist-packages", 1);
    // The PYTHONPATH set above reaches lldb because run_program hands environ to the child;
    // "--no-lldbinit" keeps the user's start-up files out of the session.
    std::vector<std::string> argv{lldb.string(), "--no-lldbinit", "--batch"};
    for (const auto& entry : dumps) {
        argv.insert(argv.end(), {"-o",
                                 "target create \"" + entry.program.string() + "\" --core \"" +
                                     entry.dump.string() + "\"",
                                 "-o", "bt all"});
    }
    const fs::path output_path = work_folder / "lldb.out";
    const int code = run_program(argv, output_path, std::chrono::seconds(120));
    std::ifstream in(output_path);
    lldb_session session;
    // The exit code opens the output, so a run that failed or timed out shows in any message built
    // from it.
    session.output = "lldb exit code " + std::to_string(code) + "\n";
    // The session echoes each command: a dump's part starts where its target is created.
    for (std::string line; std::getline(in, line);) {
        session.output += line + "\n";
        // Lines before the first "target create" echo go only to output; each echo opens the next
        // dump's part, so per_dump follows the order of dumps.
        if (line.rfind("(lldb) target create", 0) == 0) {
            session.per_dump.emplace_back();
        }
        if (!session.per_dump.empty()) {
            session.per_dump.back() += line + "\n";
        }
    }
    return session;
}

std::optional<elf_file_facts> read_elf_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> data((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    Elf64_Ehdr header;
    if (data.size() < sizeof header) {
        return std::nullopt;
    }
    std::memcpy(&header, data.data(), sizeof header);
    elf_file_facts facts;
    // low starts at the largest value and high at zero so the first loadable segment sets both;
    // with no loadable segment low stays above high and the file is refused.
    uint64_t low = UINT64_MAX, high = 0;
    for (size_t i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        // Program headers are read from e_phoff in steps of their own size; a header that runs
        // past the data refuses the file.
        const size_t at = header.e_phoff + i * sizeof segment;
        if (at + sizeof segment > data.size()) {
            return std::nullopt;
        }
        std::memcpy(&segment, data.data() + at, sizeof segment);
        if (segment.p_type == PT_LOAD) {
            low = std::min<uint64_t>(low, segment.p_vaddr & ~uint64_t{4095});
            high = std::max<uint64_t>(high, segment.p_vaddr + segment.p_memsz);
        }
        if (segment.p_type != PT_NOTE) {
            continue;
        }
        const size_t end = segment.p_offset + segment.p_filesz;
        for (size_t note = segment.p_offset; note + sizeof(Elf64_Nhdr) <= end;) {
            Elf64_Nhdr nhdr;
            std::memcpy(&nhdr, data.data() + note, sizeof nhdr);
            const size_t name = note + sizeof nhdr;
            // Note names and descriptions are padded to 4 bytes: a 4-byte name puts the
            // description right after it, a 5-byte name puts it 8 bytes in.
            const size_t desc = name + ((nhdr.n_namesz + 3) & ~3u);
            // Only a note of type NT_GNU_BUILD_ID with the 4-byte name "GNU" and its terminating
            // zero counts; when several match, the last one read is kept.
            if (nhdr.n_type == NT_GNU_BUILD_ID && nhdr.n_namesz == 4 &&
                std::memcmp(data.data() + name, "GNU", 4) == 0 &&
                desc + nhdr.n_descsz <= data.size()) {
                facts.build_id.assign(data.begin() + static_cast<long>(desc),
                                      data.begin() + static_cast<long>(desc + nhdr.n_descsz));
                facts.build_id_offset = desc;
            }
            note = desc + ((nhdr.n_descsz + 3) & ~3u);
        }
    }
    if (facts.build_id.empty() || low >= high) {
        return std::nullopt;
    }
    // The start is rounded down and the end up to 4096-byte pages: one segment at 0x1234 of 0x100
    // bytes gives low 0x1000, high 0x1334 and memory_size 0x1000.
    facts.memory_size = ((high + 4095) & ~uint64_t{4095}) - low;
    return facts;
}

namespace {

// In the helper's place: stops the other thread of its parent and reads the parent's memory.
bool trace_sibling_thread(pid_t thread) {
    // PTRACE_SEIZE attaches without stopping the thread; PTRACE_INTERRUPT then stops it, and
    // waitpid needs __WALL because the thread is not a child of the caller. Detach runs whether or
    // not the stop worked.
    if (::ptrace(PTRACE_SEIZE, thread, nullptr, nullptr) != 0) {
        return false;
    }
    int status = 0;
    const bool stopped = ::ptrace(PTRACE_INTERRUPT, thread, nullptr, nullptr) == 0 &&
                         ::waitpid(thread, &status, __WALL) == thread && WIFSTOPPED(status);
    ::ptrace(PTRACE_DETACH, thread, nullptr, nullptr);
    // Opening the parent's memory file is the second right the dump helper needs; opening it is
    // enough for this check.
    const std::string memory = "/proc/" + std::to_string(::getppid()) + "/mem";
    const int fd = ::open(memory.c_str(), O_RDONLY);
    if (fd >= 0) {
        ::close(fd);
    }
    return stopped && fd >= 0;
}

}  // namespace

bool helper_can_trace_here() {
    // All probing runs in a forked process, so prctl, the paused thread and the helper never touch
    // the test process; only an exit status comes back.
    const pid_t process = ::fork();
    if (process == 0) {
        std::atomic<pid_t> sibling{0};
        // The thread records its kernel thread id and then pauses, so a sibling stays alive until
        // its process exits.
        std::thread([&] {
            sibling = static_cast<pid_t>(::syscall(SYS_gettid));
            ::pause();
        }).detach();
        // Spins until the id is known, because the helper is forked with it already set.
        while (sibling.load() == 0) {
            std::this_thread::yield();
        }
        // The helper waits on this pipe until prctl has named it this process's tracer, so its
        // attach is tried only after the permission is in place.
        int release[2];
        if (::pipe(release) != 0) {
            ::_exit(1);
        }
        const pid_t helper = ::fork();
        if (helper == 0) {
            char go = 0;
            ::read(release[0], &go, 1);
            ::_exit(trace_sibling_thread(sibling.load()) ? 0 : 1);
        }
        ::prctl(PR_SET_PTRACER, helper, 0, 0, 0);
        ::write(release[1], "", 1);
        // The helper's 0 or 1 becomes this process's exit status; a helper ended by a signal
        // counts as 1.
        int status = 0;
        ::waitpid(helper, &status, 0);
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
    }
    int status = 0;
    ::waitpid(process, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::string> split_threads(const std::string& backtraces) {
    std::vector<std::string> threads;
    std::istringstream in(backtraces);
    for (std::string line; std::getline(in, line);) {
        // A thread starts at a line beginning with "* thread #" or "  thread #"; any lines before
        // the first thread are dropped.
        const bool starts = line.rfind("* thread #", 0) == 0 || line.rfind("  thread #", 0) == 0;
        if (starts) {
            threads.emplace_back();
        }
        if (!threads.empty()) {
            threads.back() += line + "\n";
        }
    }
    // LLDB marks the crashed thread with "*"; it comes first here.
    for (size_t i = 0; i < threads.size(); ++i) {
        if (threads[i].rfind("* ", 0) == 0) {
            // Rotating the range from 0 to i+1 moves the starred thread to the front and keeps the
            // others in order: [a, *b, c] becomes [*b, a, c].
            std::rotate(threads.begin(), threads.begin() + static_cast<long>(i),
                        threads.begin() + static_cast<long>(i) + 1);
        }
    }
    return threads;
}
