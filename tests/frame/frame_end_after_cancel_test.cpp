// The frame once its exit question (KPA.2301) has been answered Cancel, as the program has it:
// the real main frame with its split layout and pages, logged in against the test server, the
// application's main window, everything served by CWinApp::Run (frame_end_roads.h). One table:
//
//   rows  what led to the question, and what came while it stood:
//         - the window manager's close request, with nothing under way;
//         - the application's quit while the fund-flow query's dialog (账户流水查询) is open:
//           the dialog ends, then the question shows;
//         - the application's quit during the toolbar's close-all of the dollar account, once
//           its first close (held 1.5 s at the server) has reached the server: the close-all
//           sends nothing more, its list tells the one close sent, then the question shows;
//         - the window manager's close request, then a closing notice (QPXX) at the next notice
//           poll while the question stands;
//         - the same with the next poll answering 9999;
//         - the same again, with the close-all posted in the same turn as the answer Cancel.
//
// After Cancel the toolbar's 全部平仓 (USD) runs over two EURUSD positions as soon as the frame
// takes the user's input again (in the last row: posted with the answer), both its questions
// answered OK. A Cancel that nothing else came with leaves the client trading: both closes reach
// the server and its list tells both closed; the program's close then ends the frame, KPA.2301
// answered OK. A session's end that arrived under the question is not undone by Cancel: the user
// is told next (KPA.2201 or the session's message), and the frame ends as that road ends it; the
// logout on that road is held 1.5 s, and the frame that takes input meanwhile neither asks nor
// sends anything more. No box shows over the question, and one logout reaches the server in
// every row.

#include <gtest/gtest.h>

#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ui/core/messaging.h"
#include "platform/ui/core/wnd.h"
#include "qrx_client/controls/dialogs/message_wrap.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/frame/bottom_view.h"
#include "qrx_client/frame/main_frame.h"
#include "qrx_client/orders/close_all_dlg.h"
#include "qrx_client/queries/pages/account_query_dlg.h"
#include "tests/frame/box_answerer.h"
#include "tests/frame/dialog_script.h"
#include "tests/frame/frame_end_roads.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using frame_end::road;
using frame_test::box_answerer;

// What led to the exit question, and what came while it stood.
enum class opening {
    close_box,
    quit_under_query,
    quit_during_close_all,
    closing_notice,
    session_end
};
// When the close-all after Cancel starts.
enum class start { once_the_frame_takes_input, with_the_answer };

struct cancel_row {
    const char* id;
    const char* name;
    opening open;
    start when;
};

const cancel_row rows[] = {
    {"CloseBox", "the close box at rest", opening::close_box, start::once_the_frame_takes_input},
    {"QuitUnderQueryDialog", "the quit under the fund-flow query's dialog",
     opening::quit_under_query, start::once_the_frame_takes_input},
    {"QuitDuringCloseAll", "the quit during a close-all", opening::quit_during_close_all,
     start::once_the_frame_takes_input},
    {"ClosingNoticeUnderQuestion", "a closing notice while the question stands",
     opening::closing_notice, start::once_the_frame_takes_input},
    {"SessionEndUnderQuestion", "a 9999 while the question stands", opening::session_end,
     start::once_the_frame_takes_input},
    {"SessionEndUnderQuestion_CloseAllWithTheAnswer",
     "a 9999 while the question stands, the close-all posted with Cancel", opening::session_end,
     start::with_the_answer},
};

// A row as a failed case names it.
void PrintTo(const cancel_row& row, std::ostream* out) { *out << row.id; }

// The session's end that arrives while the question stands, if any.
std::optional<road> ending_under_the_question(opening open) {
    switch (open) {
        case opening::closing_notice: return road::closing_notice;
        case opening::session_end: return road::session_end;
        case opening::close_box:
        case opening::quit_under_query:
        case opening::quit_during_close_all: break;
    }
    return std::nullopt;
}

// A catalogue message as its box shows it.
std::string box_of(const char* code) { return wrap_message_text(error_text(code)); }

// The close-all's list of the closes it sent, as their statuses.
using close_list = std::vector<std::string>;

class FrameAfterCancel : public frame_end::frame_end_session,
                         public ::testing::WithParamInterface<cancel_row> {};

TEST_P(FrameAfterCancel, TheCloseAllSendsAgainUnlessTheSessionEndedUnderTheQuestion) {
    const cancel_row& row = GetParam();
    SCOPED_TRACE(row.name);
    const std::optional<road> ending = ending_under_the_question(row.open);
    ASSERT_NO_FATAL_FAILURE(log_in());
    // Two positions for the close-all after Cancel, and one more for the close-all the quit
    // comes in.
    const int positions = row.open == opening::quit_during_close_all ? 3 : 2;
    ASSERT_NO_FATAL_FAILURE(
        seed("kind=positions&count=" + std::to_string(positions) + "&product=EURUSD&side=O"));
    const std::string question = box_of("2301");

    box_answerer boxes;
    // For each box, whether the question held open still stood as it showed.
    std::vector<bool> box_over_the_question;
    bool question_held = false;
    bool cancelled = false;
    bool close_all_started = false;
    std::size_t closes_before_cancel = 0;
    std::vector<close_list> lists_before_cancel;
    std::vector<close_list> lists_after_cancel;
    ui::HWND query_dialog = 0;
    QObject context;  // the timers below go with it

    CMainFrame& frame = started_frame();
    ASSERT_FALSE(HasFailure());
    const ui::HWND frame_hwnd = frame.GetSafeHwnd();
    ASSERT_TRUE(ui_test::serve_until(
        [&] {
            CBottomView* bottom = g_bottom_view;
            return bottom != nullptr && bottom->count_usd_positions() == positions &&
                   frame.IsWindowEnabled();
        },
        20000))
        << "the holdings page never listed the positions";
    // The rows' figures come with the products' quotes.
    ui_test::serve_for(300);
    ASSERT_TRUE(boxes.texts.empty());

    // The toolbar's close-all of the dollar account, as its button starts it.
    const auto close_all = [&] {
        if (ui::IsWindow(frame_hwnd)) {
            close_all_started = true;
            frame.close_all_usd();
        }
    };
    const auto answer_cancel = [&] {
        closes_before_cancel = requests_to("insClose.do");
        cancelled = true;
        EXPECT_TRUE(boxes.answer_held(ui::IDCANCEL)) << "the question stood until answered";
        if (row.when == start::with_the_answer) {
            QTimer::singleShot(0, &context, close_all);
        }
    };
    // The watch for the poll after the session's end was set, then for the first close of the
    // close-all the quit comes in.
    std::unique_ptr<QObject> watch;
    // The question is held when it first shows; the session's end, if any, arrives under it.
    boxes.on_box = [&] {
        box_over_the_question.push_back(boxes.held_open());
        if (question_held || boxes.texts.back() != question) {
            return;
        }
        question_held = true;
        boxes.answers.push_front(box_answerer::hold);
        if (ending) {
            hold_reply("logOut.do", std::chrono::milliseconds(1500));
            // Cancel once the frame has had the poll's answer.
            watch = on_request("sys.do", [&] { QTimer::singleShot(300, &context, answer_cancel); });
            deliver(*ending, frame_hwnd);
        } else {
            QTimer::singleShot(100, &context, answer_cancel);
        }
    };
    // After Cancel, the close-all as soon as the frame takes the user's input.
    QTimer until_input;
    QObject::connect(&until_input, &QTimer::timeout, [&] {
        if (cancelled && ui::IsWindow(frame_hwnd) && frame.IsWindowEnabled()) {
            until_input.stop();
            close_all();
        }
    });
    if (row.when == start::once_the_frame_takes_input) {
        until_input.start(10);
    }

    frame_test::dialog_script script;
    if (row.open == opening::quit_under_query) {
        script.on_next<dlg_account_query>([&](dlg_account_query& shown) {
            query_dialog = shown.GetSafeHwnd();
            deliver(road::quit, frame_hwnd);
        });
    }
    // Each close-all's list: its statuses noted, closed by its close box. The one after Cancel
    // done, the program's close ends the frame.
    for (int list = 0; list < 2; ++list) {
        script.on_next<CCloseAllDlg>([&](CCloseAllDlg& shown) {
            close_list statuses;
            for (const auto& [contract, status] : shown.results) {
                statuses.push_back(status);
            }
            (cancelled ? lists_after_cancel : lists_before_cancel).push_back(statuses);
            ui::PostMessage(shown.GetSafeHwnd(), ui::WM_CLOSE);
            if (cancelled) {
                deliver(road::program_close, frame_hwnd);
            }
        });
    }
    QTimer::singleShot(0, &context, [&] {
        switch (row.open) {
            case opening::close_box:
            case opening::closing_notice:
            case opening::session_end: deliver(road::close_request, frame_hwnd); break;
            case opening::quit_under_query: frame.OnAccountQuery(); break;
            case opening::quit_during_close_all: {
                hold_reply("insClose.do", std::chrono::milliseconds(1500));
                // The quit once the first close has reached the server.
                watch = on_request("insClose.do", [&] { deliver(road::quit, frame_hwnd); });
                close_all();
                break;
            }
        }
    });

    EXPECT_EQ(run_application(frame, 30000), 0);
    ASSERT_TRUE(cancelled) << "the question never stood to be answered Cancel";
    EXPECT_EQ(box_over_the_question, std::vector<bool>(boxes.texts.size(), false))
        << "nothing showed over the question";
    if (row.open == opening::quit_under_query) {
        EXPECT_NE(query_dialog, 0u) << "the query's dialog never showed";
        EXPECT_FALSE(ui::IsWindow(query_dialog)) << "the query's dialog ended";
    }
    if (ending) {
        // Told next, and nothing sent: the frame ends as the session's end ends it.
        EXPECT_EQ(requests_to("insClose.do"), 0u) << "nothing sent after the user was told";
        EXPECT_TRUE(lists_after_cancel.empty());
        ASSERT_FALSE(boxes.texts.empty());
        EXPECT_EQ(boxes.texts.front(), question);
        expect_ended_as_without_work(
            *ending, frame_hwnd,
            std::vector<std::string>(boxes.texts.begin() + 1, boxes.texts.end()));
        return;
    }
    // The client trades again: both closes sent after Cancel and listed, then the end.
    EXPECT_TRUE(close_all_started);
    EXPECT_EQ(requests_to("insClose.do") - closes_before_cancel, 2u) << "both closes sent";
    EXPECT_EQ(lists_after_cancel, (std::vector<close_list>{{"平仓成功", "平仓成功"}}));
    const std::vector<std::string> close_all_asks = {box_of("1401"), box_of("1402")};
    std::vector<std::string> expected;
    if (row.open == opening::quit_during_close_all) {
        // The close-all the quit came in: one close sent and listed, nothing more.
        EXPECT_EQ(closes_before_cancel, 1u);
        EXPECT_EQ(lists_before_cancel, (std::vector<close_list>{{"平仓成功"}}));
        expected = close_all_asks;
    }
    expected.push_back(question);
    expected.insert(expected.end(), close_all_asks.begin(), close_all_asks.end());
    expected.push_back(question);
    EXPECT_EQ(boxes.texts, expected);
    expect_frame_gone(frame_hwnd);
    EXPECT_TRUE(restarts_.copy().empty());
}

std::string case_name(const ::testing::TestParamInfo<cancel_row>& info) { return info.param.id; }

INSTANTIATE_TEST_SUITE_P(Rows, FrameAfterCancel, ::testing::ValuesIn(rows), case_name);

}  // namespace
