// The real FaultPost, started offscreen on a line as the crash capture hands it over: it files
// the archive and deletes the crash files; the test ends it by its process id.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/base/folders.h"
#include "platform/base/process.h"
#include "tests/platform/base/test_folder.h"
#include "tests/plugins/zip/archive_entries.h"

namespace {

namespace fs = std::filesystem;

// The program's crash folder: the user's data folder, as no "data.ini" lies beside it.
class FaultPostProgram : public ::testing::Test {
protected:
    test_folder home;
    scoped_env data_home{"XDG_DATA_HOME", home.path().string()};
    const fs::path crashes = home.path() / "qrx";
};

TEST_F(FaultPostProgram, FilesTheArchiveAndDeletesTheCrashFiles) {
    const fs::path& folder = crashes;
    create_private_directories(folder);
    const fs::path dump = folder / "20130101-120000.dmp";
    const fs::path text = folder / "20130101-120000.txt";
    std::ofstream(dump, std::ios::binary) << std::string("MDMP\0\x07", 6);
    std::ofstream(text, std::ios::binary) << "crash text\n";
    const platform::start_result started = platform::start_process(
        platform::program_folder() + "FaultPost",
        "3221225477|305419896|" + dump.string() + "|" + text.string() + "||https://h/|NO||||");
    ASSERT_TRUE(started.ok()) << started.error;
    const fs::path archive = folder / "ErrorReport/20130101/20130101-120000.zip";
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

// Crash files outside the crash folder are refused: the reason goes to standard error, and
// nothing is packed or deleted.
TEST_F(FaultPostProgram, ARefusalSaysWhyOnStandardError) {
    const fs::path elsewhere = home.path() / "elsewhere";
    fs::create_directories(elsewhere);
    const fs::path dump = elsewhere / "20130101-120000.dmp";
    const fs::path text = elsewhere / "20130101-120000.txt";
    std::ofstream(dump, std::ios::binary) << "precious";
    std::ofstream(text, std::ios::binary) << "precious";
    const fs::path errors = home.path() / "stderr";
    platform::start_result started;
    {
        const stderr_to_file redirect(errors);
        started = platform::start_process(
            platform::program_folder() + "FaultPost",
            "3221225477|305419896|" + dump.string() + "|" + text.string() + "||https://h/|NO||||");
    }
    ASSERT_TRUE(started.ok()) << started.error;
    bool said = false;
    for (int i = 0; i < 2000 && !said; ++i) {
        said = read_file(errors).find("not in the crash folder") != std::string::npos;
        if (!said)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(started.pid, SIGTERM);
    EXPECT_TRUE(said) << read_file(errors);
    EXPECT_NE(read_file(errors).find("FaultPost: the crash files are refused"), std::string::npos);
    EXPECT_EQ(read_file(dump), "precious");
    EXPECT_EQ(read_file(text), "precious");
    EXPECT_FALSE(fs::exists(elsewhere / "20130101-120000.zip"));
    EXPECT_FALSE(fs::exists(elsewhere / "ErrorReport"));
}

}  // namespace
