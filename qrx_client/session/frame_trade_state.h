#pragma once

// The main frame's connections as the windows inside it ask about them: whether the trade
// connection is up, and the readiness gate with its message; and where a window hands a
// session-ending reply. The frame installs its calls while it exists and removes them when it
// goes; without them there is no frame. Any thread.

#include <functional>
#include <memory>
#include <string>

struct frame_trade_state {
    // The frame's trade-connection flag.
    std::function<bool()> is_trade_online;
    // True when both connections are up; otherwise false with the gate's message ("0201",
    // "0202" or "0203", with its prefix) in `text`.
    std::function<bool(std::string& text)> check_trade_ready;
    // Hands the server's session-ending text to the frame (WM_SESSION_ERROR), which shows it
    // and starts a new login. May be empty.
    std::function<void(const std::string& text)> post_session_error;
    // Whether a request that may change the bank's state may be sent now: false from the
    // moment the session's end arrives until the client ends or logs in again, and while a
    // close is asked (until its question is answered Cancel). May be empty: it may.
    std::function<bool()> may_send;
};

// Null removes the frame's calls.
void set_frame_trade_state(std::shared_ptr<const frame_trade_state> state);
// Null while no frame has installed its calls.
std::shared_ptr<const frame_trade_state> get_frame_trade_state();

// The one question every road that may change the bank's state (a trade, a cancel, the
// close-all's next close, a transfer, a delivery application, a password change) asks right
// before it sends: the frame's may_send, or true while no frame has installed its calls (a
// dialog shown on its own). A refused road sends nothing and ends as cancelled without a box of
// its own (the frame tells the user the session's end or asks its exit question); the refusal
// writes one line naming `road` to the client's log. Any thread.
bool road_may_send(const std::string& road);
