// The client's start-up and shutdown as separate processes see them: one running instance, the
// wait of a restart, the second start that brings the first one's window forward, and the
// plug-ins released and unloaded after a cancelled login.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/named_mutex.h"
#include "qrx_client/app/qrx_client_app.h"
#include "tests/app/probe_process.h"
#include "tests/foundation/loader/program_folder.h"
#include "tests/platform/base/test_folder.h"

namespace {

using std::chrono::milliseconds;

// The ceiling for each wait on a probe's next line or its exit.
constexpr milliseconds patience{20000};

// Each test has its own runtime, data and configuration folders, in this process (for the
// lock the test holds) and in the probes it starts.
class AppStart : public ::testing::Test {
protected:
    // Points the XDG folders into this test's own temporary folders, so the probes share neither a
    // profile nor a lock with anything else. Offscreen Qt lets them run without a display. Entries
    // in `more` add to or override these, as the crash test does with XDG_DATA_HOME.
    std::map<std::string, std::string> env(const std::map<std::string, std::string>& more = {}) {
        std::map<std::string, std::string> all{{"XDG_RUNTIME_DIR", runtime_.path().string()},
                                               {"XDG_DATA_HOME", homes_.slash() + "data"},
                                               {"XDG_CONFIG_HOME", homes_.slash() + "config"},
                                               {"QT_QPA_PLATFORM", "offscreen"}};
        for (const auto& [name, value] : more) {
            all[name] = value;
        }
        return all;
    }

    // Takes the client's single-instance mutex in this process, acting as an instance that is
    // already running; owned() must hold, or the test proves nothing.
    std::unique_ptr<platform::named_mutex> hold_the_lock() {
        auto lock = std::make_unique<platform::named_mutex>(Cqrx_clientApp::instance_mutex_name);
        EXPECT_TRUE(lock->owned());
        return lock;
    }

    // Reads output until the probe closes it or patience runs out, then expects exit code 0.
    // Returns every line, including those the caller already read.
    static std::vector<std::string> rest_of(probe_process& p) {
        while (p.next_line(patience)) {
        }
        EXPECT_EQ(p.finish(patience), 0);
        return p.lines();
    }

    test_folder runtime_;
    test_folder homes_;
    // Declared after runtime_, so it is built from that folder. The lock this process takes then
    // lives in the same runtime folder the probes use.
    scoped_env runtime_env_{"XDG_RUNTIME_DIR", runtime_.path().string()};
};

TEST_F(AppStart, ARestartWaitsForTheRunningInstanceToEnd) {
    auto holder = hold_the_lock();
    probe_process probe(QRX_APP_PROBE, {"RELOGIN"}, env());
    // Still waiting while the lock is held.
    EXPECT_FALSE(probe.next_line(milliseconds(600)).has_value());
    // The time is taken just before the lock is released, so the recorded figure measures how soon
    // the waiting probe goes on.
    const auto released = std::chrono::steady_clock::now();
    holder.reset();
    EXPECT_EQ(probe.next_line(patience), "login RELOGIN");
    RecordProperty("proceeded_after_ms",
                   static_cast<int>(std::chrono::duration_cast<milliseconds>(
                                        std::chrono::steady_clock::now() - released)
                                        .count()));
    // rest_of returns every line, so the login line already read appears again.
    EXPECT_EQ(rest_of(probe), (std::vector<std::string>{"login RELOGIN", "exit"}));
}

TEST_F(AppStart, OnlyTheExactRestartLineWaits) {
    // Only the single argument RELOGIN waits. A lower-case spelling, an extra argument and a
    // trailing space each end at once while another instance holds the lock.
    const std::vector<std::vector<std::string>> lines = {
        {}, {"relogin"}, {"RELOGIN", "x"}, {"RELOGIN "}};
    for (const auto& args : lines) {
        std::string line;
        for (const std::string& a : args) {
            // Joined with spaces, as the probe prints its argument line: {"RELOGIN", "x"} is
            // expected as "login RELOGIN x".
            line += (line.empty() ? "" : " ") + a;
        }
        SCOPED_TRACE("[" + line + "]");
        {
            // Another instance runs: this start ends at once, without a window.
            auto holder = hold_the_lock();
            probe_process probe(QRX_APP_PROBE, args, env());
            EXPECT_EQ(rest_of(probe), (std::vector<std::string>{"exit"}));
        }
        // Alone, it starts normally.
        probe_process probe(QRX_APP_PROBE, args, env());
        EXPECT_EQ(rest_of(probe), (std::vector<std::string>{"login " + line, "exit"}));
    }
}

TEST_F(AppStart, ASecondStartBringsTheFirstInstancesWindowForward) {
    probe_process first(QRX_APP_PROBE, {}, env({{"QRX_PROBE_LOGIN", "ok"}}));
    ASSERT_EQ(first.next_line(patience), "login ");
    ASSERT_EQ(first.next_line(patience), "frame");
    // The second start finds the first by its window title and brings it back; the first probe's
    // watch sees the window no longer minimised, prints restored and closes it.
    probe_process second(QRX_APP_PROBE, {}, env());
    EXPECT_EQ(rest_of(second), (std::vector<std::string>{"exit"}));
    EXPECT_EQ(first.next_line(patience), "restored");
    EXPECT_EQ(rest_of(first), (std::vector<std::string>{"login ", "frame", "restored", "exit"}));
}

TEST_F(AppStart, ASecondStartEndsSilentlyWhenTheFirstHasNoSuchWindow) {
    probe_process first(QRX_APP_PROBE, {},
                        env({{"QRX_PROBE_LOGIN", "ok"}, {"QRX_PROBE_TITLE", "another window"}}));
    ASSERT_EQ(first.next_line(patience), "login ");
    ASSERT_EQ(first.next_line(patience), "frame");
    probe_process second(QRX_APP_PROBE, {}, env());
    EXPECT_EQ(rest_of(second), (std::vector<std::string>{"exit"}));
    // No restored line within 300 ms: the second start found no window with the client's title.
    EXPECT_FALSE(first.next_line(milliseconds(300)).has_value());
}

TEST_F(AppStart, ACancelledLoginReleasesThenUnloadsThePlugins) {
    // Copies the probe into a folder of plug-ins under chosen names; the recorder build is
    // installed twice, as log and as test_recorder.
    program_folder folder(QRX_APP_PROBE, "app_probe");
    folder.add_plugin(QRX_TEST_RECORDER, "log");  // records what reaches the log
    folder.add_plugin(QRX_TAGTREE_PLUGIN, "tagtree");
    folder.add_plugin(QRX_TEST_RECORDER, "test_recorder");
    // Only test_recorder.dll is enabled in the module list; the calls below show log is loaded as
    // well.
    folder.write_file("modules.xml",
                      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<modules><component>"
                      "<elem enable=\"1\" name=\"test_recorder.dll\"/></component></modules>\n");
    const std::map<std::string, std::string> vars = env();
    // Set in this process's own environment so the program that folder.run starts sees the same
    // folders.
    for (const auto& [name, value] : vars) {
        setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<std::string> output;
    ASSERT_EQ(folder.run({}, output), 0);
    EXPECT_EQ(output, (std::vector<std::string>{"login ", "exit"}));
    std::vector<std::string> calls = folder.calls();
    // Write lines are removed so that only lifecycle calls are compared. Their order shows each
    // plug-in released before any is unloaded, and log's interface released after test_recorder is
    // unloaded.
    std::erase_if(
        calls, [](const std::string& line) { return line.find(" write ") != std::string::npos; });
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "log.dll#1 create",
                         "log.dll#1 init host allocator",
                         "log.dll#1 load_config global",
                         "log.dll#1 set_module imain",
                         "test_recorder.dll#1 create",
                         "test_recorder.dll#1 init host allocator module result",
                         "test_recorder.dll#1 release",
                         "log.dll#1 release",
                         "test_recorder.dll unload",
                         "log.dll#1 ilog released",
                         "log.dll unload",
                     }));
}

// A crash is reported with its files while the client runs, and not once the main frame is
// being destroyed.
TEST_F(AppStart, ACrashDuringTheFramesDestructionWritesNoFiles) {
    const struct {
        const char* where;
        bool reported;
    } rows[] = {{"login", true}, {"frame", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.where);
        // Each row has its own data folder, so crash files from one row are never counted in the
        // other.
        const std::filesystem::path data = homes_.path() / row.where;
        probe_process probe(QRX_APP_PROBE, {},
                            env({{"QRX_PROBE_LOGIN", "ok"},
                                 {"QRX_PROBE_CRASH", row.where},
                                 {"XDG_DATA_HOME", data.string()}}));
        while (probe.next_line(patience)) {
        }
        // finish reports a death by SIGSEGV as 128 + SIGSEGV.
        EXPECT_EQ(probe.finish(patience), 128 + SIGSEGV);
        EXPECT_EQ(probe.lines().back(), "crashing");
        int crash_files = 0;
        // Counts .dmp and .txt files under data/qrx: two when the crash is reported, none when it
        // happens during the frame's destruction.
        for (const auto& entry : std::filesystem::directory_iterator(data / "qrx")) {
            const std::string ext = entry.path().extension().string();
            crash_files += ext == ".dmp" || ext == ".txt";
        }
        EXPECT_EQ(crash_files, row.reported ? 2 : 0);
    }
}

}  // namespace

namespace {

// The recent-file list outlives the program: start-up reads it from the profile under the
// program's key and shutdown writes it back, the newest first and four at most. The list holds
// GBK; the file, as every file of the client, UTF-8.
TEST_F(AppStart, TheRecentFilesAreKeptAcrossARestartUnderTheProfileKey) {
    const std::string report = "/\xB1\xA8\xB1\xED/c.csv";  // "/报表/c.csv" in GBK
    const auto utf8 = [](const char8_t* text) {
        return std::string(reinterpret_cast<const char*>(text));
    };
    // The profile sits under the config home, in a fixed folder, in an ini named after the
    // program.
    const std::filesystem::path profile =
        homes_.path() / "config" / "qrx" /
        std::filesystem::path(u8"应用程序向导生成的本地应用程序") / "app_probe.ini";
    // The three runs share one profile, each starting from what the previous run saved. First run:
    // adding a, b, c, d, e, b moves b to the front instead of repeating it, and keeps four, giving
    // b e d c with a dropped. Second: f goes in front and c falls off. Third: e moves up from
    // third place.
    const struct {
        std::string added;
        std::string read_at_start;
        std::string saved;
    } runs[] = {
        {"/a.csv|/b.csv|" + report + "|/d.csv|/e.csv|/b.csv", "",
         "[Recent File List]\nFile1=/b.csv\nFile2=/e.csv\nFile3=/d.csv\nFile4=" +
             utf8(u8"/报表/c.csv") + "\n"},
        {"/f.csv", "/b.csv|/e.csv|/d.csv|" + report,
         "[Recent File List]\nFile1=/f.csv\nFile2=/b.csv\nFile3=/e.csv\nFile4=/d.csv\n"},
        {"/e.csv", "/f.csv|/b.csv|/e.csv|/d.csv",
         "[Recent File List]\nFile1=/e.csv\nFile2=/f.csv\nFile3=/b.csv\nFile4=/d.csv\n"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.added);
        probe_process probe(QRX_APP_PROBE, {}, env({{"QRX_PROBE_RECENT", run.added}}));
        // The list read at start shows its GBK entry as those bytes, while the file it was read
        // from held that entry in UTF-8.
        EXPECT_EQ(rest_of(probe),
                  (std::vector<std::string>{"login ", "recent " + run.read_at_start, "exit"}));
        // The whole file is compared, so a section or entry beyond the four would fail the test.
        EXPECT_EQ(read_file(profile), run.saved);
    }
}

}  // namespace
