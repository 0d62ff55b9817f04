// A client whose plug-ins do not include the database: the login dialog cannot start.

#include <gtest/gtest.h>

#include "qrx_client/frame/login_dlg.h"
#include "tests/frame/frame_test_support.h"

namespace {

TEST(NoDatabase, OpeningShows0001AndEveryOperationFails) {
    frame_test::user_folders folders;  // nothing loaded: the host knows no "isqlite3_db"
    CLoginDlg dlg;
    bool opened = true;
    std::vector<frame_test::shown_box> boxes =
        frame_test::run_answering([&] { opened = dlg.open_local_db(); });
    EXPECT_FALSE(opened);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, frame_test::message_text("0001"));

    boxes = frame_test::run_answering([&] {
        EXPECT_FALSE(dlg.load_net_settings());
        EXPECT_FALSE(dlg.load_users());
        EXPECT_FALSE(dlg.save_users());
        EXPECT_FALSE(dlg.save_net_settings());
        EXPECT_FALSE(dlg.save_proxy_settings());
    });
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(std::filesystem::exists(folders.database()));
}

}  // namespace
