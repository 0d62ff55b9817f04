#include "qrx_client/foundation/crash/crash_reporter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/crash/crash_codes.h"
#include "tests/foundation/crash/dump_tools.h"
#include "tests/foundation/crash/minidump_reader.h"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> split_fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t bar = line.find('|'); bar != std::string::npos; bar = line.find('|', start)) {
        fields.push_back(line.substr(start, bar - start));
        start = bar + 1;
    }
    if (start < line.size()) {
        fields.push_back(line.substr(start));
    }
    return fields;
}

enum class fault_kind { segmentation, abort, uncaught_exception, while_exiting };

// A write to a page that exists but may not be touched: a real fault the sanitizers don't
// intercept first.
// Mapped once by the test program, so that the crashing children share its address.
void* protected_page() {
    static void* const page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return page;
}

void write_to_protected_page() { *static_cast<volatile int*>(protected_page()) = 1; }

[[noreturn]] void crash_with(fault_kind kind) {
    switch (kind) {
        case fault_kind::segmentation: write_to_protected_page(); break;
        case fault_kind::abort: std::abort();
        case fault_kind::uncaught_exception:
            std::thread([] { throw std::runtime_error("nobody catches this"); }).join();
            break;
        case fault_kind::while_exiting:
            CCrashReporter::exiting = 1;
            write_to_protected_page();
            break;
    }
    std::abort();
}

class CrashCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(protected_page(), MAP_FAILED);
        folder_ = fs::temp_directory_path() /
                  ("crash-test-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "dumps");
        reporter_ = folder_ / "FaultPost";
        std::ofstream script(reporter_);
        script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" << calls_log().string() << "\"\n";
        script.close();
        fs::permissions(reporter_, fs::perms::owner_all);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Runs a child that arms the capture and then faults; returns its wait status.
    int run_crashing_child(fault_kind kind, const fs::path& report_program, int proxy_type = 1) {
        pid_t child = ::fork();
        if (child == 0) {
            install_crash_handler();
            CCrashReporter::set_crash_folder((folder_ / "dumps").string());
            CCrashReporter::set_error_report_program(report_program.string());
            CCrashReporter::set_report_target("https://127.0.0.1:1/kpaapp/uploadErrorMsg.do",
                                              proxy_type, "h", 8080, "u");
            crash_with(kind);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return status;
    }

    // Runs body in a child with the capture armed (files into folder, the fake report
    // program) and ends the child if body returns; returns its wait status.
    template <class Body>
    int run_armed_child(Body body, const fs::path& folder) {
        pid_t child = ::fork();
        if (child == 0) {
            install_crash_handler();
            CCrashReporter::set_crash_folder(folder.string());
            CCrashReporter::set_error_report_program(reporter_.string());
            body();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return status;
    }

    std::vector<fs::path> crash_files() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder_ / "dumps")) {
            files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    fs::path calls_log() const { return folder_ / "calls.log"; }

    // The argument lines the fake report program received, once it has written them.
    std::vector<std::string> wait_for_report_calls() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string log = read_file(calls_log());
            if (!log.empty() && log.back() == '\n') {
                std::vector<std::string> lines;
                std::istringstream in(log);
                for (std::string line; std::getline(in, line);) {
                    lines.push_back(line);
                }
                return lines;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }

    fs::path folder_;
    fs::path reporter_;
};

bool helper_expected() {
    static const bool allowed = helper_can_trace_here();
    return allowed;
}

// The dump is one LLVM's strict reader parses.
void expect_obj2yaml_accepts(const fs::path& dump, const fs::path& work_folder) {
    const auto obj2yaml = find_obj2yaml();
    if (!obj2yaml) {
        ADD_FAILURE() << "obj2yaml is not installed (scripts/install-deps installs llvm-14)";
        return;
    }
    const fs::path output = work_folder / "yaml.out";
    EXPECT_EQ(run_program({obj2yaml->string(), dump.string()}, output, std::chrono::seconds(60)), 0)
        << read_file(output).substr(0, 2000);
}

struct fault_case {
    fault_kind kind;
    uint32_t code;  // of the crash text and the report line
    int signal;
    int threads;  // in the child when it faults
    int proxy_type;
    const char* proxy_fields[3];  // fields 7 to 9 of the report line
};

class CrashCaptureFaults : public CrashCaptureTest,
                           public ::testing::WithParamInterface<fault_case> {};

TEST_P(CrashCaptureFaults, WritesOneDumpAndOneTextAndStartsTheReport) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer keeps a thread of its own in the process, which every dump "
                    "of all threads holds";
#endif
    const fault_case c = GetParam();
    const int status = run_crashing_child(c.kind, reporter_, c.proxy_type);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), c.signal);

    const auto files = crash_files();
    ASSERT_EQ(files.size(), 2u);
    const std::regex name(R"(\d{8}-\d{6}\.(dmp|txt))");
    EXPECT_TRUE(std::regex_match(files[0].filename().string(), name)) << files[0];
    EXPECT_EQ(files[0].extension(), ".dmp");
    EXPECT_EQ(files[1].extension(), ".txt");
    EXPECT_EQ(files[0].stem(), files[1].stem());
    for (const auto& file : files) {
        EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write)
            << file << ": the crash files are the user's alone";
    }

    const std::string text = read_file(files[1]);
    const char* sections[] = {"*** Crash logging started: ",
                              "PROCESS NAME:  ",
                              "--Operating System Info--",
                              "--Memory Info--",
                              "--Handle Info--",
                              "--System Performance Info--",
                              "--Module Info--",
                              "--Thread Info--"};
    size_t previous = 0;
    for (const char* section : sections) {
        const size_t at = text.find(section, previous);
        ASSERT_NE(at, std::string::npos) << "section missing or out of order: " << section;
        previous = at;
    }
    EXPECT_EQ(text.find("PROCESS NAME:", text.find("--Thread Info--")), std::string::npos)
        << "only the crashed process is described";
    // The sections carry the process's own figures, read from /proc inside the handler.
    EXPECT_NE(text.find("THREAD ID      = 0x", text.find("--Thread Info--")), std::string::npos);
    EXPECT_NE(text.find("MODULE NAME:     crash_reporter_test"), std::string::npos);
    EXPECT_NE(text.find("Open File Count            = "), std::string::npos);

    std::string error;
    const auto dump = read_minidump(files[0].string(), error);
    ASSERT_TRUE(dump) << error;
    for (uint32_t stream : {3u, 4u, 5u, 6u, 7u, 15u, 0x47670003u, 0x47670004u, 0x47670009u}) {
        EXPECT_TRUE(dump->streams.count(stream)) << "stream " << std::hex << stream;
    }
    // In the dump, the Linux conventions: the signal and its si_code.
    EXPECT_EQ(dump->exception_code, static_cast<uint32_t>(c.signal));
    EXPECT_NE(dump->misc_process_id, 0u);
    EXPECT_NEAR(static_cast<double>(dump->time_stamp), static_cast<double>(::time(nullptr)), 60)
        << "the header's time stamp is the time of the crash";
    const size_t threads = helper_expected() ? static_cast<size_t>(c.threads) : 1;
    EXPECT_EQ(dump->threads.size(), threads);
    EXPECT_NE(text.find(helper_expected() ? "written by     = helper process (every thread)"
                                          : "written by     = crashing thread"),
              std::string::npos);
    const dump_thread* crashed = dump->thread(dump->exception_thread);
    ASSERT_NE(crashed, nullptr);
    ASSERT_FALSE(crashed->stack.empty());
    EXPECT_EQ(crashed->rip, dump->context_rip);
    EXPECT_GE(dump->context_rsp, crashed->stack_start);
    EXPECT_LT(dump->context_rsp, crashed->stack_start + crashed->stack.size());
    EXPECT_FALSE(dump->modules.empty());
    if (c.code == crash::kCodeAccessViolation) {
        // The page fault's kind: a write to a mapped page it may not touch; the address as the
        // exception address, and with the access kind (1: a write) in the parameters.
        const auto page = reinterpret_cast<uint64_t>(protected_page());
        EXPECT_EQ(dump->exception_flags, static_cast<uint32_t>(SEGV_ACCERR));
        EXPECT_EQ(dump->exception_address, page);
        EXPECT_EQ(dump->exception_parameters, (std::vector<uint64_t>{1, page}));
    } else {
        EXPECT_EQ(dump->exception_flags, static_cast<uint32_t>(SI_TKILL));
        EXPECT_EQ(dump->exception_address, dump->context_rip);
        EXPECT_TRUE(dump->exception_parameters.empty()) << "no accessed address to report";
    }
    expect_obj2yaml_accepts(files[0], folder_);

    const auto calls = wait_for_report_calls();
    ASSERT_EQ(calls.size(), 1u);
    const auto fields = split_fields(calls[0]);
    ASSERT_EQ(fields.size(), 10u);
    EXPECT_EQ(fields[0], std::to_string(c.code));
    EXPECT_EQ(fields[1], std::to_string(dump->context_rip)) << "the faulting instruction";
    EXPECT_EQ(fields[2], files[0].string());
    EXPECT_EQ(fields[3], files[1].string());
    EXPECT_EQ(fields[4], fs::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(fields[5], "https://127.0.0.1:1/kpaapp/uploadErrorMsg.do");
    EXPECT_EQ(fields[6], c.proxy_fields[0]);
    EXPECT_EQ(fields[7], c.proxy_fields[1]);
    EXPECT_EQ(fields[8], c.proxy_fields[2]);
    EXPECT_EQ(fields[9], "") << "the proxy password never goes on a command line";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CrashCaptureFaults,
    ::testing::Values(
        fault_case{fault_kind::segmentation,
                   crash::kCodeAccessViolation,
                   SIGSEGV,
                   1,
                   1,
                   {"HTTP", "h:8080", "u"}},
        fault_case{fault_kind::abort, crash::kCodeAbort, SIGABRT, 1, 2, {"SOCKS", "h:8080", "u"}},
        fault_case{fault_kind::uncaught_exception,
                   crash::kCodeCppException,
                   SIGABRT,
                   2,
                   0,
                   {"NO", "", ""}}));

TEST_F(CrashCaptureTest, ASecondFaultReportsNothingMore) {
    const int status = run_armed_child(
        [] {
            static ucontext_t context;
            ::getcontext(&context);
            const crash::fault_record fault{
                crash::kCodeAccessViolation, SIGSEGV, SEGV_MAPERR, 2, 1, ::getpid(), &context};
            crash_filter(fault);
            crash_filter(fault);  // as another thread faulting after the first report
        },
        folder_ / "dumps");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(crash_files().size(), 2u);
    EXPECT_EQ(wait_for_report_calls().size(), 1u);
}

// Faults on several threads at the same moment: one of them reports, the others wait for it.
// Two reports at once would write the same files through the one set of buffers.
TEST_F(CrashCaptureTest, SimultaneousFaultsReportOnce) {
    const int status = run_armed_child(
        [] {
            static ucontext_t context;
            ::getcontext(&context);
            std::atomic<int> ready{0};
            std::vector<std::thread> threads;
            for (int i = 0; i < 8; ++i) {
                threads.emplace_back([&] {
                    ready.fetch_add(1);
                    while (ready.load() < 8) {
                    }
                    crash_filter({crash::kCodeAccessViolation, SIGSEGV, SEGV_MAPERR, 2, 1,
                                  ::getpid(), &context});
                });
            }
            for (auto& thread : threads) {
                thread.join();
            }
        },
        folder_ / "dumps");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(crash_files().size(), 2u);
    EXPECT_EQ(wait_for_report_calls().size(), 1u);
}

TEST_F(CrashCaptureTest, NothingIsWrittenWhileTheApplicationExits) {
    const int status = run_crashing_child(fault_kind::while_exiting, reporter_);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_TRUE(crash_files().empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(calls_log()));
}

TEST_F(CrashCaptureTest, MissingReportProgramStillEndsTheProcess) {
    const int status = run_crashing_child(fault_kind::segmentation, folder_ / "no-such-program");
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_EQ(crash_files().size(), 2u);
}

// fork() would run the process's fork handlers and take the C library's own locks (malloc's
// among them) inside the handler: a crash that happens while one of them is held would then
// hang instead of being reported. A handler that ends the process stands in for that lock.
TEST_F(CrashCaptureTest, ForkHandlersDoNotRunWhenTheReportStarts) {
    const int status = run_armed_child(
        [] {
            ::pthread_atfork([] { ::_exit(42); }, nullptr, nullptr);
            write_to_protected_page();
        },
        folder_ / "dumps");
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_EQ(wait_for_report_calls().size(), 1u);
}

// The handler runs with its signal blocked; the report program must not inherit that mask, or
// a fault of its own would kill it without its handlers.
TEST_F(CrashCaptureTest, TheReportProgramStartsWithNoSignalBlocked) {
    // Not a shell script: the shell clears its signal mask when it starts.
    std::ofstream script(reporter_);
    script << "#!/usr/bin/perl\nopen(my $in, '<', '/proc/self/status') or die;\n"
           << "open(my $out, '>>', '" << calls_log().string() << "') or die;\n"
           << "print $out grep(/^SigBlk:/, <$in>);\n";
    script.close();
    run_crashing_child(fault_kind::segmentation, reporter_);
    const auto lines = wait_for_report_calls();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "SigBlk:\t0000000000000000");
}

volatile int g_never = -1;

// Each call keeps a page of its own on the stack until the stack runs out.
int exhaust_stack(int depth) {
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    if (depth == g_never) {
        return 0;
    }
    return exhaust_stack(depth + 1) + frame[0];
}

// The handler runs on a stack of its own, so a thread that has used up its stack is reported.
// Its stack pointer lies below the stack's mapping: the dump keeps the stack from that mapping,
// so the frames that overflowed are there.
TEST_F(CrashCaptureTest, AStackOverflowIsReported) {
    const int status = run_armed_child([] { exhaust_stack(0); }, folder_ / "dumps");
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    const auto files = crash_files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(wait_for_report_calls().size(), 1u);
    std::string error;
    const auto dump = read_minidump(files[0].string(), error);
    ASSERT_TRUE(dump) << error;
    const dump_thread* crashed = dump->thread(dump->exception_thread);
    ASSERT_NE(crashed, nullptr);
    EXPECT_GE(crashed->stack.size(), 16 * 4096u) << "the frames above the guard";
    // The kept stack starts at the mapping's start, at most a frame above the pointer.
    EXPECT_LT(crashed->rsp, crashed->stack_start + 4096);
    EXPECT_LT(crashed->stack_start, crashed->rsp + 64 * 1024);
    expect_obj2yaml_accepts(files[0], folder_);
}

// Files that cannot be created are skipped; the report still starts and the process ends. The
// report target was never set here: the line still has its ten fields.
TEST_F(CrashCaptureTest, AnUnwritableFolderStillStartsTheReport) {
    const fs::path not_a_folder = folder_ / "dumps" / "file";
    std::ofstream(not_a_folder) << "x";
    const int status = run_armed_child(write_to_protected_page, not_a_folder);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_EQ(crash_files(), std::vector<fs::path>{not_a_folder});
    const auto calls = wait_for_report_calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(split_fields(calls[0]).size(), 10u);
}

TEST_F(CrashCaptureTest, FilesGoToTheUsersDataFolderWhenNoFolderIsConfigured) {
    const fs::path data_home = folder_ / "xdg-data";
    pid_t child = ::fork();
    if (child == 0) {
        ::setenv("XDG_DATA_HOME", data_home.c_str(), 1);
        install_crash_handler();
        CCrashReporter::set_error_report_program(reporter_.string());
        write_to_protected_page();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(data_home / "qrx")) {
        files += entry.path().extension() == ".dmp" || entry.path().extension() == ".txt";
    }
    EXPECT_EQ(files, 2u);
    EXPECT_EQ(wait_for_report_calls().size(), 1u);
}

TEST(CrashFileNames, DumpAndTextShareOneDateTimeStem) {
    char dump[256], text[256];
    CCrashReporter::set_crash_folder("/x");
    make_crash_file_names(dump, text, sizeof dump);
    EXPECT_TRUE(std::regex_match(dump, std::regex(R"(/x/\d{8}-\d{6}\.dmp)"))) << dump;
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(/x/\d{8}-\d{6}\.txt)"))) << text;
    EXPECT_EQ(std::string(dump).substr(0, 18), std::string(text).substr(0, 18));
}

}  // namespace
