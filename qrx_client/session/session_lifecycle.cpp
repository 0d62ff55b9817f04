/*
 * A state machine for the end of a session. Events from the frame move it between four phases, and
 * each event returns the one action the frame should carry out. A mutex guards every public call;
 * take and move_to expect it to be held already. Beside the phase, flags record whether a login
 * happened, which kind of end arrived, whether the client should close instead of logging in
 * again, and whether the session's message is open or answered. Every change of phase is logged
 * with its cause.
 */
#include "qrx_client/session/session_lifecycle.h"

#include "qrx_client/foundation/component/log_handle.h"

using namespace vex::tt;

// These names are used in move_to's log line; a value outside the enum gives "?".
const char* phase_name(session_phase phase) {
    switch (phase) {
        case session_phase::at_rest: return "at rest";
        case session_phase::close_asked: return "a close asked";
        case session_phase::session_ending: return "the session ending";
        case session_phase::ended: return "ended";
    }
    return "?";
}

const char* event_name(session_event event) {
    switch (event) {
        case session_event::session_started: return "the session started";
        case session_event::session_error: return "a session-ending text";
        case session_event::closing_notice: return "a closing notice";
        case session_event::close_request: return "a close request";
        case session_event::exit_ok: return "the exit question answered OK";
        case session_event::exit_cancel: return "the exit question answered Cancel";
        case session_event::message_shown: return "the session's message shown";
        case session_event::message_answered: return "the session's message answered";
        case session_event::notice_ok: return "the closing notice answered";
        case session_event::relogin_started: return "the re-login started";
        case session_event::handed_over: return "the client closes without a logout";
        case session_event::logout_returned: return "the logout returned";
    }
    return "?";
}

// Feeds one event; the lock is held for the whole of take, so one event's checks and changes never
// interleave with another's.
session_action session_lifecycle::on(session_event event) {
    std::lock_guard guard(lock_);
    return take(event);
}

void session_lifecycle::move_to(session_phase next, session_event cause) {
    // Staying in the same phase writes no log line.
    if (next == phase_) {
        return;
    }
    log_write(get_logger(), LOG_LEVEL_INFO, __FILE__, __LINE__, "session: %s -> %s (%s)",
              phase_name(phase_), phase_name(next), event_name(cause));
    phase_ = next;
}

session_action session_lifecycle::take(session_event event) {
    // These capture the phase before the event, so each case tests where the machine was, not
    // where it is moving to.
    const bool resting = phase_ == session_phase::at_rest;
    const bool asking = phase_ == session_phase::close_asked;
    const bool ending = phase_ == session_phase::session_ending;
    // told_error means the session is ending because of a session-ending text, not a closing
    // notice.
    const bool told_error = ending && kind_ == session_ending_kind::session_error;
    switch (event) {
        case session_event::session_started:
            // A start that arrives after a close was asked or the end came is ignored.
            if (resting) {
                logged_in_ = true;
            }
            return session_action::none;

        case session_event::session_error:
        case session_event::closing_notice:
            // The first end of the session holds; a later one, or one after the logout, is
            // the answer to a question nobody asks any more.
            if (!resting && !asking) {
                return session_action::none;
            }
            // Example: a session_error at rest sets kind_ to session_error and close_wanted_ to
            // false, moves to session_ending and returns tell_session_end.
            kind_ = event == session_event::session_error ? session_ending_kind::session_error
                                                          : session_ending_kind::closing_notice;
            // A close asked and not yet withdrawn ends the client once the end is told.
            close_wanted_ = asking;
            move_to(session_phase::session_ending, event);
            return event == session_event::session_error ? session_action::tell_session_end
                                                         : session_action::tell_closing_notice;

        case session_event::close_request:
            if (resting) {
                // Without a login there is nothing to ask or log out of, so the client closes at
                // once.
                if (!logged_in_) {
                    move_to(session_phase::ended, event);
                    return session_action::close_now;
                }
                move_to(session_phase::close_asked, event);
                return session_action::ask_exit_question;
            }
            // Once ended, every further close request answers close_now.
            if (phase_ == session_phase::ended) {
                return session_action::close_now;
            }
            if (told_error) {
                // The session is over and the client is asked to end: no new login follows,
                // and nothing is asked over the session's message.
                close_wanted_ = true;
                // If the message's answer comes after this, close_wanted_ turns it into
                // log_out_and_close instead of relogin.
                return message_open_ ? session_action::end_message : session_action::none;
            }
            // The question asked, or the closing notice told, decides.
            return session_action::none;

        case session_event::exit_ok:
            // Example: at rest after a login, close_request gives ask_exit_question; exit_ok then
            // gives log_out_and_close and the phase ended.
            if (asking) {
                close_wanted_ = true;
                move_to(session_phase::ended, event);
                return session_action::log_out_and_close;
            }
            if (ending) {
                // The session's end arrived under the question: it is told all the same (the
                // positions closed by force, the session gone), and then the client ends.
                close_wanted_ = true;
            }
            return session_action::none;

        case session_event::exit_cancel:
            if (asking) {
                // Going back to rest makes may_send true again.
                move_to(session_phase::at_rest, event);
            } else if (ending) {
                // The session's end that arrived meanwhile goes on as it would have.
                close_wanted_ = false;
            }
            return session_action::none;

        case session_event::message_shown:
            // Only the message of a session-ending text counts here; the closing notice's answer
            // arrives as notice_ok.
            if (told_error) {
                message_open_ = true;
            }
            return session_action::none;

        case session_event::message_answered:
            // message_answered_ lets the answer count once; a repeat returns none.
            if (!told_error || message_answered_) {
                return session_action::none;
            }
            message_open_ = false;
            message_answered_ = true;
            if (close_wanted_) {
                move_to(session_phase::ended, event);
                return session_action::log_out_and_close;
            }
            // The phase stays session_ending until relogin_started arrives.
            return session_action::relogin;

        case session_event::notice_ok:
            if (ending && kind_ == session_ending_kind::closing_notice) {
                move_to(session_phase::ended, event);
                return session_action::validate_log_out_and_close;
            }
            return session_action::none;

        case session_event::relogin_started:
            // Allowed at rest, with a close asked, or after the session's message was answered;
            // while that message is still open the event is ignored.
            if (resting || asking || (told_error && message_answered_)) {
                // Example: after a session_error with no close wanted, message_answered gives
                // relogin, and relogin_started then gives restart_and_close and the phase ended.
                const bool restart = !close_wanted_;
                move_to(session_phase::ended, event);
                return restart ? session_action::restart_and_close
                               : session_action::log_out_and_close;
            }
            return session_action::none;

        case session_event::handed_over:
            // Clearing logged_in_ makes take_logout refuse afterwards, so no logout is handed out.
            logged_in_ = false;
            move_to(session_phase::ended, event);
            return session_action::none;

        case session_event::logout_returned:
            // A returned logout ends the session from any phase.
            move_to(session_phase::ended, event);
            return session_action::none;
    }
    return session_action::none;
}

bool session_lifecycle::take_logout() {
    std::lock_guard guard(lock_);
    // The logout is handed out at most once, and only after a login; the caller that gets true
    // sends it.
    if (logout_taken_ || !logged_in_) {
        return false;
    }
    logout_taken_ = true;
    logged_in_ = false;
    return true;
}

bool session_lifecycle::may_send() const {
    std::lock_guard guard(lock_);
    // Sends are allowed only at rest: a close asked, an ending session and the ended phase all
    // refuse them.
    return phase_ == session_phase::at_rest;
}

session_phase session_lifecycle::phase() const {
    std::lock_guard guard(lock_);
    return phase_;
}

bool session_lifecycle::ends_without_relogin() const {
    std::lock_guard guard(lock_);
    // Neither case leads to restart_and_close: that action needs close_wanted_ false and a told
    // error or a resting or asking phase.
    return close_wanted_ || kind_ == session_ending_kind::closing_notice;
}
