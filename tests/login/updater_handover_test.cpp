// The login dialog's update check with a stand-in "Update" beside the test program: the
// argument line and the standard input the updater receives, and when the dialog is closed.

#include <regex>

#include "qrx_client/controls/dialogs/message_wrap.h"
#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/foundation/util/string_util.h"
#include "qrx_client/frame/main_frame.h"
#include "tests/frame/box_answerer.h"
#include "tests/login/handover_fixture.h"

namespace {

using frame_test::set_proxy;

using frame_test::Handover;

// "{XXXXXXXX_XXXX_XXXX_XXXX_XXXXXXXXXXXX}.run" in `folder`, as a pattern.
std::string installer_pattern(const std::filesystem::path& folder) {
    // Puts a backslash before each regex metacharacter of the folder path plus a trailing "/", so
    // a folder "/tmp/a.b" becomes "/tmp/a\.b/" and matches only itself.
    std::string quoted;
    for (const char c : folder.string() + "/") {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) {
            quoted += '\\';
        }
        quoted += c;
    }
    // Then the literal braces around five uppercase hex groups of 8, 4, 4, 4 and 12 digits joined
    // by "_", and the ".run" suffix.
    return quoted + R"(\{[0-9A-F]{8}_[0-9A-F]{4}_[0-9A-F]{4}_[0-9A-F]{4}_[0-9A-F]{12}\}\.run)";
}

// Does the same escaping with one regex replacement, where "$&" puts the matched character back
// after a backslash, so "a.b" becomes "a\.b"; used for the setup URL.
std::string escaped(const std::string& text) {
    return std::regex_replace(text, std::regex(R"([.|?*+()\[\]{}^$\\])"), R"(\$&)");
}

TEST_F(Handover, AnHttpProxyGivesTheExactLineAndThePasswordTravelsOnStandardInputOnly) {
    const std::filesystem::path templates = folders_.root() / "Vorlagen";
    std::filesystem::create_directories(templates);
    std::filesystem::create_directories(folders_.root() / "config");
    // This file names $HOME/Vorlagen as the templates folder, and the expected argument below
    // places the installer in that folder.
    std::ofstream(folders_.root() / "config" / "user-dirs.dirs")
        << "XDG_TEMPLATES_DIR=\"$HOME/Vorlagen\"\n";
    // GBK bytes, a line feed and a "|" inside: the input carries them exactly.
    const std::string password("p\xC3\xDC|w\nd", 7);
    // Kind 1 appears as "HTTP" in the argument line, just as kind 0 appears as "NO" and kind 2 as
    // "SOCKS" in the tests below.
    set_proxy(1, "10.0.0.1", 8080, "u", password);
    publish(newer_version());

    // A successful handover shows no message box.
    EXPECT_TRUE(launch().empty());
    // The recorded values are read only after wait_for_updater has succeeded.
    ASSERT_TRUE(wait_for_updater());
    EXPECT_EQ(recorded("count"), "1");
    const std::string argument = recorded("argument");
    // The fields are joined by "|": installer path, setup URL, proxy kind, host, port and user,
    // followed by empty fields where the password would otherwise go.
    EXPECT_TRUE(std::regex_match(
        argument, std::regex(installer_pattern(templates) + R"(\|)" + escaped(setup_url_) +
                             R"(\|HTTP\|10\.0\.0\.1\|8080\|u\|\|)")))
        << argument;
    // Standard input receives the password byte for byte, including the "|" and the line feed that
    // the argument line could not carry.
    EXPECT_EQ(recorded("stdin"), password);
    // Not even the start of the password leaks into the argument line.
    EXPECT_EQ(argument.find("p\xC3\xDC"), std::string::npos);
    EXPECT_EQ(dialog_.closes.load(), 1);
}

TEST_F(Handover, WithoutAProxyTheKindIsNoAndTheFourFieldsAfterItAreEmpty) {
    // With kind 0 the stored host, port, user and password are all ignored, so none of them appear
    // in the line.
    set_proxy(0, "stale.example", 3128, "someone", "unused");
    publish(newer_version());

    EXPECT_TRUE(launch().empty());
    ASSERT_TRUE(wait_for_updater());
    // No templates folder: the installer goes to the data folder.
    EXPECT_TRUE(std::regex_match(recorded("argument"),
                                 std::regex(installer_pattern(folders_.data_folder()) + R"(\|)" +
                                            escaped(setup_url_) + R"(\|NO\|\|\|\|\|)")))
        << recorded("argument");
    // With no proxy, nothing is written to standard input.
    EXPECT_EQ(recorded("stdin"), "");
    EXPECT_EQ(dialog_.closes.load(), 1);
}

TEST_F(Handover, ASocksProxyWithoutPasswordClosesTheInputEmpty) {
    set_proxy(2, "proxy.example", 1080, "", "");
    publish(newer_version());
    EXPECT_TRUE(launch().empty());
    ASSERT_TRUE(wait_for_updater());
    // An empty user and password leave every field after the port empty.
    EXPECT_NE(recorded("argument").find(R"(|SOCKS|proxy.example|1080|||)"), std::string::npos);
    EXPECT_EQ(recorded("stdin"), "");
}

TEST_F(Handover, NoNewerVersionStartsNothingAndLeavesTheDialogOpen) {
    set_proxy(1, "10.0.0.1", 8080, "u", "pw");
    struct published_case {
        const char* name;
        std::string version;  // "" : the server is down
    };
    publish(own_version());
    for (const published_case& c :
         {published_case{"equal", own_version()}, published_case{"older", "0.0.0.1"},
          published_case{"unreachable", ""}}) {
        SCOPED_TRACE(c.name);
        // An empty version stands for a server that cannot be reached.
        publish(c.version);
        EXPECT_TRUE(launch().empty());
        EXPECT_EQ(dialog_.closes.load(), 0);
    }
    // No count file means the updater was never started in any of the three cases.
    EXPECT_FALSE(std::filesystem::exists(record_ / "count"));
    EXPECT_EQ(opened_address(false), "");
}

// The main frame's update command: the newest version says so with the running version; a
// newer one starts the updater and closes the frame at once, without a question.
TEST_F(Handover, TheFramesUpdateCommandClosesTheFrameForTheUpdater) {
    main_frame_options options;
    options.start_session_delay_ms = 3600000;  // no session starts
    frame_test::box_answerer boxes;
    {
        // The inner block destroys the first frame before the second one is created.
        publish(own_version());
        CMainFrame frame(options);
        ASSERT_TRUE(frame.LoadFrame(CMainFrame::IDR_MAINFRAME, ui::WS_OVERLAPPEDWINDOW));
        frame.SendMessage(ui::WM_COMMAND, CMainFrame::ID_SOFTWARE_UPDATE);
        // Message 2101 is a format string, and the running version is inserted into it with
        // string_format.
        const std::string newest = get_error_message().GetText("2101", true);
        EXPECT_EQ(boxes.texts, std::vector<std::string>{wrap_message_text(
                                   string_format(newest.c_str(), own_version().c_str()))});
        // After the newest-version message, the frame stays open.
        EXPECT_NE(frame.GetSafeHwnd(), 0u);
    }
    boxes.texts.clear();
    publish(newer_version());
    CMainFrame frame(options);
    ASSERT_TRUE(frame.LoadFrame(CMainFrame::IDR_MAINFRAME, ui::WS_OVERLAPPEDWINDOW));
    frame.SendMessage(ui::WM_COMMAND, CMainFrame::ID_SOFTWARE_UPDATE);
    ASSERT_TRUE(wait_for_updater());
    EXPECT_EQ(recorded("count"), "1");
    // With a newer version, the frame closes without being logged in and without showing any box.
    EXPECT_EQ(frame.GetSafeHwnd(), 0u);
    EXPECT_FALSE(frame.is_logged_in());
    EXPECT_TRUE(boxes.texts.empty());
}

}  // namespace
