#pragma once

// The end of a trading session as one state, held by the main frame and read by every road.
// A session is at rest while it trades; a close request asks the exit question, which Cancel
// withdraws; the server's session-ending text or a closing notice ends the session, and
// nothing withdraws that; the logout, a restart for a new login or the end follow. The frame
// hands every event of those roads here and does what the answer says; workers ask may_send
// before a request that may change the bank's state. Every change of state is written once to
// the client's log.
//
// Any thread: one lock guards the state. The frame hands events over on the user-interface
// thread; may_send and logged_in are read anywhere.

#include <atomic>
#include <mutex>

enum class session_phase {
    at_rest,         // trading
    close_asked,     // a close request waits for its question, or the question is open
    session_ending,  // the server's session-ending text or a closing notice has arrived
    ended,           // logged out (or handed over to the updater): a new login or the end
};

// What ended the session, in the phase session_ending and after it.
enum class session_ending_kind {
    none,
    session_error,   // a session-ending text: told once, then a new login
    closing_notice,  // the positions were closed by force: told, then the end
};

enum class session_event {
    session_started,    // the frame's session started: logged in
    session_error,      // a session-ending text arrived (9999 or 9998)
    closing_notice,     // a closing notice (QPXX) arrived at a later poll
    close_request,      // the close box, the exit command, the quit, WM_CLOSE
    exit_ok,            // the exit question (KPA.2301) answered OK
    exit_cancel,        // the exit question answered otherwise
    message_shown,      // the session's message is about to show
    message_answered,   // the session's message was answered
    notice_ok,          // the closing notice's message (KPA.2201) answered
    relogin_started,    // the frame takes WM_RELOGIN
    handed_over,        // the client closes for the updater, or cannot run: nothing asked,
                        // no logout
    logout_returned,    // the logout request has returned
};

// What the frame does after an event.
enum class session_action {
    none,                // nothing: the event is dropped, or what is under way decides
    ask_exit_question,   // ends the open dialogs, then saves the table and asks KPA.2301
    close_now,           // ends the open dialogs, then closes the frame without asking
    tell_session_end,    // ends the open dialogs, then shows the session's message
    tell_closing_notice, // ends the open dialogs, then shows KPA.2201
    end_message,         // ends the session's message that stands: the client ends after it
    relogin,             // posts WM_RELOGIN
    log_out_and_close,   // logs out and closes the frame
    validate_log_out_and_close,  // confirms the forced close, logs out and closes the frame
    restart_and_close,   // logs out, starts the client again ("RELOGIN"), closes the frame
};

const char* phase_name(session_phase phase);
const char* event_name(session_event event);

class session_lifecycle {
public:
    session_lifecycle() = default;
    session_lifecycle(const session_lifecycle&) = delete;
    session_lifecycle& operator=(const session_lifecycle&) = delete;

    // Takes `event` and tells what to do. User-interface thread.
    session_action on(session_event event);

    // True once, for the session's one logout request: a second logout sends nothing. The
    // client counts as logged out from then on (logged_in reads false).
    bool take_logout();

    // Whether a request that may change the bank's state may be sent now: only at rest.
    bool may_send() const;
    session_phase phase() const;
    // Whether the client ends once the session's end has been told, rather than start again.
    bool ends_without_relogin() const;
    // Logged in: from session_started until the logout or the hand-over. The quote parser
    // reads it on its own thread.
    const std::atomic<bool>& logged_in() const { return logged_in_; }

private:
    // The state's parts; `phase_` is the one every road reads.
    session_phase phase_ = session_phase::at_rest;
    session_ending_kind kind_ = session_ending_kind::none;
    bool message_open_ = false;
    bool message_answered_ = false;
    bool close_wanted_ = false;
    bool logout_taken_ = false;
    std::atomic<bool> logged_in_{false};
    mutable std::mutex lock_;

    session_action take(session_event event);
    void move_to(session_phase next, session_event cause);
};
