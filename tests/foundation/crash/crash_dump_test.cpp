// The dumps as a developer who receives a customer's crash opens them: each fault of the probe
// program writes a dump that LLVM's strict reader parses, that the project's own reader finds
// complete in the Linux conventions, and that LLDB opens with the right stop reason, the
// crashing thread's calls and every thread of the process.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/foundation/crash/dump_tools.h"
#include "tests/foundation/crash/minidump_reader.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kLinuxCpuInfo = 0x47670003, kLinuxProcStatus = 0x47670004,
                   kLinuxMaps = 0x47670009;
constexpr int kAnyCode = -1000;

struct probe_case {
    const char* fault;
    int signal;
    int signal_code;        // the exception flags; kAnyCode where the kernel may give either
    bool null_address;      // the fault concerns address 0 (else the faulting instruction)
    int threads;            // in the process when it faults
    const char* frames[3];  // the crashing thread's backtrace names these
};

const probe_case kCases[] = {
    {"null-write", SIGSEGV, SEGV_MAPERR, true, 1, {"probe_inner", "probe_middle", "probe_outer"}},
    {"abort", SIGABRT, SI_TKILL, false, 1, {"probe_inner", "probe_middle", "probe_outer"}},
    {"divide", SIGFPE, FPE_INTDIV, false, 1, {"probe_inner", "probe_middle", "probe_outer"}},
    {"uncaught-exception",
     SIGABRT,
     SI_TKILL,
     false,
     1,
     {"probe_inner", "probe_middle", "probe_outer"}},
    // A worker faults while three other threads run and the main thread waits for it.
    {"worker", SIGSEGV, SEGV_MAPERR, true, 5, {"probe_inner", "probe_middle", "probe_outer"}},
    // Only the frames nearest the fault fit in the stack kept for the overflowing thread.
    {"overflow", SIGSEGV, kAnyCode, false, 2, {"probe_recurse", nullptr, nullptr}},
};
const probe_case& kWorkerCase = kCases[4];

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

fs::path probe_program() {
    return fs::read_symlink("/proc/self/exe").parent_path() / "crash_probe";
}

bool helper_expected() {
    static const bool allowed = [] {
        const bool can = helper_can_trace_here();
        if (!can) {
            std::cout << "This machine does not let the dump helper trace a process: the crashing "
                         "thread's own dumps are checked instead\n";
        }
        return can;
    }();
    return allowed;
}

fs::path file_with(const fs::path& folder, const std::string& extension) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == extension) {
            return entry.path();
        }
    }
    return {};
}

class CrashDump : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("crash-dump-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        if (!HasFailure()) {
            fs::remove_all(folder_);
        }
    }

    // Runs the probe (the given copy of it) to its fault, its files into their own folder;
    // returns that folder and the signal that ended the probe.
    std::pair<fs::path, int> run_probe(const fs::path& program, const probe_case& c,
                                       bool deny_tracing = false) {
        const fs::path dumps = folder_ / (std::string(c.fault) + (deny_tracing ? "-denied" : ""));
        fs::create_directories(dumps);
        std::vector<std::string> argv{program.string(), c.fault, dumps.string(),
                                      (folder_ / "no-report-program").string()};
        if (deny_tracing) {
            argv.push_back("deny-tracing");
        }
        const pid_t child = ::fork();
        if (child == 0) {
            std::vector<char*> args;
            for (auto& arg : argv) {
                args.push_back(arg.data());
            }
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return {dumps, WIFSIGNALED(status) ? WTERMSIG(status) : -WEXITSTATUS(status)};
    }

    // What every dump must hold, whoever wrote it.
    void check_dump(const fs::path& dumps, const probe_case& c, int threads) {
        const fs::path dump_path = file_with(dumps, ".dmp");
        ASSERT_FALSE(dump_path.empty()) << "no dump written";
        std::string error;
        const auto dump = read_minidump(dump_path.string(), error);
        ASSERT_TRUE(dump) << error;
        EXPECT_EQ(dump->exception_code, static_cast<uint32_t>(c.signal))
            << "readers of Linux dumps take the code as the signal number";
        if (c.signal_code != kAnyCode) {
            EXPECT_EQ(dump->exception_flags, static_cast<uint32_t>(c.signal_code));
        }
        if (c.null_address) {
            EXPECT_EQ(dump->exception_address, 0u);
            EXPECT_EQ(dump->exception_parameters, (std::vector<uint64_t>{1, 0}))
                << "a write, at address 0";
        } else if (c.signal != SIGSEGV) {
            EXPECT_EQ(dump->exception_address, dump->context_rip);
        }
        EXPECT_EQ(dump->threads.size(), static_cast<size_t>(threads));
        EXPECT_NE(dump->thread(dump->exception_thread), nullptr);
        for (const auto& thread : dump->threads) {
            EXPECT_FALSE(thread.stack.empty()) << "thread " << thread.id << " without its stack";
        }
        EXPECT_TRUE(dump->byte_at(dump->context_rip)) << "no code around the faulting instruction";

        EXPECT_NE(dump->misc_process_id, 0u);
        for (uint32_t stream : {kLinuxCpuInfo, kLinuxProcStatus, kLinuxMaps}) {
            EXPECT_TRUE(dump->texts.count(stream)) << "Linux stream " << std::hex << stream;
        }
        if (dump->texts.count(kLinuxProcStatus)) {
            EXPECT_NE(dump->texts.at(kLinuxProcStatus)
                          .find("\nPid:\t" + std::to_string(dump->misc_process_id) + "\n"),
                      std::string::npos);
        }
        EXPECT_NE(dump->vendor[0], '\0') << "the processor's vendor";

        // Every module with its build id; the probe's are those of its file, and its size is
        // the span its segments take in memory.
        const auto probe_file = read_elf_file(probe_program());
        ASSERT_TRUE(probe_file);
        const auto probe =
            std::find_if(dump->modules.begin(), dump->modules.end(), [](const dump_module& module) {
                return fs::path(module.name).filename() == "crash_probe";
            });
        ASSERT_NE(probe, dump->modules.end());
        EXPECT_EQ(probe->build_id, probe_file->build_id);
        EXPECT_EQ(probe->size, probe_file->memory_size);
        for (const auto& module : dump->modules) {
            EXPECT_FALSE(module.build_id.empty())
                << fs::path(module.name).string() << " without its build id";
        }
        EXPECT_TRUE(std::any_of(dump->modules.begin(), dump->modules.end(),
                                [](const dump_module& m) { return m.name == u"linux-gate.so"; }))
            << "the vdso is a module";
        EXPECT_FALSE(std::any_of(
            dump->modules.begin(), dump->modules.end(),
            [](const dump_module& m) { return fs::path(m.name).filename() == "mapped.dat"; }))
            << "a data file mapped from its start is no module";

        const auto obj2yaml = find_obj2yaml();
        ASSERT_TRUE(obj2yaml)
            << "obj2yaml is not installed (scripts/install-deps installs llvm-14)";
        EXPECT_EQ(run_program({obj2yaml->string(), dump_path.string()}, dumps / "yaml.out",
                              std::chrono::seconds(60)),
                  0)
            << read_text(dumps / "yaml.out").substr(0, 2000);
    }

    // What LLDB shows of one dump: the stop reason names the signal, the crashing thread names
    // its calls, and every thread of the dump is there.
    static void check_backtraces(const std::string& output, const probe_case& c, int threads) {
        const auto blocks = split_threads(output);
        ASSERT_EQ(blocks.size(), static_cast<size_t>(threads)) << output;
        const std::string& crashed = blocks.front();
        EXPECT_NE(crashed.find(std::string("stop reason = signal SIG") + sigabbrev_np(c.signal)),
                  std::string::npos)
            << output;
        for (const char* frame : c.frames) {
            if (frame != nullptr) {
                EXPECT_NE(crashed.find(frame), std::string::npos) << frame << "\n" << output;
            }
        }
        if (threads == kWorkerCase.threads && std::strcmp(c.fault, kWorkerCase.fault) == 0) {
            const auto busy = std::count_if(blocks.begin(), blocks.end(), [](const auto& block) {
                return block.find("probe_busy_thread") != std::string::npos;
            });
            EXPECT_EQ(busy, 3) << output;
        }
    }

    fs::path folder_;
};

// One debugger session opens every dump: LLDB's start-up costs far more than a dump.
TEST_F(CrashDump, EachFaultOpensInLldbWithEveryThreadAndTheCrashingCalls) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer keeps a thread of its own in the process, which every dump "
                    "of all threads holds";
#endif
    std::vector<lldb_session_entry> session;
    for (const probe_case& c : kCases) {
        SCOPED_TRACE(c.fault);
        const auto [dumps, signal] = run_probe(probe_program(), c);
        ASSERT_EQ(signal, c.signal);
        const int threads = helper_expected() ? c.threads : 1;
        check_dump(dumps, c, threads);
        EXPECT_NE(read_text(file_with(dumps, ".txt"))
                      .find(helper_expected() ? "written by     = helper process"
                                              : "written by     = crashing thread"),
                  std::string::npos);
        session.push_back({probe_program(), file_with(dumps, ".dmp")});
    }
    const auto lldb = find_lldb();
    if (!lldb) {
        GTEST_SKIP() << "lldb-14 is not installed (scripts/install-deps installs it): the dumps "
                        "were checked, but not opened in a debugger";
    }
    const auto lldb_run = lldb_backtraces(*lldb, session, folder_);
    ASSERT_EQ(lldb_run.per_dump.size(), std::size(kCases)) << lldb_run.output;
    for (size_t i = 0; i < lldb_run.per_dump.size(); ++i) {
        SCOPED_TRACE(kCases[i].fault);
        check_backtraces(lldb_run.per_dump[i], kCases[i],
                         helper_expected() ? kCases[i].threads : 1);
    }
}

// Where ptrace is refused (a container's policy, here), the crashing thread writes the dump
// itself: its own thread only, but a dump a debugger opens all the same.
TEST_F(CrashDump, WithTracingRefusedTheCrashingThreadWritesTheDump) {
    const auto [dumps, signal] = run_probe(probe_program(), kWorkerCase, true);
    ASSERT_EQ(signal, kWorkerCase.signal);
    check_dump(dumps, kWorkerCase, 1);
    EXPECT_NE(read_text(file_with(dumps, ".txt")).find("written by     = crashing thread"),
              std::string::npos);
    const auto lldb = find_lldb();
    if (!lldb) {
        GTEST_SKIP() << "lldb-14 is not installed (scripts/install-deps installs it)";
    }
    const auto lldb_run =
        lldb_backtraces(*lldb, {{probe_program(), file_with(dumps, ".dmp")}}, folder_);
    ASSERT_EQ(lldb_run.per_dump.size(), 1u) << lldb_run.output;
    check_backtraces(lldb_run.per_dump[0], kWorkerCase, 1);
}

// A dump names each module by path and build id: another build of the program at the same
// path is refused rather than read with the wrong symbols.
TEST_F(CrashDump, AProgramWithAnotherBuildIdAtTheSamePathIsRefused) {
    const auto lldb = find_lldb();
    if (!lldb) {
        GTEST_SKIP() << "lldb-14 is not installed (scripts/install-deps installs it)";
    }
    const fs::path copy = folder_ / "crash_probe";
    fs::copy_file(probe_program(), copy);
    const auto [dumps, signal] = run_probe(copy, kCases[0]);
    ASSERT_EQ(signal, SIGSEGV);
    const fs::path dump = file_with(dumps, ".dmp");
    const auto matching = lldb_backtraces(*lldb, {{copy, dump}}, folder_);
    EXPECT_NE(matching.output.find("probe_inner"), std::string::npos) << matching.output;

    // The same code under another build id, as a rebuild leaves it.
    const auto facts = read_elf_file(copy);
    ASSERT_TRUE(facts);
    {
        std::fstream file(copy, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(static_cast<std::streamoff>(facts->build_id_offset));
        for (uint8_t byte : facts->build_id) {
            file.put(static_cast<char>(byte ^ 0xFF));
        }
    }
    const auto other = lldb_backtraces(*lldb, {{copy, dump}}, folder_);
    EXPECT_FALSE(split_threads(other.output).empty()) << "the dump still opens\n" << other.output;
    EXPECT_EQ(other.output.find("probe_inner"), std::string::npos) << other.output;
}

}  // namespace
