// The frame's own modals, the session's message, the exit question (KPA.2301) and the closing
// notice (KPA.2201), while a further road to the frame's end arrives: the real main frame logged
// in against the test server, the application's main window, served by CWinApp::Run
// (frame_end_roads.h). The box is held open when it shows; the road arrives inside its loop; half
// a second later the test looks whether the box still stands, then answers it if it does.
//
//   the session's message (the first 9999, at a notice poll)
//     - a second session error (WM_SESSION_ERROR): the message stands until answered, one box,
//       one restart for a new login after its OK;
//     - the application's quit: the message ends, the client ends, no restart;
//   KPA.2301 (from the window manager's close request)
//     - a second close request (WM_CLOSE, as the program's own closes and the quit send it) or
//       the application's quit: the question stands, one box; OK logs out and ends the frame,
//       Cancel leaves it standing and logged in.
//   KPA.2201 (a closing notice, at a notice poll)
//     - a close request or the application's quit: no exit question over it, one box; the
//       client ends without a new login.
//
// Wherever the client ends, one logout reaches the server in the session.
//
// And a closing notice (QPXX) while 即时平仓's trade is under way (its reply held two seconds):
// the trade's receipt first, then KPA.2201, then the end, with no session's message and no
// restart.

#include <gtest/gtest.h>

#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/core/messaging.h"
#include "platform/ui/core/win_app.h"
#include "platform/ui/core/wnd.h"
#include "qrx_client/frame/main_frame.h"
#include "qrx_client/orders/instant_close_dlg.h"
#include "qrx_client/orders/order_receipt_dlg.h"
#include "qrx_client/queries/pages/hold_list_dlg.h"
#include "qrx_client/session/window_messages.h"
#include "tests/frame/box_answerer.h"
#include "tests/frame/dialog_script.h"
#include "tests/frame/frame_end_roads.h"
#include "tests/platform/ui/ui_test_app.h"
#include "tests/queries/tree_click.h"

namespace {

using frame_end::closed_at;
using frame_end::road;
using frame_end::session_end_text;
using frame_test::box_answerer;

// The frame's own modal that is open when the road arrives.
enum class own_modal { session_message, exit_question, closing_notice };
// The road that arrives while it is open.
enum class arrival { session_error, close_request, quit };

struct own_modal_case {
    const char* id;
    const char* name;
    own_modal open;
    arrival arrives;
    int answer;  // the user's answer to the box, should it still stand
    // Whether the box still stands once the road has acted; none: either (the client ends
    // without asking anything more).
    std::optional<bool> stands;
};

const own_modal_case cases[] = {
    {"SessionMessage_SessionError", "the session's message, then a second session error",
     own_modal::session_message, arrival::session_error, ui::IDOK, true},
    {"SessionMessage_Quit", "the session's message, then the application's quit",
     own_modal::session_message, arrival::quit, ui::IDOK, false},
    {"ExitQuestion_CloseRequest_Ok", "KPA.2301, then a second close request, answered OK",
     own_modal::exit_question, arrival::close_request, ui::IDOK, true},
    {"ExitQuestion_CloseRequest_Cancel", "KPA.2301, then a second close request, answered Cancel",
     own_modal::exit_question, arrival::close_request, ui::IDCANCEL, true},
    {"ExitQuestion_Quit_Ok", "KPA.2301, then the application's quit, answered OK",
     own_modal::exit_question, arrival::quit, ui::IDOK, true},
    {"ExitQuestion_Quit_Cancel", "KPA.2301, then the application's quit, answered Cancel",
     own_modal::exit_question, arrival::quit, ui::IDCANCEL, true},
    {"ClosingNotice_CloseRequest", "KPA.2201, then a close request", own_modal::closing_notice,
     arrival::close_request, ui::IDOK, std::nullopt},
    {"ClosingNotice_Quit", "KPA.2201, then the application's quit", own_modal::closing_notice,
     arrival::quit, ui::IDOK, std::nullopt},
};

class OwnModalsFrame : public frame_end::frame_end_session {
protected:
    // A started frame with one EURUSD position listed on its holdings page, the wait indicator
    // gone: the frame takes the user's input.
    CMainFrame* listed_frame() {
        seed("kind=positions&count=1&product=EURUSD&side=O");
        CMainFrame& frame = started_frame();
        EXPECT_TRUE(ui_test::serve_until(
            [&] {
                return frame_end::first_row(frame_end::current_page<CHoldListDlg>()) != nullptr &&
                       frame.IsWindowEnabled();
            },
            20000))
            << "the page never showed the position";
        // The close rate is a button once the product's quote reached the page.
        ui_test::serve_for(300);
        return HasFailure() ? nullptr : &frame;
    }
};

class FrameOwnModals : public OwnModalsFrame,
                       public ::testing::WithParamInterface<own_modal_case> {};

// What the case saw of the box once the road had had time to act.
struct box_after_the_road {
    bool stood = false;
    std::size_t boxes = 0;
};

TEST_P(FrameOwnModals, TheFramesOwnModalStandsUntilAnsweredAndItsAnswerDecides) {
    const own_modal_case& c = GetParam();
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(log_in());
    box_answerer boxes;
    boxes.answers = {box_answerer::hold};
    CMainFrame* listed = listed_frame();
    ASSERT_NE(listed, nullptr);
    CMainFrame& frame = *listed;
    const ui::HWND frame_hwnd = frame.GetSafeHwnd();
    const std::size_t logouts_before = requests_to("logOut.do");

    QObject context;  // the timers below go with it
    std::optional<box_after_the_road> seen;
    std::optional<bool> frame_stood_the_cancel;
    const auto arrive = [&] {
        switch (c.arrives) {
            case arrival::session_error:
                ui::PostMessage(frame_hwnd, WM_SESSION_ERROR,
                                reinterpret_cast<ui::WPARAM>(new std::string(session_end_text)), 0,
                                &ui::delete_wparam<std::string>);
                break;
            case arrival::close_request: deliver(road::program_close, frame_hwnd); break;
            case arrival::quit: deliver(road::quit, frame_hwnd); break;
        }
    };
    // Once the frame's box shows (it is held): the road; half a second later, what stands; then
    // the user's answer. Once Cancel has had time to act, the frame must still stand, and the
    // test ends the loop itself.
    boxes.on_box = [&] {
        if (boxes.texts.size() != 1) {
            return;
        }
        QTimer::singleShot(100, &context, [&] {
            arrive();
            QTimer::singleShot(500, &context, [&] {
                seen = box_after_the_road{boxes.held_open(), boxes.texts.size()};
                if (boxes.answer_held(c.answer) && c.answer == ui::IDCANCEL) {
                    QTimer::singleShot(500, &context, [&] {
                        frame_stood_the_cancel = ui::IsWindow(frame_hwnd) && frame.is_logged_in();
                        ui::PostQuitMessage(0);
                    });
                }
            });
        });
    };
    // The road that opens the box: the session's end, a closing notice, or the window manager's
    // close request.
    const road opening = c.open == own_modal::session_message  ? road::session_end
                         : c.open == own_modal::closing_notice ? road::closing_notice
                                                               : road::close_request;
    if (opening != road::close_request) {
        deliver(opening, frame_hwnd);
    } else {
        QTimer::singleShot(0, &context, [&] { deliver(opening, frame_hwnd); });
    }

    EXPECT_EQ(run_application(frame, 30000), 0);
    // A frame that ended sooner than the look leaves what stands at its end.
    if (!seen && !boxes.texts.empty()) {
        seen = box_after_the_road{boxes.held_open(), boxes.texts.size()};
    }
    ASSERT_TRUE(seen.has_value()) << "the box never showed";
    EXPECT_EQ(seen->boxes, 1u) << "one box by the time the road had acted";
    EXPECT_EQ(boxes.texts, frame_end::frame_end_boxes(opening));
    if (c.stands.has_value()) {
        EXPECT_EQ(seen->stood, *c.stands)
            << (*c.stands ? "the box stands until it is answered" : "the road ends the box");
    }
    if (c.answer == ui::IDCANCEL) {
        EXPECT_EQ(frame_stood_the_cancel, std::optional<bool>(true))
            << "Cancel leaves the frame standing, logged in";
        EXPECT_EQ(requests_to("logOut.do"), logouts_before);
        EXPECT_TRUE(restarts_.copy().empty());
        return;
    }
    expect_frame_gone(frame_hwnd);
    if (c.open == own_modal::session_message && c.arrives == arrival::session_error) {
        EXPECT_EQ(restarts_.copy(), std::vector<std::string>{"RELOGIN"});
    } else {
        EXPECT_TRUE(restarts_.copy().empty()) << "no new login for a client that ends";
    }
    if (c.open == own_modal::closing_notice) {
        EXPECT_EQ(requests_to("validateClose.do"), 1u);
    }
}

std::string case_name(const ::testing::TestParamInfo<own_modal_case>& info) {
    return info.param.id;
}

INSTANTIATE_TEST_SUITE_P(Roads, FrameOwnModals, ::testing::ValuesIn(cases), case_name);

// 即时平仓 from the position's row sends its close, whose reply the test server holds two
// seconds; meanwhile the next notice poll brings a closing notice. The trade ends on its own
// road: its receipt, then KPA.2201, then the logout and the frame's end; the session's message
// never shows (a 9999 after that logout tells a client that is ending nothing), nor is a new
// login started.
class FrameClosingNotice : public OwnModalsFrame {};

TEST_F(FrameClosingNotice, DuringATradeItsReceiptShowsThenTheNoticeThenTheFrameEnds) {
    ASSERT_NO_FATAL_FAILURE(log_in());
    // What showed, in order: the boxes' texts and "receipt".
    std::vector<std::string> shown;
    box_answerer boxes;
    boxes.on_box = [&] { shown.push_back(boxes.texts.back()); };
    CMainFrame* listed = listed_frame();
    ASSERT_NE(listed, nullptr);
    CMainFrame& frame = *listed;
    const ui::HWND frame_hwnd = frame.GetSafeHwnd();

    hold_reply("insClose.do", std::chrono::milliseconds(2000));
    QObject context;  // the timers below go with it
    // Once the close has reached the server, the closing notice for the next poll.
    std::unique_ptr<QObject> notice;
    frame_test::dialog_script script;
    bool sent = false;
    script.on_next<CInstantCloseDlg>([&](CInstantCloseDlg& dlg) {
        notice = on_request("insClose.do", [&] { deliver(road::closing_notice, frame_hwnd); });
        frame_test::click(dlg, ui::IDOK);
        sent = true;
    });
    script.on_next<CInstantCloseRetDlg>([&](CInstantCloseRetDlg& receipt) {
        shown.push_back("receipt");
        receipt.EndDialog(ui::IDOK);
    });
    QTimer::singleShot(0, &context, [&] {
        CHoldListDlg* current = frame_end::current_page<CHoldListDlg>();
        const ui::HTREEITEM item = frame_end::first_row(current);
        ASSERT_NE(item, nullptr);
        queries_test::click_tree_cell(current->tree(), item, CHoldListDlg::rate_column);
    });

    EXPECT_EQ(run_application(frame, 30000), 0);
    EXPECT_TRUE(sent);
    EXPECT_TRUE(script.done()) << "the receipt never showed";
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "receipt", frame_test::message_text("2201", closed_at.c_str())}));
    EXPECT_EQ(requests_to("insClose.do"), 1u);
    EXPECT_EQ(requests_to("validateClose.do"), 1u);
    expect_frame_gone(frame_hwnd);
    EXPECT_TRUE(restarts_.copy().empty());
}

}  // namespace
