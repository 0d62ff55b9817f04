// CMainFrame: the end of a session. Every road to it (the server's session-ending text, a
// closing notice, a close request, the re-login, the exit question's answer) hands its event
// to the session's lifecycle and does what the answer says, on the user-interface thread.

#include <memory>
#include <utility>

#include "platform/kits/html_drawer.h"
#include "platform/ui/core/teardown.h"
#include "qrx_client/controls/dialogs/show_message.h"
#include "qrx_client/foundation/component/log_handle.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/frame/main_frame.h"
#include "qrx_client/net/txn/core_txn_sender.h"
#include "qrx_client/session/window_messages.h"

using namespace vex::tt;

namespace {

// Takes the heap text a message carries.
std::string take_text(ui::WPARAM text) {
    const std::unique_ptr<std::string> owned(reinterpret_cast<std::string*>(text));
    return owned != nullptr ? *owned : std::string();
}

}  // namespace

ui::LRESULT CMainFrame::OnSessionError(ui::WPARAM text, ui::LPARAM) {
    return on_session_ending(session_event::session_error, take_text(text));
}

ui::LRESULT CMainFrame::OnClosingNotice(ui::WPARAM text, ui::LPARAM) {
    return on_session_ending(session_event::closing_notice, take_text(text));
}

ui::LRESULT CMainFrame::on_session_ending(session_event event, const std::string& text) {
    const session_action next = lifecycle_.on(event);
    if (next == session_action::none) {
        // The session's end is told already, or the client has logged out or is ending: a
        // later one is the answer to a question nobody asks any more.
        log_write(get_logger(), LOG_LEVEL_INFO, __FILE__, __LINE__,
                  "CMainFrame: %s after the session's end, dropped", event_name(event));
        return 0;
    }
    act(next, text);
    return 1;
}

ui::LRESULT CMainFrame::OnRelogin(ui::WPARAM, ui::LPARAM) {
    act(lifecycle_.on(session_event::relogin_started));
    return 0;
}

void CMainFrame::OnClose() { act(lifecycle_.on(session_event::close_request)); }

void CMainFrame::logout() {
    if (!lifecycle_.take_logout()) {
        return;
    }
    run_serving([] {
        Json::Value ignored;
        get_core_txn_sender().log_out(ignored);
    });
    lifecycle_.on(session_event::logout_returned);
}

void CMainFrame::act(session_action action, const std::string& text) {
    switch (action) {
        case session_action::none: return;
        case session_action::ask_exit_question:
            when_clear([](CMainFrame& frame) { frame.ask_exit_question(); });
            return;
        case session_action::close_now:
            when_clear([](CMainFrame& frame) { frame.ui::CMDIFrameWnd::OnClose(); });
            return;
        case session_action::tell_session_end:
            when_clear([text](CMainFrame& frame) { frame.tell_session_end(text); });
            return;
        case session_action::tell_closing_notice:
            when_clear([text](CMainFrame& frame) { frame.tell_closing_notice(text); });
            return;
        case session_action::end_message: ui::dismiss_own_modals(); return;
        case session_action::relogin: PostMessage(WM_RELOGIN); return;
        case session_action::log_out_and_close: break;
        case session_action::validate_log_out_and_close:
            run_serving([this] { notice_server().validate_close(); });
            break;
        case session_action::restart_and_close:
            logout();
            restart_for_new_login(options_.start_process);
            act(session_action::close_now);
            return;
    }
    logout();
    act(session_action::close_now);
}

void CMainFrame::when_clear(std::function<void(CMainFrame&)> step) {
    // Whatever the frame does next, the dialogs, boxes and file dialogs open now (the pages'
    // and the workers') end first, as cancelled: nothing is sent or written from them.
    ui::dismiss_modals();
    if (!ui::members_running_beneath(*this)) {
        step(*this);
        return;
    }
    ui::after_handlers_return([frame = GetSafeHwnd(), step = std::move(step)]() mutable {
        if (auto* self = dynamic_cast<CMainFrame*>(ui::CWnd::FromHandle(frame))) {
            self->when_clear(std::move(step));
        }
    });
}

void CMainFrame::ask_exit_question() {
    if (lifecycle_.phase() != session_phase::close_asked) {
        return;  // the session's end came first, and tells the user instead
    }
    load_db_data();
    int answer = ui::IDCANCEL;
    {
        // The frame's own question: ending the pages' dialogs leaves it to the user.
        const ui::own_modals own;
        answer = show_message({this, get_error_message().GetText("2301", true),
                               ui::MB_OKCANCEL | ui::MB_ICONQUESTION});
    }
    act(lifecycle_.on(answer == ui::IDOK ? session_event::exit_ok : session_event::exit_cancel));
}

void CMainFrame::tell_session_end(const std::string& text) {
    if (lifecycle_.phase() != session_phase::session_ending) {
        return;  // the client ended meanwhile (the exit question answered OK)
    }
    lifecycle_.on(session_event::message_shown);
    show_information(ui::html_escape(text));
    act(lifecycle_.on(session_event::message_answered));
}

void CMainFrame::tell_closing_notice(const std::string& closed_at) {
    if (lifecycle_.phase() != session_phase::session_ending) {
        return;
    }
    show_information(closing_notice_text(closed_at));
    act(lifecycle_.on(session_event::notice_ok));
}

notice_transport& CMainFrame::notice_server() {
    return options_.notice != nullptr ? *options_.notice : *own_notice_;
}
