// The update check from a program folder whose "Update" cannot be started: the user is asked
// whether to download in the browser, and the dialog closes either way.

#include "tests/login/handover_fixture.h"

namespace {

using frame_test::Handover;

TEST_F(Handover, AnUpdaterThatCannotStartAsks2102AndYesOpensTheDownloadAddress) {
    publish(newer_version());
    struct answer_case {
        int answer;
        bool opens;
    };
    for (const answer_case& c : {answer_case{ui::IDCANCEL, false}, answer_case{ui::IDOK, true}}) {
        SCOPED_TRACE(c.answer);
        dialog_.closes = 0;
        const std::vector<frame_test::shown_box> boxes = launch(c.answer);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, frame_test::message_text("2102"));
        EXPECT_EQ(boxes[0].buttons, "是|否");
        EXPECT_EQ(opened_address(c.opens), c.opens ? setup_url_ : "");
        EXPECT_EQ(dialog_.closes.load(), 1);
    }
}

}  // namespace
