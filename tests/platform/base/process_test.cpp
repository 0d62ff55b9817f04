/*
 * Tests the process helpers of platform/base on POSIX. named_mutex is checked across forked and
 * started processes, with XDG_RUNTIME_DIR pointed at a fresh folder in each test. start_process is
 * checked for exact standard input text and for its error codes. start_descriptor runs an already
 * opened file detached, and open_address and open_local_path are checked on what they pass to the
 * xdg-open found on PATH. The scripts written here record what they saw into a ".tmp" file and
 * then rename it, and wait_for_file polls until the final file holds the expected text.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/base/named_mutex.h"
#include "platform/base/process.h"
#include "test_folder.h"

namespace {

// Waits (up to 20 s) until the file holds `expected`; what it holds then.
std::string wait_for_file(const std::filesystem::path& path, const std::string& expected) {
    for (int i = 0; i < 2000; ++i) {
        if (read_file(path) == expected)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Reading once more after the loop lets a timeout show what the file really held.
    return read_file(path);
}

// Shared by all NamedMutex tests; each gives XDG_RUNTIME_DIR its own folder first.
constexpr char mutex_name[] = "QRX_FE_EXE_MUTX";

TEST(NamedMutex, HeldWhileItsProcessLivesAndFreedWhenItIsKilled) {
    test_folder runtime;
    scoped_env env("XDG_RUNTIME_DIR", runtime.path().string());
    // The child writes only after taking the lock, so the parent's checks run while the lock is
    // held.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        platform::named_mutex mutex(mutex_name);
        const char owned = mutex.owned() ? '1' : '0';
        (void)!write(ready[1], &owned, 1);
        // The child never returns into the test framework; it keeps the mutex until killed.
        for (;;)
            pause();
    }
    // With its write end closed here, a child that dies before writing makes read return 0 and
    // fail the assert.
    close(ready[1]);
    char owned = 0;
    ASSERT_EQ(read(ready[0], &owned, 1), 1);
    close(ready[0]);
    EXPECT_EQ(owned, '1');
    {
        platform::named_mutex second(mutex_name);
        EXPECT_TRUE(second.already_existed());
    }
    // SIGKILL runs no destructor in the child, so the lock must come free without the child's own
    // cleanup.
    ASSERT_EQ(kill(holder, SIGKILL), 0);
    int status = 0;
    // Reaping first makes sure the holder is gone before the lock is taken again.
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    platform::named_mutex after(mutex_name);
    EXPECT_TRUE(after.owned());
}

TEST(NamedMutex, StartedProgramsDoNotInheritTheLock) {
    test_folder runtime;
    scoped_env env("XDG_RUNTIME_DIR", runtime.path().string());
    // Declared outside the block so the pid outlives the mutex for the final kill.
    platform::start_result sleeper;
    {
        platform::named_mutex mutex(mutex_name);
        ASSERT_TRUE(mutex.owned());
        // The sleeper still runs for 30 s after the mutex is destroyed, so "again" owns the lock
        // only if the sleeper did not inherit it.
        sleeper = platform::start_process("/bin/sleep", "30");
        ASSERT_TRUE(sleeper.ok()) << sleeper.error;
    }
    platform::named_mutex again(mutex_name);
    EXPECT_TRUE(again.owned());
    kill(sleeper.pid, SIGKILL);
}

TEST(NamedMutex, RefusesNamesThatArePaths) {
    for (const char* name : {"", "a/b", "..", "../x"})
        EXPECT_THROW(platform::named_mutex{name}, std::invalid_argument) << name;
}

TEST(StartProcess, ChildReadsExactlyTheStandardInputText) {
    test_folder dir;
    // High bytes, a pipe sign, a blank line and no final newline check that the text arrives byte
    // for byte.
    const std::string text = "pass\xD4\xAA word|\n\nsecond line";
    // tee copies its standard input into "got", so that file holds exactly what the child read.
    const auto started =
        platform::start_process("/usr/bin/tee", (dir.path() / "got").string(), text);
    ASSERT_TRUE(started.ok()) << started.error;
    EXPECT_EQ(wait_for_file(dir.path() / "got", text), text);
}

TEST(StartProcess, EmptyStandardInputTextIsAnEmptyInput) {
    test_folder dir;
    const auto started = platform::start_process("/usr/bin/tee", (dir.path() / "got").string(), "");
    ASSERT_TRUE(started.ok()) << started.error;
    // tee creates the file at once and ends at the end of its (empty) input.
    for (int i = 0; i < 2000 && !std::filesystem::exists(dir.path() / "got"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(read_file(dir.path() / "got"), "");
}

// Started without a standard input of its own (a launcher may close it), the pipe for the
// text can get descriptor 0 itself; the program must still read the text.
TEST(StartProcess, TextArrivesWhenThisProcessHasNoStandardInput) {
    test_folder dir;
    const std::string text = "secret";
    const pid_t starter = fork();
    ASSERT_GE(starter, 0);
    if (starter == 0) {
        // With 0 closed, the lowest free descriptor is 0, which the text pipe can then take.
        close(STDIN_FILENO);
        const auto started =
            platform::start_process("/usr/bin/tee", (dir.path() / "got").string(), text);
        // _exit leaves the forked copy without running exit handlers or the test framework's
        // teardown; only the exit code reports the result.
        _exit(started.ok() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(starter, &status, 0), starter);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(wait_for_file(dir.path() / "got", text), text);
}

TEST(StartProcess, ReportsWhyAProgramCouldNotStart) {
    EXPECT_EQ(platform::start_process("/nonexistent/Update", "a|b|").error, ENOENT);
    // A bare name without a slash is refused with EINVAL.
    EXPECT_EQ(platform::start_process("Update", std::nullopt).error, EINVAL) << "not a path";
    test_folder dir;
    std::ofstream(dir.path() / "not-a-program") << "text";
    // Only a nonzero error is required here, not a specific code.
    const auto started = platform::start_process(dir.slash() + "not-a-program", std::nullopt);
    EXPECT_FALSE(started.ok());
    EXPECT_NE(started.error, 0);
}

// A script that writes its argument count and a word to "marker" in folder.
void write_marker_script(const std::filesystem::path& path, const std::filesystem::path& folder,
                         const std::string& word) {
    // "$#" records how many arguments arrived; writing "marker.tmp" and then moving it means
    // "marker" is never seen half written.
    std::ofstream(path) << "#!/bin/sh\necho \"$# " << word << "\" > '"
                        << (folder / "marker.tmp").string() << "'\nmv '"
                        << (folder / "marker.tmp").string() << "' '" << (folder / "marker").string()
                        << "'\n";
    // owner_all includes the execute bit, so the script can run.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

TEST(StartDescriptor, RunsWhatTheDescriptorReadsWhateverThePathNamesByThen) {
    test_folder dir;
    const auto program = dir.path() / "installer";
    write_marker_script(program, dir.path(), "opened");
    // The file is opened before its path is replaced (below), so the descriptor and the path name
    // different files.
    const int fd = open(program.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    write_marker_script(dir.path() / "other", dir.path(), "replaced");
    std::filesystem::rename(dir.path() / "other", program);

    const auto started = platform::start_descriptor(fd, program.string());
    ASSERT_TRUE(started.ok()) << started.error;
    // "opened" proves the descriptor's file ran, and "0" shows the path string does not reach the
    // script as an argument.
    EXPECT_EQ(wait_for_file(dir.path() / "marker", "0 opened\n"), "0 opened\n");
    // Detached: not a child of this process, so nothing is left to reap.
    errno = 0;
    EXPECT_EQ(waitpid(started.pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    // The caller's descriptor is left as it was: open, and closed on this process's own execs.
    EXPECT_EQ(fcntl(fd, F_GETFD), FD_CLOEXEC);
    close(fd);
}

TEST(StartDescriptor, ReportsWhyTheProgramCouldNotStart) {
    test_folder dir;
    std::ofstream(dir.path() / "not-executable") << "#!/bin/sh\nexit 0\n";
    std::filesystem::permissions(
        dir.path() / "not-executable",
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::ofstream(dir.path() / "not-a-program") << "plain text";
    std::filesystem::permissions(dir.path() / "not-a-program", std::filesystem::perms::owner_all);
    std::ofstream(dir.path() / "being-written") << "#!/bin/sh\nexit 0\n";
    std::filesystem::permissions(dir.path() / "being-written", std::filesystem::perms::owner_all);
    // Holding this write descriptor open through the loop is what gives ETXTBSY for
    // "being-written"; it is closed after the loop.
    const int writer = open((dir.path() / "being-written").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);

    const struct {
        const char* name;
        int error;
    } cases[] = {
        {"not-executable", EACCES},
        {"not-a-program", ENOEXEC},
        {"being-written", ETXTBSY},
    };
    for (const auto& c : cases) {
        const int fd = open((dir.path() / c.name).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << c.name;
        const auto started = platform::start_descriptor(fd, c.name);
        EXPECT_FALSE(started.ok()) << c.name;
        EXPECT_EQ(started.error, c.error) << c.name;
        close(fd);
    }
    close(writer);
    // A negative descriptor fails with EBADF.
    EXPECT_EQ(platform::start_descriptor(-1, "none").error, EBADF);
}

// A stand-in "xdg-open" records the one argument it was given.
class OpenAddress : public ::testing::Test {
protected:
    void SetUp() override {
        const auto script = bin.path() / "xdg-open";
        // "1|<address>" is written only if exactly one argument arrived unsplit; mv is called by
        // full path because PATH holds only this folder.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" << bin.slash()
                              << "opened.tmp\"\n/bin/mv \"" << bin.slash() << "opened.tmp\" \""
                              << bin.slash() << "opened\"\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
    test_folder bin;
    // With PATH holding only this folder, this script is the only xdg-open that can be found.
    scoped_env path{"PATH", bin.path().string()};
};

TEST_F(OpenAddress, PassesWebAddressesAndFoldersAsOneArgument) {
    // Shell metacharacters in the first address must arrive unchanged; an upper-case scheme and an
    // existing folder are accepted too.
    for (const std::string& address : {std::string("https://h.example/a?b=1&c=$(id);`x`'\""),
                                       std::string("HTTP://h/x"), bin.path().string()}) {
        // Removing the old record keeps wait_for_file from matching the previous address.
        std::filesystem::remove(bin.path() / "opened");
        const auto started = platform::open_address(address);
        ASSERT_TRUE(started.ok()) << address << ": " << started.error;
        EXPECT_EQ(wait_for_file(bin.path() / "opened", "1|" + address), "1|" + address);
    }
}

TEST_F(OpenAddress, RefusesEverythingElse) {
    // Other schemes, an option-like "-h", an empty host, a space or newline, missing or relative
    // paths, a regular file and an empty string all get EINVAL.
    for (const char* address :
         {"file:///etc/passwd", "javascript:alert(1)", "-h", "https://", "https://a b",
          "https://a\nb", "/nonexistent/folder", "relative", "/etc/hostname", ""})
        EXPECT_EQ(platform::open_address(address).error, EINVAL) << address;
}

TEST_F(OpenAddress, OpensLocalFilesAndFoldersOnlyByOpenLocalPath) {
    test_folder place;
    // Quote, angle bracket and ampersand in the name must pass through untouched.
    const auto file = place.path() / "a'b<c&d.zip";
    std::ofstream(file) << "zip";
    for (const std::string& path : {file.string(), place.slash()}) {
        std::filesystem::remove(bin.path() / "opened");
        const auto started = platform::open_local_path(path);
        ASSERT_TRUE(started.ok()) << path << ": " << started.error;
        EXPECT_EQ(wait_for_file(bin.path() / "opened", "1|" + path), "1|" + path);
    }
    // The same file that open_local_path accepts is refused by open_address.
    EXPECT_EQ(platform::open_address(file.string()).error, EINVAL) << "a file is no address";
    for (const char* path : {"relative.zip", "/nonexistent/file", "", "file:///etc/hostname",
                             "https://h.example/", "/dev/null"})
        EXPECT_EQ(platform::open_local_path(path).error, EINVAL) << path;
}

TEST(OpenAddressWithoutOpener, ReportsTheMissingProgram) {
    test_folder empty;
    scoped_env path("PATH", empty.path().string());
    // An empty PATH folder leaves no opener to run, reported as ENOENT.
    EXPECT_EQ(platform::open_address("https://h.example/").error, ENOENT);
}

}  // namespace
