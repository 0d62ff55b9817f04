// A client whose plug-ins do not include the database: the login dialog cannot start, and
// the main frame says the program is incomplete and closes.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "qrx_client/controls/dialogs/message_wrap.h"
#include "qrx_client/frame/main_frame.h"
#include "qrx_client/login/login_dlg.h"
#include "tests/frame/box_answerer.h"
#include "tests/frame/frame_test_support.h"
#include "tests/integration/client_fixture.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

// open_local_db runs inside run_answering, which returns every message box shown while the lambda
// ran, so the test can check both the result and the user-visible message.
TEST(NoDatabase, OpeningShows0001AndEveryOperationFails) {
    frame_test::user_folders folders;  // nothing loaded: the host knows no "isqlite3_db"
    CLoginDlg dlg;
    // Starts true so that the EXPECT_FALSE below can only pass if open_local_db really ran and
    // returned false.
    bool opened = true;
    std::vector<frame_test::shown_box> boxes =
        frame_test::run_answering([&] { opened = dlg.open_local_db(); });
    EXPECT_FALSE(opened);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, frame_test::message_text("0001"));

    // The remaining load and save calls must also fail, but quietly: only the failed open reports
    // 0001, so this second run collects no box at all.
    boxes = frame_test::run_answering([&] {
        EXPECT_FALSE(dlg.load_net_settings());
        EXPECT_FALSE(dlg.load_users());
        EXPECT_FALSE(dlg.save_users());
        EXPECT_FALSE(dlg.save_net_settings());
        EXPECT_FALSE(dlg.save_proxy_settings());
    });
    EXPECT_TRUE(boxes.empty());
    // The failed open must not leave a database file behind in the user folders.
    EXPECT_FALSE(std::filesystem::exists(folders.database()));
}

class NoDatabaseFrame : public qrx::integration::integration_session {};

TEST_F(NoDatabaseFrame, TheFrameSaysTheProgramIsIncompleteAndCloses) {
    frame_test::user_folders folders;
    ASSERT_NO_FATAL_FAILURE(log_in());
    main_frame_options options;
    options.start_session_delay_ms = 10;
    // A restart here would be wrong, so any call records a test failure and returns a default
    // start_result.
    options.start_process = [](const std::string&, const std::optional<std::string>&) {
        ADD_FAILURE() << "no restart is expected";
        return platform::start_result{};
    };
    frame_test::box_answerer boxes;
    CMainFrame frame(options);
    ASSERT_TRUE(frame.LoadFrame(CMainFrame::IDR_MAINFRAME, ui::WS_OVERLAPPEDWINDOW));
    // Pumps UI messages until the frame's window handle is zero, that is, until the frame has
    // closed itself.
    EXPECT_TRUE(ui_test::serve_until([&] { return frame.GetSafeHwnd() == 0; }));
    // Exactly one box was shown, and its text is the wrapped incompleteness message.
    EXPECT_EQ(boxes.texts, std::vector<std::string>{wrap_message_text("程序不完整，请重新安装！")});
    EXPECT_FALSE(frame.is_logged_in());
}

}  // namespace
