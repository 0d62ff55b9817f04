// The main frame's end while a dialog that a bottom-view page opened runs its modal loop, as
// the program has it: the real main frame with the real split layout and list pages, logged in
// against the test server, the frame the application's main window, everything served by
// CWinApp::Run. One table:
//
//   rows     the dialog a click on a cell of a page's row opens: the holdings page's 即时平仓
//            (a position's close rate) and 平仓挂单 (its stop-loss), the pending-order page's
//            开仓挂单修改, 组合挂单修改 and 平仓挂单修改 (an open, a combined and a close
//            order's rate cell); and, for reference, no dialog at all;
//   columns  the road to the frame's end, delivered while the dialog's modal loop runs (the
//            dialog's script acts once the dialog shows):
//            - the session's end: the next notice poll answers 9999, and its re-login follows;
//            - a closing notice (QPXX) at a later notice poll;
//            - the window manager's close request: a spontaneous close event on the frame's
//              top-level widget, as the close box sends it;
//            - the application's quit: QEvent::Quit posted to the application, as the
//              desktop's log-out delivers it; the exit-request filter that CWinApp::Run
//              installs hands it to the frame as WM_CLOSE.
//
// Each case expects no sanitizer report (the program runs under AddressSanitizer in CI), no
// trade or order request at the server, the dialog ended (or, for the close request, left
// open), and the frame's end as it is without a dialog: the session's end shows its text once,
// records a restart for a new login ("RELOGIN") and closes the frame; the closing notice shows
// KPA.2201, logs out and closes the frame, without a restart; the close request leaves the
// frame (and the dialog) standing, and a close request once the dialog was closed asks
// KPA.2301; the quit asks KPA.2301 and closes the frame. Message boxes are answered with OK.
//
// And a query under way in a dialog of the frame's menu: the fund-flow query's 查询 with its reply
// held, then the session's end. A query holds no ending: the session's message follows the
// poll's answer at once, and the query's failing reply shows nothing once its dialog has ended.

#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/ui/core/messaging.h"
#include "platform/ui/core/wnd.h"
#include "qrx_client/frame/bottom_view.h"
#include "qrx_client/frame/main_frame.h"
#include "qrx_client/frame/select_bottom_tab.h"
#include "qrx_client/orders/close_order_dlg.h"
#include "qrx_client/orders/close_order_update_dlg.h"
#include "qrx_client/orders/combo_order_update_dlg.h"
#include "qrx_client/orders/instant_close_dlg.h"
#include "qrx_client/orders/update_open_order_dlg.h"
#include "qrx_client/queries/pages/account_query_dlg.h"
#include "qrx_client/queries/pages/hold_list_dlg.h"
#include "qrx_client/queries/pages/order_list_dlg.h"
#include "tests/frame/box_answerer.h"
#include "tests/frame/dialog_script.h"
#include "tests/frame/frame_end_roads.h"
#include "tests/platform/ui/ui_test_app.h"
#include "tests/queries/tree_click.h"

namespace {

using frame_end::road;
using qrx::testserver::fault;
using qrx::testserver::fault_kind;

// The operations that trade or change an order: none may reach the server from a dialog the
// frame's end dismissed.
const char* const trade_operations[] = {"insOpen.do", "insClose.do", "orOpen.do",
                                        "orcOpen.do", "orClose.do",  "updateOr.do"};

// The page a row's dialog opens from.
enum class page_kind { holdings, pending_orders };

// A row of the table: the page, the row of it (by its kind cell on the pending-order page; the
// one position on the holdings page), the clicked column and the dialog that opens.
struct dialog_row {
    const char* name;
    page_kind page;
    const char* order_kind;  // the pending-order page's kind cell; null on the holdings page
    int column;
    // Arms the script's step for the row's dialog class; null: no dialog (the reference row).
    void (*expect_dialog)(frame_test::dialog_script&, std::function<void(ui::CWnd&)>);
};

template <class Dialog>
void expect(frame_test::dialog_script& script, std::function<void(ui::CWnd&)> act) {
    script.on_next<Dialog>([act](Dialog& dlg) { act(dlg); });
}

const dialog_row rows[] = {
    {"即时平仓 (CInstantCloseDlg)", page_kind::holdings, nullptr, CHoldListDlg::rate_column,
     &expect<CInstantCloseDlg>},
    {"平仓挂单 (CCloseOrderDlg)", page_kind::holdings, nullptr, CHoldListDlg::stop_loss_column,
     &expect<CCloseOrderDlg>},
    {"开仓挂单修改 (CUpdateOpenOrderDlg)", page_kind::pending_orders, "开仓挂单",
     COrderListDlg::open_rate_column, &expect<CUpdateOpenOrderDlg>},
    {"组合挂单修改 (CComboOrderUpdateDlg)", page_kind::pending_orders, "组合挂单",
     COrderListDlg::take_profit_column, &expect<CComboOrderUpdateDlg>},
    {"平仓挂单修改 (CCloseOrederUpdateDlg)", page_kind::pending_orders, "平仓挂单",
     COrderListDlg::take_profit_column, &expect<CCloseOrederUpdateDlg>},
    {"no dialog", page_kind::holdings, nullptr, 0, nullptr},
};

class FrameEndUnderPageDialogs : public frame_end::frame_end_session {
protected:
    // The row of the current page that the row of the table clicks: the first row of the
    // holdings page, the first order of the kind on the pending-order page. Null when the page
    // is not current, still loading or without such a row. User-interface thread.
    static ui::HTREEITEM row_to_click(const dialog_row& row, list_page*& page) {
        if (row.page == page_kind::holdings) {
            page = frame_end::current_page<CHoldListDlg>();
        } else {
            page = frame_end::current_page<COrderListDlg>();
        }
        return frame_end::first_row(page, row.order_kind);
    }

    void run_case(const dialog_row& row, road r);
};

void FrameEndUnderPageDialogs::run_case(const dialog_row& row, road r) {
    SCOPED_TRACE(std::string(row.name) + " / " + frame_end::road_name(r));
    ASSERT_NO_FATAL_FAILURE(log_in());
    // One long EURUSD position; an open, a close and a combined EURUSD order.
    ASSERT_NO_FATAL_FAILURE(seed("kind=positions&count=1&product=EURUSD&side=O"));
    ASSERT_NO_FATAL_FAILURE(seed("kind=orders&count=3"));
    // The page's dialog once it shows, and for each message box whether it was still open.
    ui::HWND dialog = 0;
    std::vector<bool> box_over_the_dialog;
    frame_test::box_answerer boxes;
    boxes.on_box = [&] { box_over_the_dialog.push_back(dialog != 0 && ui::IsWindow(dialog)); };
    CMainFrame& frame = started_frame();
    ASSERT_FALSE(HasFailure());
    const ui::HWND frame_hwnd = frame.GetSafeHwnd();
    CBottomView* bottom = g_bottom_view;
    if (row.page == page_kind::pending_orders) {
        ASSERT_TRUE(post_select_bottom_tab(bottom->GetSafeHwnd(), BOTTOM_TAB_PENDING_ORDERS));
    }
    list_page* page = nullptr;
    ASSERT_TRUE(ui_test::serve_until([&] { return row_to_click(row, page) != nullptr; }, 20000))
        << "the page never showed the row";
    // The close rate is a button once the product's quote reached the page.
    ui_test::serve_for(300);
    ASSERT_TRUE(boxes.texts.empty());

    bool road_delivered = false;
    // After the close request under a dialog: whether the frame and the dialog stood, the dialog
    // shown, and nothing had been asked.
    std::optional<bool> dialog_stood_the_request;
    QObject context;  // the timers below go with it

    // Sends the road: from the dialog's script, inside the dialog's modal loop; without a
    // dialog, from the application's loop. The session's end and the closing notice arrive
    // with the next notice poll (every 200 ms here).
    const auto deliver = [&] {
        road_delivered = true;
        frame_end_session::deliver(r, frame_hwnd);
    };
    // The close request's second part, with a dialog: once it has had time to act, the dialog
    // still stands and nothing was asked; the dialog is closed as its cancel closes it, and once
    // it is gone (its page's handler has returned then) a further close request asks 2301.
    QTimer until_closed;
    QObject::connect(&until_closed, &QTimer::timeout, [&] {
        if (!ui::IsWindow(dialog)) {
            until_closed.stop();
            QTimer::singleShot(
                50, &context, [&] { frame_end_session::deliver(road::close_request, frame_hwnd); });
        }
    });
    const auto close_dialog_then_ask_again = [&] {
        QTimer::singleShot(300, &context, [&] {
            dialog_stood_the_request = ui::IsWindow(dialog) && boxes.texts.empty() &&
                                       ui::IsWindow(frame_hwnd) &&
                                       ui::CWnd::FromHandle(dialog)->IsWindowVisible();
            if (ui::CWnd* shown = ui::CWnd::FromHandle(dialog)) {
                shown->SendMessage(ui::WM_COMMAND, ui::IDCANCEL);
            }
            until_closed.start(10);
        });
    };

    frame_test::dialog_script script;
    if (row.expect_dialog != nullptr) {
        row.expect_dialog(script, [&](ui::CWnd& shown) {
            dialog = shown.GetSafeHwnd();
            deliver();
            if (r == road::close_request) {
                close_dialog_then_ask_again();
            }
        });
    }
    // The click, from the application's loop as the user's would come.
    QTimer::singleShot(0, &context, [&] {
        if (row.expect_dialog == nullptr) {
            deliver();
            return;
        }
        list_page* shown = nullptr;
        const ui::HTREEITEM item = row_to_click(row, shown);
        ASSERT_NE(item, nullptr);
        queries_test::click_tree_cell(shown->tree(), item, row.column);
    });
    // From here on the application's loop serves, as in the program; the frame is its main
    // window, which the page's dialogs take as their owner.
    EXPECT_EQ(run_application(frame, 30000), 0);
    EXPECT_TRUE(road_delivered);
    if (row.expect_dialog != nullptr) {
        EXPECT_TRUE(script.done()) << "the dialog never showed";
        EXPECT_NE(dialog, 0u);
        EXPECT_FALSE(ui::IsWindow(dialog)) << "the dialog ended";
        // The frame asks or tells only once the dialog has ended.
        EXPECT_EQ(box_over_the_dialog, std::vector<bool>(boxes.texts.size(), false));
    }
    for (const char* op : trade_operations) {
        EXPECT_EQ(requests_to(op), 0u) << op;
    }
    if (r == road::close_request && row.expect_dialog != nullptr) {
        EXPECT_EQ(dialog_stood_the_request, std::optional<bool>(true))
            << "the close request left the frame and its dialog standing, asking nothing";
    }
    expect_ended_as_without_work(r, frame_hwnd, boxes.texts);
}

class FrameEndTable : public FrameEndUnderPageDialogs,
                      public ::testing::WithParamInterface<std::tuple<int, road>> {};

TEST_P(FrameEndTable, EndsAsWithoutADialogAndSendsNothingFromIt) {
    const auto [index, r] = GetParam();
    run_case(rows[index], r);
}

std::string case_name(const ::testing::TestParamInfo<std::tuple<int, road>>& info) {
    static const char* const row_names[] = {"InstantClose",     "CloseOrder",
                                            "UpdateOpenOrder",  "ComboOrderUpdate",
                                            "CloseOrderUpdate", "NoDialog"};
    return std::string(row_names[std::get<0>(info.param)]) + "_" +
           frame_end::road_case_name(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(PageDialogs, FrameEndTable,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(rows))),
                                            ::testing::Values(road::session_end,
                                                              road::closing_notice,
                                                              road::close_request, road::quit)),
                         case_name);

// The fund-flow query (账户流水查询 of the frame's menu) sends 查询, whose reply the test server
// holds three seconds and then refuses; meanwhile the next notice poll answers 9999. The session's
// message shows within a second of the poll's answer, the query's dialog has ended by then, and
// no box of the query shows after the message, until well after its reply has come.
class FrameEndUnderQuery : public frame_end::frame_end_session {};

TEST_F(FrameEndUnderQuery, TheSessionsMessageDoesNotWaitForTheQueryNorDoesTheQuerySpeakAfterIt) {
    using clock = std::chrono::steady_clock;
    constexpr std::chrono::milliseconds query_hold{3000};
    ASSERT_NO_FATAL_FAILURE(log_in());
    ui::HWND dialog = 0;
    std::vector<bool> box_over_the_dialog;
    std::vector<clock::time_point> box_shown_at;
    frame_test::box_answerer boxes;
    boxes.on_box = [&] {
        box_over_the_dialog.push_back(dialog != 0 && ui::IsWindow(dialog));
        box_shown_at.push_back(clock::now());
    };
    CMainFrame& frame = started_frame();
    ASSERT_FALSE(HasFailure());
    const ui::HWND frame_hwnd = frame.GetSafeHwnd();

    QObject context;  // the timers below go with it
    clock::time_point query_sent_at;
    clock::time_point poll_answered_at;
    // Once the query has reached the server: the session's end at the next poll, and the time
    // the server answered it.
    std::unique_ptr<QObject> polled;
    std::unique_ptr<QObject> queried;
    frame_test::dialog_script script;
    script.on_next<dlg_account_query>([&](dlg_account_query& shown) {
        dialog = shown.GetSafeHwnd();
        fault refused;
        refused.kind = fault_kind::refuse;
        refused.text = "查询失败";
        refused.hold = query_hold;
        refused.count = 1;
        server().faults().set("fundTransQuery.do", refused);
        queried = on_request("fundTransQuery.do", [&] {
            query_sent_at = clock::now();
            polled = on_request("sys.do", [&] { poll_answered_at = clock::now(); });
            deliver(road::session_end, frame_hwnd);
        });
        frame_test::click(shown, dlg_account_query::IDC_QUERY);
    });
    // The menu's command, from the application's loop as the user's would come.
    QTimer::singleShot(0, &context, [&] { frame.OnAccountQuery(); });

    EXPECT_EQ(run_application(frame, 30000), 0);
    ASSERT_TRUE(script.done()) << "the query's dialog never showed";
    ASSERT_NE(query_sent_at, clock::time_point{}) << "the query never reached the server";
    ASSERT_NE(poll_answered_at, clock::time_point{}) << "no poll after the 9999 fault";
    // Whatever the query's reply could still show, it shows by then.
    const auto until = query_sent_at + query_hold + std::chrono::milliseconds(700);
    ui_test::serve_for(static_cast<int>(std::max<std::chrono::milliseconds::rep>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(until - clock::now()).count())));

    EXPECT_FALSE(ui::IsWindow(dialog)) << "the query's dialog ended";
    EXPECT_EQ(box_over_the_dialog, std::vector<bool>(boxes.texts.size(), false));
    ASSERT_FALSE(box_shown_at.empty()) << "the session's message never showed";
    const auto message_after = box_shown_at.front() - poll_answered_at;
    EXPECT_LE(message_after, std::chrono::seconds(1))
        << std::chrono::duration_cast<std::chrono::milliseconds>(message_after).count()
        << " ms from the poll's answer to the session's message";
    // The session's message alone: nothing of the query after it.
    expect_ended_as_without_work(road::session_end, frame_hwnd, boxes.texts);
    EXPECT_EQ(requests_to("fundTransQuery.do"), 1u);
}

}  // namespace
