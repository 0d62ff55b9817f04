// The real FaultPost, started offscreen on a line as the crash capture hands it over: it files
// the archive and deletes the crash files; the test ends it by its process id.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "platform/base/folders.h"
#include "platform/base/process.h"
#include "tests/platform/base/test_folder.h"
#include "tests/plugins/zip/archive_entries.h"

namespace {

namespace fs = std::filesystem;

TEST(FaultPostProgram, FilesTheArchiveAndDeletesTheCrashFiles) {
    test_folder folder;
    const fs::path dump = folder.path() / "20130101-120000.dmp";
    const fs::path text = folder.path() / "20130101-120000.txt";
    std::ofstream(dump, std::ios::binary) << std::string("MDMP\0\x07", 6);
    std::ofstream(text, std::ios::binary) << "crash text\n";
    const platform::start_result started = platform::start_process(
        platform::program_folder() + "FaultPost",
        "3221225477|305419896|" + dump.string() + "|" + text.string() + "||https://h/|NO||||");
    ASSERT_TRUE(started.ok()) << started.error;
    const fs::path archive = folder.path() / "ErrorReport/20130101/20130101-120000.zip";
    bool filed = false;
    for (int i = 0; i < 2000 && !filed; ++i) {
        filed = fs::exists(archive) && !fs::exists(dump) && !fs::exists(text);
        if (!filed)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(started.pid, SIGTERM);
    ASSERT_TRUE(filed);
    EXPECT_EQ(archive_entries(archive).size(), 2u);
}

}  // namespace
