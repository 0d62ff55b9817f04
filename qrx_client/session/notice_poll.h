#pragma once

// The notice poll: once a minute the trade server is asked for the system notice. The answer
// is the trade connection's heartbeat, fills the scrolling notice line and may carry a
// forced-close notice ("QPXX") that ends the session. Each poll re-arms the next one itself
// (60 s after an answer, 5 s after a transport failure), so at most one poll runs at a time.

#include <string>

#include <json/value.h>

#include "platform/ui/core/worker_tie.h"
#include "qrx_client/session/single_worker.h"

// The trade server's side of a poll.
class notice_transport {
public:
    virtual ~notice_transport() = default;
    // "/sys.do": false when the request failed or the reply did not parse.
    virtual bool query_system_notice(Json::Value& reply) = 0;
    // "/validateClose.do"; its outcome does not matter.
    virtual void validate_close() = 0;
};

// The transport of the process-wide trade connection.
class server_notice_transport final : public notice_transport {
public:
    bool query_system_notice(Json::Value& reply) override;
    void validate_close() override;
};

// What a poll asks of the main frame; called on the poll's own thread.
class notice_poll_host {
public:
    // The trade lamp: 1 the server answered, 0 it did not.
    virtual void post_trade_net_state(int state) = 0;
    // Arms the next poll in `delay_ms` on the frame's window (while the frame lives).
    virtual void arm_notice_poll(int delay_ms) = 0;
    // Scrolls `text` in the notice line when the toolbar view's line exists.
    virtual void set_notice_line(const std::string& text) = 0;
    // Shows a message box with the information icon over the frame and waits for it.
    virtual void show_information(const std::string& text) = 0;
    // Hands a closing notice's time to the frame (WM_CLOSING_NOTICE), which tells it and ends
    // the session.
    virtual void post_closing_notice(const std::string& closed_at) = 0;
    // Hands a session-ending reply's text to the frame (WM_SESSION_ERROR).
    virtual void post_session_error(const std::string& text) = 0;

protected:
    ~notice_poll_host() = default;
};

inline constexpr int notice_poll_interval_ms = 60000;
inline constexpr int notice_retry_interval_ms = 5000;

// One poll. `first` is the poll right after login: a forced-close notice then is shown and
// the session goes on; at any later poll it goes to the frame, which ends the session (no
// restart). A notice is the presence of its key: its value shows as text whatever its kind.
void poll_notice(bool first, notice_transport& transport, notice_poll_host& host);

// The closing notice's message (KPA.2201) for the time `closed_at`, escaped.
std::string closing_notice_text(const std::string& closed_at);

// Runs each poll on a thread of its own (the frame's notice timer starts them).
class notice_poller {
public:
    // Both must outlive this object. The polls are workers of the window that `tie` belongs to:
    // once it is going, what they ask of the user-interface thread returns at once.
    notice_poller(notice_transport& transport, notice_poll_host& host, ui::worker_tie tie);
    notice_poller(const notice_poller&) = delete;
    notice_poller& operator=(const notice_poller&) = delete;

    // Starts one poll; false while the previous one still runs, and after join.
    bool start(bool first);
    // Waits for the poll, serving the user-interface thread's queued calls meanwhile when
    // called there; no poll starts afterwards.
    void join() { worker_.join(); }

private:
    notice_transport& transport_;
    notice_poll_host& host_;
    ui::worker_tie tie_;
    single_worker worker_;
};
