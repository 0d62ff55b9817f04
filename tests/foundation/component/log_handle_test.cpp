/*
 * Tests the process-wide log handle that get_logger returns. attach gives the handle a logger,
 * log_write formats printf-style text and passes level, file, line and text to that logger's
 * write, and detach releases the logger. A recording logger keeps each write in memory. A held
 * logger blocks inside write, so the tests can show that detach waits for writes in progress. A
 * fixture attaches the real log plug-in and reads its file. A page mapped with no access supplies
 * an argument that faults if it is ever formatted. A death test checks that a log call from an
 * exit handler is dropped once the handle is gone.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/event.h"

#include "qrx_client/foundation/component/log_handle.h"
#include "qrx_client/foundation/kq/process_instance.h"
#include "tests/plugins/log/log_plugin_fixture.h"

namespace {

namespace fs = std::filesystem;
using vex::tt::get_logger;
using vex::tt::ilog;
using vex::tt::log_write;

// One captured write; the file and text are copied, so they outlive the caller's buffers.
struct written_line {
    int level;
    std::string file;
    int line;
    std::string text;
};

// Stores every write in lines and reports its own deletion through a flag the test owns, so a test
// can see exactly when the handle released it. write returns 100 plus the length, which differs
// from the length alone and so proves that log_write hands back the logger's result.
class recording_log final : public ilog {
public:
    explicit recording_log(bool& deleted) : deleted_(deleted) {}
    ~recording_log() override { deleted_ = true; }
    bool query_interface(void**, const char*) override { return false; }
    const char* interface_name() override { return "ilog"; }
    int write(int level, const char* file, int line, const char* text, int length) override {
        lines.push_back({level, file, line, std::string(text, static_cast<std::size_t>(length))});
        return 100 + length;
    }
    // Only the one level equal to disabled_level reads as disabled; the default of -1 disables
    // none of the levels these tests use.
    bool is_enabled(int level) override { return level != disabled_level; }
    void set_module(const char*, int) override {}
    void load_config(const char*, const char*) override {}

    std::vector<written_line> lines;
    int disabled_level = -1;

private:
    bool& deleted_;
};

// A pointer whose bytes cannot be read: formatting it with %s would fault.
class unreadable_text {
public:
    // Maps one anonymous page with PROT_NONE: any read of it faults, so passing get() to %s
    // crashes the test if the text is formatted.
    unreadable_text()
        : page_(mmap(nullptr, static_cast<std::size_t>(getpagesize()), PROT_NONE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {}
    ~unreadable_text() { munmap(page_, static_cast<std::size_t>(getpagesize())); }
    const char* get() const { return static_cast<const char*>(page_); }

private:
    void* page_;
};

class LogHandle : public ::testing::Test {
protected:
    // The handle takes the new logger. TearDown's detach is what deletes it, so log_ is valid only
    // between the two.
    void SetUp() override {
        log_ = new recording_log(deleted_);
        get_logger()->attach(log_);
    }
    void TearDown() override { get_logger()->detach(); }

    bool deleted_ = false;
    recording_log* log_ = nullptr;
};

// With no logger attached, log_write returns 0 both through the handle and with a null handle, and
// a log_scope can be built and destroyed.
TEST(LogHandleAlone, WithoutALoggerNothingIsWrittenAndNothingFails) {
    get_logger()->detach();
    EXPECT_EQ(get_logger()->logger(), nullptr);
    EXPECT_FALSE(get_logger()->attached());
    EXPECT_EQ(log_write(get_logger(), vex::tt::LOG_LEVEL_INFO, __FILE__, __LINE__, "x %d", 1), 0);
    EXPECT_EQ(log_write(nullptr, vex::tt::LOG_LEVEL_INFO, __FILE__, __LINE__, "x"), 0);
    vex::tt::log_scope scope("nothing", vex::tt::LOG_LEVEL_SCOPE);
}

// "loading a.dll ok !" is 18 bytes, so 100 + 18 comes back unchanged from the recording logger.
// The level 1040 is passed as given, not mapped.
TEST_F(LogHandle, HandsLevelFileLineAndFormattedText) {
    EXPECT_EQ(log_write(get_logger(), 1040, "main_object.cpp", 42, "loading %s ok !", "a.dll"),
              100 + 18);
    ASSERT_EQ(log_->lines.size(), 1u);
    EXPECT_EQ(log_->lines[0].level, 1040);
    EXPECT_EQ(log_->lines[0].file, "main_object.cpp");
    EXPECT_EQ(log_->lines[0].line, 42);
    EXPECT_EQ(log_->lines[0].text, "loading a.dll ok !");
}

// is_enabled is asked before formatting. If the %s argument were formatted, reading the PROT_NONE
// page would crash.
TEST_F(LogHandle, DisabledLevelIsNeitherFormattedNorWritten) {
    log_->disabled_level = 17;
    unreadable_text unreadable;
    EXPECT_EQ(log_write(get_logger(), 17, __FILE__, __LINE__, "%s", unreadable.get()), 0);
    EXPECT_TRUE(log_->lines.empty());
}

// A message of exactly LOG_MAX_TEXT bytes is written whole. One byte more makes log_write return
// -1, and an empty result returns 0; neither reaches the logger.
TEST_F(LogHandle, LongestMessageIsWrittenLongerOnesAndEmptyOnesAreNot) {
    const std::string longest(vex::tt::LOG_MAX_TEXT, 'x');
    const std::string too_long(vex::tt::LOG_MAX_TEXT + 1, 'x');
    EXPECT_EQ(log_write(get_logger(), 1040, __FILE__, __LINE__, "%s", longest.c_str()),
              100 + vex::tt::LOG_MAX_TEXT);
    EXPECT_EQ(log_write(get_logger(), 1040, __FILE__, __LINE__, "%s", too_long.c_str()), -1);
    EXPECT_EQ(log_write(get_logger(), 1040, __FILE__, __LINE__, "%s", ""), 0);
    ASSERT_EQ(log_->lines.size(), 1u);
    EXPECT_EQ(log_->lines[0].text, longest);
}

// log_scope writes an entry line when built and a leaving line when destroyed. Both carry level 17
// with 0x1000 added, and the file is the header where log_scope lives, not the caller's.
TEST_F(LogHandle, ScopeWritesEntryAndExitWithTheScopeFlag) {
    { vex::tt::log_scope scope("sys_event_mgr::svc()", vex::tt::LOG_LEVEL_SCOPE); }
    ASSERT_EQ(log_->lines.size(), 2u);
    EXPECT_EQ(log_->lines[0].text, "enter into sys_event_mgr::svc()");
    EXPECT_EQ(log_->lines[1].text, "leaving sys_event_mgr::svc()");
    for (const written_line& line : log_->lines) {
        EXPECT_EQ(line.level, 17 + 0x1000);
        EXPECT_EQ(fs::path(line.file).filename(), "log_handle.h");
    }
}

// Attaching a second logger deletes the first at once; detaching deletes the second and leaves the
// handle empty.
TEST_F(LogHandle, AttachReleasesThePreviousLoggerAndDetachTheLast) {
    bool second_deleted = false;
    get_logger()->attach(new recording_log(second_deleted));
    EXPECT_TRUE(deleted_);
    EXPECT_TRUE(get_logger()->attached());
    get_logger()->detach();
    EXPECT_TRUE(second_deleted);
    EXPECT_EQ(get_logger()->logger(), nullptr);
}

// A logger whose write holds until the test lets it go. Its signals live in the test, so
// that a fault shows as a failed expectation rather than a crash.
struct write_hold {
    platform::event entered{true, false};
    platform::event leave{true, false};
    std::atomic<bool> deleted{false};
};

class held_log final : public ilog {
public:
    explicit held_log(write_hold& hold) : hold_(hold) {}
    ~held_log() override { hold_.deleted = true; }
    bool query_interface(void**, const char*) override { return false; }
    const char* interface_name() override { return "ilog"; }
    // Signals entered so the test knows a write is inside, then blocks until the test sets leave.
    int write(int, const char*, int, const char*, int length) override {
        write_hold& hold = hold_;  // read before this object may be gone
        hold.entered.set();
        hold.leave.wait(platform::wait_forever);
        return hold.deleted ? -100 : length;  // -100: released while the write was inside
    }
    bool is_enabled(int) override { return true; }
    void set_module(const char*, int) override {}
    void load_config(const char*, const char*) override {}

private:
    write_hold& hold_;
};

// Threads that are still logging when the client detaches its logger (to unload the plug-in)
// must not be left inside a released logger.
TEST(LogHandleAlone, DetachWaitsForWritesInProgress) {
    // Order of events: the writer blocks inside the held write, and the closer's detach must then
    // wait. A write started in the meantime finds no logger and gets 0. Once leave is set, the
    // writer returns and detach completes. The 50 ms sleep only gives a wrongly early detach time
    // to show.
    write_hold hold;
    get_logger()->attach(new held_log(hold));
    std::atomic<int> result{0};
    std::thread writer([&] {
        result = log_write(get_logger(), vex::tt::LOG_LEVEL_INFO, __FILE__, __LINE__, "late");
    });
    // The bounded wait turns a writer that never enters into a failed assertion instead of a hang.
    ASSERT_EQ(hold.entered.wait(20000), platform::wait_result::signaled);
    std::atomic<bool> detached{false};
    std::thread closer([&] {
        get_logger()->detach();
        detached = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(detached) << "detach released the logger while a write was inside it";
    EXPECT_EQ(log_write(get_logger(), vex::tt::LOG_LEVEL_INFO, __FILE__, __LINE__, "after"), 0)
        << "a write that starts after detach began finds no logger";
    hold.leave.set();
    writer.join();
    closer.join();
    // 4 is the length of "late", returned by the held write; -100 would mean the logger was
    // deleted during that write.
    EXPECT_EQ(result, 4);
    EXPECT_TRUE(hold.deleted);
}

// The real plug-in behind the process-wide handle.
class LogThroughPlugin : public log_plugin_fixture {
protected:
    // detach in TearDown drops one reference. The extra add_ref keeps the fixture's reference in
    // log_ valid until log_plugin_fixture::TearDown runs.
    void SetUp() override {
        log_plugin_fixture::SetUp();
        if (HasFatalFailure())
            return;
        // Info level and the current folder, so lines land in qrx.log, which file_text reads.
        configure("level=info\nfolder=.\n");
        log_->set_module("imain", 0);
        log_->add_ref();  // the handle's own reference
        get_logger()->attach(log_.get());
    }
    void TearDown() override {
        get_logger()->detach();
        log_plugin_fixture::TearDown();
    }
    std::string file_text() const { return read_file("qrx.log"); }
};

TEST_F(LogThroughPlugin, LineArrivesWithLevelFileAndLine) {
    // __LINE__ + 1 is the line of the log_write call below, so the expected text holds the number
    // a caller's __LINE__ would give. The file appears by its base name.
    const int line = __LINE__ + 1;
    log_write(get_logger(), vex::tt::LOG_LEVEL_ERROR, __FILE__, line, "open [%s] failed!", "m.xml");
    const std::string expected =
        "[error] log_handle_test.cpp:" + std::to_string(line) + " imain 521 open [m.xml] failed!";
    EXPECT_NE(file_text().find(expected), std::string::npos) << file_text();
}

TEST_F(LogThroughPlugin, DisabledLevelIsNotFormatted) {
    unreadable_text unreadable;
    // The plug-in, configured at info, does not enable this level. The unreadable argument is
    // therefore never formatted, and nothing from this file reaches the log.
    EXPECT_EQ(log_write(get_logger(), vex::tt::LOG_LEVEL_SCOPE + vex::tt::LOG_SCOPE_FLAG, __FILE__,
                        __LINE__, "%s", unreadable.get()),
              0);
    EXPECT_EQ(file_text().find("log_handle_test.cpp"), std::string::npos);
}

TEST_F(LogThroughPlugin, GbkTextArrivesAsUtf8) {
    // The plug-in converts GBK text to UTF-8 before writing; the file is searched for the UTF-8
    // bytes.
    log_write(get_logger(), vex::tt::LOG_LEVEL_INFO, __FILE__, __LINE__, "%s",
              "\xBD\xBB\xD2\xD7");  // GBK of the two characters below
    EXPECT_NE(file_text().find(reinterpret_cast<const char*>(u8"交易")), std::string::npos)
        << file_text();
}

// A process-wide object whose destructor logs, deleted at exit by its own handler. Made before
// the log handle, its handler runs after the handle's: it meets a handle already gone.
struct late_logger {
    // Static, so the values outlive the destructor and the last exit handler can read them.
    static inline vex::tt::log_handle* seen = nullptr;
    static inline bool logged = false;
    // Runs at exit after the handle is gone. get_logger must then return null rather than build a
    // new handle, and log_write must accept that null.
    ~late_logger() {
        seen = get_logger();
        log_write(seen, vex::tt::LOG_LEVEL_INFO, __FILE__, __LINE__, "late %d", 1);
        logged = true;
    }
};

// Registered before anything else, so it runs after every other exit handler and reports.
void report_late_logging() {
    // _Exit ends the child without running further handlers. It exits 0 only if the destructor ran
    // and saw a null handle, and 3 otherwise.
    std::_Exit(late_logger::logged && late_logger::seen == nullptr ? 0 : 3);
}

TEST(LogHandleAtExit, ALateLogCallIsDroppedWithoutANewHandle) {
    // The threadsafe style re-executes the test binary for the child, so the exit handlers
    // registered below belong to the child alone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Registration order matters. report_late_logging comes first, then the late_logger instance,
    // then the handle, created when attach calls get_logger. Exit handlers run in reverse, so the
    // handle goes before late_logger and the report runs last.
    EXPECT_EXIT(
        {
            std::atexit(report_late_logging);
            vex::tt::process_instance<late_logger>::get();
            static bool deleted = false;
            get_logger()->attach(new recording_log(deleted));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
