#pragma once
// What the crash tests need around a dump: the tools a developer opens it with, the build id
// of a binary on disk, and whether this machine lets the dump helper trace the process.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Runs argv with no input, its output and errors into output; ends it after timeout. Returns
// its exit code, or -1 when it could not start, ended by a signal or ran out of time.
int run_program(const std::vector<std::string>& argv, const std::filesystem::path& output,
                std::chrono::seconds timeout);

// Debian's LLDB 14 (the one version the tests pin), or nothing when it is not installed.
std::optional<std::filesystem::path> find_lldb();
// LLVM's obj2yaml, the format's strict reader, or nothing when it is not installed.
std::optional<std::filesystem::path> find_obj2yaml();

// One dump to open, with the program that wrote it.
struct lldb_session_entry {
    std::filesystem::path program;
    std::filesystem::path dump;
};

// "bt all" of each dump, from one "lldb --batch" session (the debugger's start-up costs far more
// than a dump): the whole output, and the part of it that belongs to each dump.
struct lldb_session {
    std::string output;
    std::vector<std::string> per_dump;
};
lldb_session lldb_backtraces(const std::filesystem::path& lldb,
                             const std::vector<lldb_session_entry>& dumps,
                             const std::filesystem::path& work_folder);

// What an ELF file on disk says of itself: its GNU build id, where the id's bytes sit in the
// file, and the span its loadable segments take in memory (page-aligned, .bss included).
struct elf_file_facts {
    std::vector<uint8_t> build_id;
    size_t build_id_offset = 0;
    uint64_t memory_size = 0;
};
std::optional<elf_file_facts> read_elf_file(const std::filesystem::path& path);

// Whether a process started by a crashing process may stop and read the crashing one's other
// threads here (Yama's ptrace_scope, the container's policy), tried as the dump helper does.
bool helper_can_trace_here();

// The threads of an "lldb bt all" output, one text each; the crashed one first.
std::vector<std::string> split_threads(const std::string& backtraces);
