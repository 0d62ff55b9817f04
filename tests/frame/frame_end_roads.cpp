#include "tests/frame/frame_end_roads.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QSpontaneKeyEvent>
#include <QTimer>
#include <QWindow>
#include <QWidget>

#include "platform/ui/core/messaging.h"
#include "platform/ui/core/wnd.h"
#include "qrx_client/controls/dialogs/message_wrap.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/frame/bottom_view.h"
#include "qrx_client/frame/session_views.h"
#include "qrx_client/frame/split_layout.h"
#include "qrx_client/net/txn/server_address.h"
#include "qrx_client/net/txn/simple_txn_adapter.h"
#include "qrx_client/queries/query_pages.h"
#include "tests/platform/ui/ui_test_app.h"

namespace frame_end {

namespace {

using qrx::testserver::fault;
using qrx::testserver::fault_kind;

// The window manager's close request: a spontaneous close event on the frame's top-level
// widget, as Qt hands the close box's request to the widget. Handed to the application's
// notify, as QTest hands over its spontaneous input: sendEvent would clear the flag.
void window_manager_close(ui::HWND frame) {
    ui::CWnd* wnd = ui::CWnd::FromHandle(frame);
    ASSERT_NE(wnd, nullptr);
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    QCoreApplication::instance()->notify(wnd->GetQWidget()->window(), &close);
}

}  // namespace

const std::string session_end_text = "会话已失效，请重新登录";
const std::string closed_at = "2024-01-05 10:00:00";

const char* road_name(road r) {
    switch (r) {
        case road::session_end: return "the session's end and its re-login";
        case road::closing_notice: return "a closing notice";
        case road::close_request: return "the window manager's close request";
        case road::program_close: return "the program's close";
        case road::quit: return "the application's quit";
        case road::window_close: return "the window system's close of the frame's window";
    }
    return "?";
}

const char* road_case_name(road r) {
    switch (r) {
        case road::session_end: return "SessionEnd";
        case road::closing_notice: return "ClosingNotice";
        case road::close_request: return "CloseRequest";
        case road::program_close: return "ProgramClose";
        case road::quit: return "Quit";
        case road::window_close: return "WindowClose";
    }
    return "Unknown";
}

std::vector<std::string> frame_end_boxes(road r) {
    switch (r) {
        case road::session_end: return {wrap_message_text(session_end_text)};
        case road::closing_notice: return {frame_test::message_text("2201", closed_at.c_str())};
        case road::close_request:
        case road::program_close:
        case road::quit:
        case road::window_close: return {wrap_message_text(error_text("2301"))};
    }
    return {};
}

ui::HTREEITEM first_row(list_page* page, const char* kind) {
    if (page == nullptr || page->is_loading()) {
        return nullptr;
    }
    CCustomTreeChildCtrl& tree = page->tree().GetTreeCtrl();
    for (int root = 0; root < 2; ++root) {
        if (page->root_item(root) == nullptr) {
            continue;
        }
        for (ui::HTREEITEM item = tree.GetChildItem(page->root_item(root)); item != nullptr;
             item = tree.GetNextSiblingItem(item)) {
            if (kind == nullptr || page->tree().GetItemText(item, 2) == kind) {
                return item;
            }
        }
    }
    return nullptr;
}

void frame_end_session::SetUp() {
    integration_session::SetUp();
    ASSERT_NO_FATAL_FAILURE(frame_test::prepare_frame_session(folders_, db_));
    // What the program's start-up installs before its frame: the split layout with its views,
    // the real list pages of the bottom view, the dialogs of the frame's commands.
    install_split_layout();
    register_query_pages();
    set_frame_dialogs(&dialogs_);
}

void frame_end_session::TearDown() {
    // A frame left standing by a failed case goes without ending the application's loop.
    app_.m_pMainWnd = nullptr;
    frame_.reset();
    set_frame_dialogs(nullptr);
    get_session_views().update([](session_view_calls& calls) { calls = {}; });
    ui_test::flush_deferred();
    if (timed_out_) {
        // The WM_QUIT that ended a loop that never ended may have arrived after the loop had
        // returned: it would refuse the next case's modal loops. A run of the loop of its own
        // takes it, or ends at once.
        QObject guard;
        QTimer::singleShot(0, &guard, [] { QCoreApplication::exit(99); });
        app_.Run();
    }
    integration_session::TearDown();
}

CMainFrame& frame_end_session::started_frame() {
    frame_ = std::make_unique<CMainFrame>(frame_test::fast_frame_options(restarts_));
    EXPECT_TRUE(
        frame_->LoadFrame(CMainFrame::IDR_MAINFRAME, ui::WS_OVERLAPPEDWINDOW | ui::FWS_ADDTOTITLE));
    frame_->ShowWindow(ui::SW_SHOW);
    frame_->MoveWindow(0, 0, 1400, 900);
    CMainFrame& frame = *frame_;
    EXPECT_TRUE(ui_test::serve_until(
        [&] {
            return frame.is_logged_in() && frame.is_quote_online() && frame.is_trade_online() &&
                   g_bottom_view.load() != nullptr;
        },
        20000));
    return frame;
}

void frame_end_session::seed(const std::string& what) {
    const server_address address = get_server_address();
    std::string text;
    ASSERT_TRUE(get_simple_txn_adapter().get_text(SERVER_SCHEME, address.trade_host,
                                                  address.trade_port,
                                                  "/testctl/seed?customer=8880001&" + what, text));
    ASSERT_NE(text.find("\"jsontype\""), std::string::npos) << text;
}

std::size_t frame_end_session::requests_to(const std::string& op) {
    std::size_t n = 0;
    for (const std::string& target : request_targets()) {
        n += target.substr(0, target.find('?')).ends_with("/" + op) ? 1 : 0;
    }
    return n;
}

void frame_end_session::hold_reply(const std::string& op, std::chrono::milliseconds delay) {
    fault held;
    held.kind = fault_kind::delay;
    held.delay = delay;
    held.count = 1;
    server().faults().set(op, held);
}

void frame_end_session::deliver(road r, ui::HWND frame) {
    switch (r) {
        case road::session_end: {
            fault ended;
            ended.kind = fault_kind::session_9999;
            ended.count = 1;
            server().faults().set("sys.do", ended);
            break;
        }
        case road::closing_notice: server().trade().set_notice("", closed_at); break;
        case road::close_request: window_manager_close(frame); break;
        case road::program_close: ui::PostMessage(frame, ui::WM_CLOSE); break;
        case road::quit:
            QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
            break;
        case road::window_close: {
            ui::CWnd* wnd = ui::CWnd::FromHandle(frame);
            ASSERT_NE(wnd, nullptr);
            QWindow* window = wnd->GetQWidget()->window()->windowHandle();
            ASSERT_NE(window, nullptr);
            window->close();
            break;
        }
    }
}

std::unique_ptr<QObject> frame_end_session::on_request(const std::string& op,
                                                       std::function<void()> act) {
    auto watch = std::make_unique<QTimer>();
    QTimer* timer = watch.get();
    QObject::connect(timer, &QTimer::timeout,
                     [this, timer, op, before = requests_to(op), act = std::move(act)] {
                         if (requests_to(op) > before) {
                             timer->stop();
                             act();
                         }
                     });
    timer->start(5);
    return watch;
}

int frame_end_session::run_application(CMainFrame& frame, int limit_ms) {
    app_.m_pMainWnd = &frame;
    bool timed_out = false;
    QObject context;  // the guard goes with it
    QTimer::singleShot(limit_ms, &context, [&] {
        timed_out = true;
        ui::PostQuitMessage(99);
        // A serving wait of a tear-down that never ends is a loop nested in the application's
        // loop, which WM_QUIT leaves running: every loop ends.
        QCoreApplication::exit(99);
    });
    const int code = app_.Run();
    EXPECT_FALSE(timed_out) << "the frame never ended";
    if (timed_out) {
        // The frame left standing is no main window any more: when the case destroys it, it
        // posts no WM_QUIT. The one posted above is taken at the tear-down.
        app_.m_pMainWnd = nullptr;
        timed_out_ = true;
    }
    return code;
}

void frame_end_session::expect_frame_gone(ui::HWND frame_hwnd) {
    EXPECT_FALSE(ui::IsWindow(frame_hwnd)) << "the frame is gone";
    if (frame_ != nullptr) {
        EXPECT_EQ(frame_->GetSafeHwnd(), 0u);
        EXPECT_FALSE(frame_->is_logged_in());
    }
    EXPECT_EQ(requests_to("logOut.do"), 1u) << "one logout in the session";
    EXPECT_EQ(ui::AfxGetMainWnd(), nullptr);
}

void frame_end_session::expect_ended_as_without_work(road r, ui::HWND frame_hwnd,
                                                     const std::vector<std::string>& boxes) {
    expect_frame_gone(frame_hwnd);
    if (r != road::window_close || !boxes.empty()) {
        EXPECT_EQ(boxes, frame_end_boxes(r));
    }
    if (r == road::session_end) {
        EXPECT_EQ(restarts_.copy(), std::vector<std::string>{"RELOGIN"});
    } else {
        EXPECT_TRUE(restarts_.copy().empty());
    }
    if (r == road::closing_notice) {
        EXPECT_EQ(requests_to("validateClose.do"), 1u);
    }
}

}  // namespace frame_end
