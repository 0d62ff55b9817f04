// The update check from a program folder without "Update": the user is told, the browser gets
// the download address and the dialog closes.

#include "tests/login/handover_fixture.h"

namespace {

using frame_test::Handover;

TEST_F(Handover, AMissingUpdaterShows2103AndOpensTheDownloadAddress) {
    publish(newer_version());
    const std::vector<frame_test::shown_box> boxes = launch();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, frame_test::message_text("2103"));
    EXPECT_EQ(boxes[0].buttons, "确定");
    EXPECT_EQ(opened_address(true), setup_url_);
    EXPECT_EQ(dialog_.closes.load(), 1);
}

}  // namespace
