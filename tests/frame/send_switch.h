#pragma once

// The frame's answer to whether a road may send a request that may change the bank's state,
// set by a test: installed over the frame's calls (or over none) for its life, with the frame's
// other calls kept, and the calls found before put back when it goes. Install it after the
// fixture's own frame state. While it lives, the client's log is recorded, so a test reads the
// line a refused road writes.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "qrx_client/session/frame_trade_state.h"
#include "tests/support/recorded_log.h"

namespace frame_test {

class send_switch {
public:
    explicit send_switch(bool allowed_first) : allowed(allowed_first) {
        auto state = before_ != nullptr ? std::make_shared<frame_trade_state>(*before_)
                                        : std::make_shared<frame_trade_state>();
        state->may_send = [this] { return allowed.load(); };
        set_frame_trade_state(state);
    }
    ~send_switch() { set_frame_trade_state(before_); }
    send_switch(const send_switch&) = delete;
    send_switch& operator=(const send_switch&) = delete;

    // How many lines the client's log holds saying `road`'s request was not sent.
    std::size_t refusals(const std::string& road) const {
        const std::string line =
            road + ": not sent, the session is ending or the client is closing";
        std::size_t count = 0;
        for (const std::string& written : log_.lines()) {
            count += written == line ? 1 : 0;
        }
        return count;
    }
    // Every line the client's log was given meanwhile.
    std::vector<std::string> log_lines() const { return log_.lines(); }

    std::atomic<bool> allowed;

private:
    const std::shared_ptr<const frame_trade_state> before_ = get_frame_trade_state();
    recorded_log log_;
};

}  // namespace frame_test
