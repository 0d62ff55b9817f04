// The log plug-in as the client meets it: loaded with dlopen, reached through its export and
// the "ilog" query, configured from an ini file.

#include "tests/plugins/log/log_plugin_fixture.h"

namespace {

namespace fs = std::filesystem;
using vex::tt::ilog;
using vex::tt::object_holder;

// Reinterprets the char8_t bytes of a u8 literal as char so they can be compared with std::string
// contents. The bytes themselves are not changed.
std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Reads from the default log folder qrx/log under dir_, which the fixture made the data folder by
// setting XDG_DATA_HOME.
class LogPlugin : public log_plugin_fixture {
protected:
    std::string file_text(const char* name = "qrx.log") const {
        return read_file(fs::path("qrx") / "log" / name);
    }

    int write(int level, const std::string& text) {
        return log_->write(level, "/src/qrx_client/foundation/component/main_object.cpp", 42,
                           text.data(), static_cast<int>(text.size()));
    }
};

// Only "ilog" is answered: an unknown name and a null name are both refused, and out is left null
// after both.
TEST_F(LogPlugin, RootObjectNamesItselfAndAnswersOnlyIlog) {
    EXPECT_STREQ(root_->interface_name(), "idll.log.dll");
    EXPECT_STREQ(root_->file_name(), "log.dll");
    void* out = nullptr;
    EXPECT_FALSE(root_->query_interface(&out, "isqlite3_db"));
    EXPECT_FALSE(root_->query_interface(&out, nullptr));
    EXPECT_EQ(out, nullptr);
}

// Even code 521 is off before load_config, write gives 0, and the log folder is not yet created.
// The file is only opened once a configuration is loaded.
TEST_F(LogPlugin, NothingIsWrittenBeforeTheConfigurationIsLoaded) {
    EXPECT_FALSE(log_->is_enabled(521));
    EXPECT_EQ(write(521, "early"), 0);
    EXPECT_FALSE(fs::exists(dir_ / "qrx" / "log"));
}

// The expected line is "[level] base name:line module code text" and a newline. It is found as a
// substring, so whatever precedes it on the line is not checked.
TEST_F(LogPlugin, LineCarriesLevelFileLineModuleAndText) {
    configure("level=info\n");
    log_->set_module("imain", 0);
    EXPECT_EQ(write(1040, "main log init ok !"), 18);
    const std::string text = file_text();
    EXPECT_NE(text.find("[info] main_object.cpp:42 imain 1040 main log init ok !\n"),
              std::string::npos)
        << text;
}

// Two "ilog" queries on one root keep separate module names and write to the same qrx.log. Code
// 1034 is labelled [warning].
TEST_F(LogPlugin, EachQueryNamesItsOwnModule) {
    configure("");
    object_holder<ilog> other;
    ASSERT_TRUE(root_->query_interface(other.receive(), "ilog"));
    log_->set_module("imain", 0);
    other->set_module("idll.mktstore.dll", 0);
    write(1040, "from host");
    const std::string text = "from store";
    other->write(1034, "store.cpp", 7, text.data(), static_cast<int>(text.size()));
    const std::string file = file_text();
    EXPECT_NE(file.find("imain 1040 from host"), std::string::npos) << file;
    EXPECT_NE(file.find("[warning] store.cpp:7 idll.mktstore.dll 1034 from store"),
              std::string::npos)
        << file;
}

struct threshold_case {
    const char* setting;
    bool error;    // 521
    bool warning;  // 1034
    bool info;     // 1040
    bool debug;    // 17
    bool trace;    // 17 + 0x1000
};

class LogThreshold : public LogPlugin, public ::testing::WithParamInterface<threshold_case> {};

// Code 1038 is expected to follow the info setting, the same as 1040.
TEST_P(LogThreshold, LevelKeySetsTheLeastSeverityWritten) {
    const threshold_case& c = GetParam();
    configure(std::string("level=") + c.setting + "\n");
    EXPECT_EQ(log_->is_enabled(521), c.error);
    EXPECT_EQ(log_->is_enabled(1034), c.warning);
    EXPECT_EQ(log_->is_enabled(1038), c.info);
    EXPECT_EQ(log_->is_enabled(1040), c.info);
    EXPECT_EQ(log_->is_enabled(17), c.debug);
    EXPECT_EQ(log_->is_enabled(17 + 0x1000), c.trace);
}

// "INFO" is written in capitals, so the level value is expected to match without regard to case.
INSTANTIATE_TEST_SUITE_P(
    Levels, LogThreshold,
    ::testing::Values(threshold_case{"trace", true, true, true, true, true},
                      threshold_case{"debug", true, true, true, true, false},
                      threshold_case{"INFO", true, true, true, false, false},
                      threshold_case{"warn", true, true, false, false, false},
                      threshold_case{"error", true, false, false, false, false},
                      threshold_case{"off", false, false, false, false, false}),
    [](const ::testing::TestParamInfo<threshold_case>& param) {
        // Each instance is named by its setting, for example "warn", which gtest accepts because
        // the settings are plain words.
        return std::string(param.param.setting);
    });

// At level=warn, info code 1040 gives 0 and no line, while warning code 1034 writes its 5 bytes.
TEST_F(LogPlugin, DisabledLevelLeavesNoLine) {
    configure("level=warn\n");
    EXPECT_EQ(write(1040, "hidden"), 0);
    EXPECT_EQ(write(1034, "shown"), 5);
    const std::string text = file_text();
    EXPECT_EQ(text.find("hidden"), std::string::npos);
    EXPECT_NE(text.find("shown"), std::string::npos);
}

// The file holds UTF-8. A byte that is not valid GBK becomes U+FFFD, and the rest of the line is
// kept.
TEST_F(LogPlugin, GbkTextArrivesAsUtf8) {
    configure("");
    write(1040, "\xD6\xD0\xCE\xC4 ok");  // two GBK characters
    write(1040, "bad \xFF byte");
    const std::string text = file_text();
    EXPECT_NE(text.find(utf8(u8"中文 ok")), std::string::npos) << text;
    EXPECT_NE(text.find(utf8(u8"bad \uFFFD byte")), std::string::npos) << text;
}

// Each unusable value is reported in the log itself. The level falls back to info: 1040 stays on
// and 17 stays off.
TEST_F(LogPlugin, UnusableSettingsAreReportedInTheLogAndDefaultsKept) {
    configure("level=loud\nfile_count=many\nfile_size=0\n");
    const std::string text = file_text();
    EXPECT_NE(text.find("unknown level \"loud\", using info"), std::string::npos) << text;
    EXPECT_NE(text.find("file_count \"many\""), std::string::npos) << text;
    EXPECT_NE(text.find("file_size \"0\""), std::string::npos) << text;
    EXPECT_TRUE(log_->is_enabled(1040));
    EXPECT_FALSE(log_->is_enabled(17));
}

// Twenty lines of at least 50 bytes each pass 300 bytes several times over. With file_count=1,
// only qrx.log and qrx.1.log are expected to survive, and the rotated file stays within the size
// limit.
TEST_F(LogPlugin, FilesRotateBySizeAndCount) {
    configure("folder=rotated\nfile_size=300\nfile_count=1\n");
    for (int i = 0; i < 20; ++i) {
        write(1040, "a line long enough to fill the small file quickly");
    }
    EXPECT_TRUE(fs::exists(dir_ / "rotated" / "qrx.log"));
    EXPECT_TRUE(fs::exists(dir_ / "rotated" / "qrx.1.log"));
    EXPECT_FALSE(fs::exists(dir_ / "rotated" / "qrx.2.log"));
    EXPECT_LE(fs::file_size(dir_ / "rotated" / "qrx.1.log"), 300u);
}

// A log folder that others may write to, or a link at the log file's name, would let another
// user read the log or have it written into a file of theirs: nothing is logged, and standard
// error says why.
TEST_F(LogPlugin, AFolderOpenToOthersOrALinkAtTheFilesNameDisablesLogging) {
    fs::create_directory(dir_ / "open");
    // perms::all sets mode 0777, so others can write to this folder.
    fs::permissions(dir_ / "open", fs::perms::all);
    fs::create_directory(dir_ / "linked");
    // Only the owner has access here, so the "linked" case can be refused for the symlink alone.
    fs::permissions(dir_ / "linked", fs::perms::owner_all);  // refused for the link alone
    std::ofstream(dir_ / "theirs.txt") << "theirs";
    // The symlink at the log file's name points at theirs.txt. The expected reason is the start of
    // the system's ELOOP message.
    fs::create_symlink(dir_ / "theirs.txt", dir_ / "linked" / "qrx.log");
    struct refused_case {
        const char* folder;
        std::string reason;
    };
    for (const refused_case& c : {refused_case{"open", (dir_ / "open").string() + " is open"},
                                  refused_case{"linked", "qrx.log: Too many levels"}}) {
        SCOPED_TRACE(c.folder);
        // Refusals go to standard error, because the log file itself cannot be used.
        testing::internal::CaptureStderr();
        // Each configure loads a new folder into the same log_, and logging is expected to stay
        // off after each one.
        configure(std::string("folder=") + c.folder + "\n");
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        EXPECT_FALSE(log_->is_enabled(521));
        EXPECT_EQ(write(521, "lost"), 0);
    }
    // theirs.txt keeps its content, so nothing was written through the symlink.
    EXPECT_EQ(read_file("theirs.txt"), "theirs");
}

TEST_F(LogPlugin, FolderThatCannotBeCreatedDisablesLogging) {
    // A plain file named "blocker" means the folder blocker/log cannot be created.
    std::ofstream(dir_ / "blocker") << "a file, not a folder";
    configure("folder=blocker/log\n");
    EXPECT_FALSE(log_->is_enabled(521));
    EXPECT_EQ(write(521, "lost"), 0);
}

}  // namespace
