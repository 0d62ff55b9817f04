/*
 * Lets a test run the real main frame under the application's own loop. SetUp prepares the session
 * and installs the layout, list pages and frame dialogs before any frame exists. started_frame
 * then builds and shows the frame, serving events until it is logged in with both connections up.
 * run_loop serves CWinApp::Run under a 30 s guard. TearDown clears the main-window pointer before
 * destroying the frame and undoes SetUp's installs; the free helpers and the remaining methods
 * drive and inspect the run from outside.
 */
#include "tests/frame/frame_app_loop.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QSpontaneKeyEvent>
#include <QTimer>
#include <QWidget>

#include "platform/ui/core/messaging.h"
#include "platform/ui/core/wnd.h"
#include "qrx_client/controls/dialogs/message_wrap.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/frame/bottom_pages.h"
#include "qrx_client/frame/bottom_view.h"
#include "qrx_client/frame/session_views.h"
#include "qrx_client/frame/split_layout.h"
#include "qrx_client/net/txn/server_address.h"
#include "qrx_client/net/txn/simple_txn_adapter.h"
#include "qrx_client/queries/pages/hold_list_dlg.h"
#include "qrx_client/queries/pages/order_list_dlg.h"
#include "qrx_client/queries/query_pages.h"
#include "tests/platform/ui/ui_test_app.h"

namespace frame_test {

std::string boxed(const std::string& s) { return wrap_message_text(s); }

// Handed to the application's notify, as QTest hands over its spontaneous input: sendEvent
// would clear the flag.
void window_manager_close(ui::HWND frame) {
    // A handle that no longer maps to a window fails the case, and the function returns here
    // without sending anything.
    ui::CWnd* wnd = ui::CWnd::FromHandle(frame);
    ASSERT_NE(wnd, nullptr);
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    QCoreApplication::instance()->notify(wnd->GetQWidget()->window(), &close);
}

void application_quit() {
    // Posted, not sent: the quit reaches the application only when a running loop takes it from
    // the queue, and the queue owns the new QEvent.
    QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
}

void app_loop_frame::SetUp() {
    integration_session::SetUp();
    ASSERT_NO_FATAL_FAILURE(prepare_frame_session(folders_, db_));
    // What the program's start-up installs before its frame: the split layout with its
    // views, the real list pages of the bottom view, the dialogs of the frame's commands.
    install_split_layout();
    register_query_pages();
    set_frame_dialogs(&dialogs_);
}

void app_loop_frame::TearDown() {
    // A frame left standing by a failed case goes without ending the application's loop.
    app_.m_pMainWnd = nullptr;
    frame_.reset();
    set_frame_dialogs(nullptr);
    // Session views go back to no calls and deferred work is flushed before the base session tears
    // down, so nothing this case queued runs in the next.
    get_session_views().update([](session_view_calls& calls) { calls = {}; });
    ui_test::flush_deferred();
    integration_session::TearDown();
}

CMainFrame& app_loop_frame::started_frame() {
    frame_ = std::make_unique<CMainFrame>(fast_frame_options(restarts_));
    EXPECT_TRUE(
        frame_->LoadFrame(CMainFrame::IDR_MAINFRAME, ui::WS_OVERLAPPEDWINDOW | ui::FWS_ADDTOTITLE));
    frame_->ShowWindow(ui::SW_SHOW);
    frame_->MoveWindow(0, 0, 1400, 900);
    CMainFrame& frame = *frame_;
    // Serves for up to 20 s until the frame is logged in, quote and trade are online, and the
    // bottom view is set. Failures are EXPECTs, so the frame is returned even on timeout, and
    // callers check HasFailure.
    EXPECT_TRUE(ui_test::serve_until(
        [&] {
            return frame.is_logged_in() && frame.is_quote_online() && frame.is_trade_online() &&
                   g_bottom_view.load() != nullptr;
        },
        20000));
    return frame;
}

void app_loop_frame::seed(const std::string& what) {
    const server_address address = get_server_address();
    std::string text;
    // The seed is for the fixed customer 8880001, with `what` appended as further query
    // parameters, e.g. "kind=positions&count=2&product=EURUSD&side=O".
    ASSERT_TRUE(get_simple_txn_adapter().get_text(SERVER_SCHEME, address.trade_host,
                                                  address.trade_port,
                                                  "/testctl/seed?customer=8880001&" + what, text));
    // A reply without a "jsontype" key counts as a failed seed, and the reply is printed with the
    // failure.
    ASSERT_NE(text.find("\"jsontype\""), std::string::npos) << text;
}

int app_loop_frame::run_loop() {
    // Because context owns the guard timer, a loop that ends in time leaves no pending quit behind
    // for a later case.
    QObject context;  // the timer goes with it
    bool timed_out = false;
    QTimer::singleShot(30000, &context, [&] {
        timed_out = true;
        ui::PostQuitMessage(99);
    });
    const int code = app_.Run();
    EXPECT_FALSE(timed_out) << "the loop never ended";
    return code;
}

void app_loop_frame::expect_frame_gone(CMainFrame& frame, ui::HWND frame_hwnd) {
    EXPECT_FALSE(ui::IsWindow(frame_hwnd)) << "the frame is gone";
    EXPECT_EQ(frame.GetSafeHwnd(), 0u);
    EXPECT_EQ(ui::AfxGetMainWnd(), nullptr);
    EXPECT_FALSE(frame.is_logged_in());
}

std::size_t app_loop_frame::requests_to(const std::string& op) {
    std::size_t n = 0;
    for (const std::string& target : request_targets()) {
        // Compares only the part before any query string. For example, "/x/insClose.do?a=1" counts
        // for "insClose.do", while "/x/minsClose.do" does not, because "/" is prefixed to op.
        n += target.substr(0, target.find('?')).ends_with("/" + op) ? 1 : 0;
    }
    return n;
}

ui::HTREEITEM app_loop_frame::row_to_click(page_kind kind, const char* order_kind,
                                           list_page*& page) {
    CBottomView* bottom = g_bottom_view;
    page = nullptr;
    if (bottom == nullptr) {
        return nullptr;
    }
    if (kind == page_kind::holdings) {
        page = dynamic_cast<CHoldListDlg*>(bottom->current_page());
    } else {
        page = dynamic_cast<COrderListDlg*>(bottom->current_page());
    }
    if (page == nullptr || page->is_loading()) {
        return nullptr;
    }
    CCustomTreeChildCtrl& tree = page->tree().GetTreeCtrl();
    // Scans the children of up to two roots in order, skipping a missing root. The first child
    // whose column 2 equals order_kind wins, or simply the first child when order_kind is null.
    for (int root = 0; root < 2; ++root) {
        if (page->root_item(root) == nullptr) {
            continue;
        }
        for (ui::HTREEITEM item = tree.GetChildItem(page->root_item(root)); item != nullptr;
             item = tree.GetNextSiblingItem(item)) {
            if (order_kind == nullptr || page->tree().GetItemText(item, 2) == order_kind) {
                return item;
            }
        }
    }
    return nullptr;
}

}  // namespace frame_test
