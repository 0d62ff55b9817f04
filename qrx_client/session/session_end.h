#pragma once

// How a session ends when the server ends it: the first session-ending text is shown, later
// ones are dropped, and the client logs out, starts itself again for a new login ("RELOGIN")
// and closes. Also the readiness gate that trading and query windows pass before they talk to
// the server.

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "platform/base/process.h"

// Starts a program with one argument without waiting for it (platform::start_process).
using process_starter = std::function<platform::start_result(
    const std::string& program, const std::optional<std::string>& argument)>;

// What ending a session asks of the main frame; called on the user-interface thread.
class session_end_host {
public:
    // Shows a message box with the information icon and waits for it.
    virtual void show_information(const std::string& text) = 0;
    // Whether the frame's window still exists.
    virtual bool frame_alive() = 0;
    // Posts WM_RELOGIN to the frame.
    virtual void post_relogin() = 0;
    // Clears the logged-in flag and ends the session at the server ("/logOut.do").
    virtual void logout() = 0;
    // Closes the frame (WM_CLOSE); with the flag cleared nothing is asked or saved.
    virtual void close_frame() = 0;

protected:
    ~session_end_host() = default;
};

class session_end {
public:
    explicit session_end(process_starter start = default_starter());

    // A session-ending text from the server (WM_SESSION_ERROR): the first is shown, escaped,
    // and a re-login follows while the frame lives; later ones are dropped. True for the first.
    // Asked to end while the message is open (end_without_relogin), the client logs out and
    // closes the frame once it has gone instead.
    bool on_session_error(const std::string& text, session_end_host& host);
    // Whether the first session-ending text has been taken: it is shown, or being shown.
    bool error_shown() const { return error_shown_; }
    // Whether the session's message is open now.
    bool message_open() const { return message_open_; }
    // The client is to end rather than start again for a new login: the session is over and
    // the desktop or the program closes it.
    void end_without_relogin() { relogin_wanted_ = false; }
    // WM_RELOGIN: logs out, starts this program with "RELOGIN" and closes the frame, also when
    // the program could not be started (that is logged). Once: a later request does nothing.
    void on_relogin(session_end_host& host);

    static process_starter default_starter();

private:
    process_starter start_;
    std::atomic<bool> error_shown_{false};
    std::atomic<bool> message_open_{false};
    std::atomic<bool> relogin_wanted_{true};
    std::atomic<bool> relogin_started_{false};
};

// The readiness gate: true when both connections are up; otherwise false with the message of
// what is down ("0201" quotes, "0202" trading, "0203" both), with its prefix.
bool check_trade_ready(bool quote_online, bool trade_online, std::string& text);
