#pragma once

// What the tests of the main frame's end share: the roads to the end, delivered as the program
// meets them, and a logged-in main frame as the program has it (the real frame with its split
// layout and list pages against the test server, the application object whose loop serves it),
// with the checks of a frame that is gone and of an end that is the same whatever was under way.
// The tables of the end under the pages' dialogs and workers, of the frame's own modals and of the
// frame after its exit question was answered Cancel use it.

#include <QObject>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/core/win_app.h"
#include "platform/ui/core/win_types.h"
#include "qrx_client/app/client_frame_dialogs.h"
#include "qrx_client/frame/bottom_view.h"
#include "qrx_client/frame/main_frame.h"
#include "qrx_client/queries/common/list_page.h"
#include "qrx_client/session/sqlite_holders.h"
#include "tests/frame/frame_session.h"
#include "tests/frame/frame_test_support.h"
#include "tests/integration/client_fixture.h"

namespace frame_end {

// The ways to the frame's end:
// - the session's end: the next notice poll answers 9999, and its re-login follows;
// - a closing notice (QPXX) at a later notice poll;
// - the window manager's close request: a spontaneous close event on the frame's top-level
//   widget, as the close box sends it;
// - the program's close: WM_CLOSE posted to the frame, as the program's own commands close it;
// - the application's quit: QEvent::Quit posted to the application, as the desktop's log-out
//   delivers it; the exit-request filter that CWinApp::Run installs hands it to the frame as
//   WM_CLOSE;
// - the window system's close of the frame's window itself: QWindow::close() on its handle,
//   which closes the window without a close request the frame may refuse.
enum class road { session_end, closing_notice, close_request, program_close, quit, window_close };

// A road as a case's trace tells it, and as a case's name ends.
const char* road_name(road r);
const char* road_case_name(road r);

// The test server's session-ending text of a 9999 answer, and the time of the closing notice.
extern const std::string session_end_text;
extern const std::string closed_at;

// The texts of the boxes the frame shows on its own way to the end by `r`, as the boxes show
// them: the session's text, KPA.2201, or the exit question KPA.2301 (the window's own close may
// also end the frame without it).
std::vector<std::string> frame_end_boxes(road r);

// The first row of `page`, or of its rows whose kind cell (column 2) reads `kind`; null while
// there is no page or it is loading, and when it has no such row. User-interface thread.
ui::HTREEITEM first_row(list_page* page, const char* kind = nullptr);

// The bottom view's current page if it is a `P`, else null. User-interface thread.
template <class P>
P* current_page() {
    CBottomView* bottom = g_bottom_view;
    return bottom != nullptr ? dynamic_cast<P*>(bottom->current_page()) : nullptr;
}

class frame_end_session : public qrx::integration::integration_session {
protected:
    void SetUp() override;
    void TearDown() override;

    // A frame whose session has started, both lamps lit, with its split layout.
    CMainFrame& started_frame();

    // Seeds positions or pending orders of the fixture's customer at the test server.
    void seed(const std::string& what);
    // The requests of `op` ("updateOr.do") the server has received.
    std::size_t requests_to(const std::string& op);
    // The server carries out the next request of `op` and holds its reply `delay` long.
    void hold_reply(const std::string& op, std::chrono::milliseconds delay);

    // Delivers the road to the frame `frame`.
    void deliver(road r, ui::HWND frame);
    // Runs `act` once, from the user-interface thread's loop, as soon as the server has received
    // a request to `op` beyond those it has received now. The watch ends with the object
    // returned.
    std::unique_ptr<QObject> on_request(const std::string& op, std::function<void()> act);

    // Makes the frame the application's main window and runs the application's loop until the
    // frame ends it, or for `limit_ms` at the most: then the loop, and every loop run inside it,
    // is ended all the same, and the case fails. The loop's exit code.
    int run_application(CMainFrame& frame, int limit_ms);

    // The frame `frame_hwnd` is gone: no window, logged out with exactly one logout request in
    // the session, and the application has no main window.
    void expect_frame_gone(ui::HWND frame_hwnd);

    // The frame's end as it is without anything under way: the frame gone (expect_frame_gone);
    // `boxes` (those shown on the way to the end) as frame_end_boxes says, and a restart for a
    // new login ("RELOGIN") only after the session's end; a closing notice was validated once.
    void expect_ended_as_without_work(road r, ui::HWND frame_hwnd,
                                      const std::vector<std::string>& boxes);

    frame_test::user_folders folders_;
    sqlite_db_holder db_;
    client_frame_dialogs dialogs_;
    frame_test::restart_log restarts_;
    // The application object: the frame becomes its main window, and its loop (Run) serves
    // each case from its first step on.
    ui::CWinApp app_;
    std::unique_ptr<CMainFrame> frame_;
    // run_application ended the loop itself: the frame never ended.
    bool timed_out_ = false;
};

}  // namespace frame_end
