// The crash text's lines and the crash files' names, byte for byte: what the report program
// and whoever reads the report rely on.

#include "qrx_client/foundation/crash/crash_log.h"
#include "qrx_client/foundation/crash/crash_reporter.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace fs = std::filesystem;

namespace {

// Each test gets its own folder under the system temp directory, named from the process id and the
// test's name, so concurrent test processes and successive tests do not share a crash file;
// TearDown removes it with all it holds.
class CrashText : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("qrx_crash_text_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Binary mode keeps the text's "\r\n" line ends unchanged for the comparisons.
    std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path folder_;
};

// kHeader is the exact first line write_crash_log is expected to write for kWhen; both crash text
// tests compare against it.
constexpr crash_time kWhen{2024, 1, 5, 7, 8, 9};
const std::string kHeader =
    "*** Crash logging started: 2024-01-05 07:08:09 ,This log file collected some information. "
    "***";

// Upper-case hex padded to eight digits, the form the crash text uses for process ids: 4660 gives
// "00001234".
std::string hex8(long value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08lX", value);
    return text;
}

// The kernel's name for this process, the first line of /proc/self/comm without its newline; the
// crash text's PROCESS NAME line must equal it.
std::string own_name() {
    std::ifstream in("/proc/self/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

TEST_F(CrashText, EveryLineHasItsExactShape) {
    const fs::path path = folder_ / "crash.txt";
    write_crash_log(path.c_str(), kWhen);
    const std::string text = read(path);

    const std::string number = R"(-?\d+)";
    // One module's block; the pattern's end repeats it one or more times, and every block must
    // carry this process's id.
    const std::string module = R"(\r\n\r\n     MODULE NAME:     [^\r\n/]*)"
                               R"(\r\n     executable     = [^\r\n]*)"
                               R"(\r\n     process ID     = 0x)" +
                               hex8(::getpid()) +
                               R"(\r\n     base address   = 0x[0-9A-F]{8,16})"
                               R"(\r\n     base size      = \d+)"
                               R"(\r\n     version        = )";
    const std::string thread = R"(\r\n\r\n     THREAD ID      = 0x[0-9A-F]{8})"
                               R"(\r\n     base priority  = )" +
                               number + R"(\r\n     delta priority = )" + number;
    std::string performance = R"(\r\n\r\n  --System Performance Info--)";
    bool first = true;
    // The first label follows a blank line and the others a single line break; each is followed by
    // " = " and a signed number.
    for (const char* label :
         {"CommitTotal      ", "CommitLimit      ", "PhysicalTotal    ", "PhysicalAvailable",
          "SystemCache      ", "KernelTotal      ", "KernelPaged      ", "KernelNonpaged   ",
          "PageSize         ", "HandleCount      "}) {
        performance +=
            std::string(first ? R"(\r\n\r\n     )" : R"(\r\n     )") + label + " = " + number;
        first = false;
    }
    // regex_replace puts a backslash before each '*', '.', '(', ')' and ',' of the header ("$&" is
    // the matched character), so "***" becomes "\*\*\*" and the header matches only itself.
    const std::string pattern =
        std::regex_replace(kHeader, std::regex(R"([*.(),])"), R"(\$&)") +
        R"(\r\n\r\n=====================================================\r\n)"
        "PROCESS NAME:  " +
        own_name() +
        R"(\r\n-----------------------------------------------------)"
        R"(\r\n  process ID        = 0x)" +
        hex8(::getpid()) +
        R"(\r\n  thread count      = \d+)"
        R"(\r\n  parent process ID = 0x)" +
        hex8(::getppid()) + R"(\r\n  Priority Base     = )" + number +
        R"((\r\n  Priority Class    = )" + number + ")?" +
        R"(\r\n\r\n  --Operating System Info--(\r\n\r\n     [^\r\n]+, 64-bit)?)"
        R"(\r\n\r\n  --Memory Info--)"
        R"(\r\n\r\n     PageFaultCount             = \d+)"
        R"(\r\n     PeakWorkingSetSize         = \d+ K)"
        R"(\r\n     WorkingSetSize             = \d+ K)"
        R"(\r\n     PageTableSize              = \d+ K)"
        R"(\r\n     PagefileUsage              = \d+ K)"
        R"(\r\n     PeakVirtualSize            = \d+ K)"
        R"(\r\n\r\n  --Handle Info--)"
        R"(\r\n\r\n     Open File Count            = \d+)" +
        performance + R"(\r\n\r\n  --Module Info--()" + module + ")+" +
        R"(\r\n\r\n  --Thread Info--()" + thread + ")+";
    // regex_match must cover the whole text, so a line added, lost or out of order anywhere fails;
    // the text is printed on failure.
    EXPECT_TRUE(std::regex_match(text, std::regex(pattern))) << text;
    EXPECT_EQ(text.compare(0, kHeader.size(), kHeader), 0);
}

// The process's own entry cannot be read when no file can be opened besides the crash text:
// the text then holds its header and nothing about a process it could not find.
TEST_F(CrashText, WithoutTheProcessEntryOnlyTheHeaderIsWritten) {
    const fs::path path = folder_ / "crash.txt";
    // The descriptor limit changes only in the forked child, so the test process keeps its own.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        // Capping the soft limit at 256 keeps the loop that uses up descriptors short.
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 256);
        ::setrlimit(RLIMIT_NOFILE, &limit);
        int last = -1;
        // Opens /dev/null until open fails, so every descriptor under the limit is taken.
        for (int fd = ::open("/dev/null", O_RDONLY); fd >= 0; fd = ::open("/dev/null", O_RDONLY)) {
            last = fd;
        }
        // Exit code 2 marks a child that could not take a single descriptor; the parent's check
        // for 0 then fails.
        if (last < 0) {
            ::_exit(2);
        }
        ::close(last);  // the one descriptor left is the crash text's
        write_crash_log(path.c_str(), kWhen);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read(path), kHeader);
}

// The names read CLOCK_REALTIME, and so do their brackets: glibc serves std::time from the
// coarse clock, which lags it by up to a tick, so both brackets could still read the second
// before the one the names were made in.
std::time_t realtime_now() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

// The name's stamp: year, month, day, a dash, then hour, minute and second, in the zone TZ sets.
std::string local_stamp(std::time_t at) {
    std::tm local{};
    ::localtime_r(&at, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Local time, whatever the zone: named as the C library names the moment in that zone.
TEST(CrashFileNamesInLocalTime, AreTheLocalDateAndTimeOfTheCrash) {
    // POSIX TZ strings: "QRX-8" is eight hours east of UTC and "QRX+5:30" five and a half hours
    // west, so the zones differ in sign and one has a half hour.
    for (const char* zone : {"UTC0", "QRX-8", "QRX+5:30"}) {
        SCOPED_TRACE(zone);
        ::setenv("TZ", zone, 1);
        ::tzset();
        // Runs after tzset, so whatever it records is taken in the zone just set; the same call
        // after TZ is unset at the end does the same for the process's own zone.
        remember_utc_offset();
        CCrashReporter::set_crash_folder("/data");
        char dump[256];
        char text[256];
        bool bracketed = false;
        // A name made while both brackets read the same second must carry that second's stamp;
        // when the second turns over in between, the attempt is retried, up to five times.
        for (int attempt = 0; attempt < 5 && !bracketed; ++attempt) {
            const std::string before = local_stamp(realtime_now());
            // Both buffers are 256 bytes, so one size serves for both.
            make_crash_file_names(dump, text, sizeof dump);
            bracketed = before == local_stamp(realtime_now());
            if (bracketed) {
                EXPECT_EQ(std::string(dump), "/data/" + before + ".dmp");
                EXPECT_EQ(std::string(text), "/data/" + before + ".txt");
            }
        }
        EXPECT_TRUE(bracketed) << "every attempt straddled a second";
    }
    ::unsetenv("TZ");
    ::tzset();
    remember_utc_offset();
}

}  // namespace
