#pragma once

// The real main frame as the program runs it, for the tables of its end: logged in against the
// test server, with its split layout and the real list pages, the application's main window
// served by CWinApp::Run; and the roads to that end that the tables deliver from outside.

#include <cstddef>
#include <memory>
#include <string>

#include "platform/ui/core/win_app.h"
#include "platform/ui/core/win_types.h"
#include "qrx_client/app/client_frame_dialogs.h"
#include "qrx_client/frame/main_frame.h"
#include "qrx_client/queries/common/list_page.h"
#include "qrx_client/session/sqlite_holders.h"
#include "tests/frame/frame_session.h"
#include "tests/frame/frame_test_support.h"
#include "tests/integration/client_fixture.h"

namespace frame_test {

// The test server's session-ending text of a 9999 answer, and the time of a closing notice.
inline const std::string session_end_text = "会话已失效，请重新登录";
inline const std::string closed_at = "2024-01-05 10:00:00";

// The operations that trade or change an order.
inline const char* const trade_operations[] = {"insOpen.do", "insClose.do", "orOpen.do",
                                               "orcOpen.do", "orClose.do",  "updateOr.do"};

// A text as the client's message box shows it.
std::string boxed(const std::string& s);

// The window manager's close request: a spontaneous close event on the frame's top-level
// widget, as Qt hands the close box's request to the widget.
void window_manager_close(ui::HWND frame);

// The desktop's log-out: QEvent::Quit for the application object, from the event queue.
void application_quit();

// The page a row's dialog opens from.
enum class page_kind { holdings, pending_orders };

class app_loop_frame : public qrx::integration::integration_session {
protected:
    void SetUp() override;
    void TearDown() override;

    // A frame whose session has started, both lamps lit, with its split layout.
    CMainFrame& started_frame();

    // Seeds positions or pending orders of the fixture's customer at the test server.
    void seed(const std::string& what);

    // Serves the application's loop (CWinApp::Run) until the frame's end or the case ends it;
    // should neither come within 30 s, the loop ends all the same and the case fails. The loop's
    // exit code.
    int run_loop();

    // The frame is gone, logged out, and the application has no main window.
    static void expect_frame_gone(CMainFrame& frame, ui::HWND frame_hwnd);

    // How many requests of the operation the test server has had.
    std::size_t requests_to(const std::string& op);

    // The row of the current page to click: the first row of the holdings page, the first
    // order of `order_kind` on the pending-order page; and that page in `page`. Null when the
    // page is not current, still loading or without such a row. User-interface thread.
    static ui::HTREEITEM row_to_click(page_kind kind, const char* order_kind, list_page*& page);

    user_folders folders_;
    sqlite_db_holder db_;
    client_frame_dialogs dialogs_;
    restart_log restarts_;
    // The application object: the frame becomes its main window, and its loop (Run) serves
    // each case from the click on.
    ui::CWinApp app_;
    std::unique_ptr<CMainFrame> frame_;
};

}  // namespace frame_test
