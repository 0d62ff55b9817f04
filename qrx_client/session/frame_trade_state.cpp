/*
 * Holds the frame's installed calls as a shared pointer to a const struct, guarded by a mutex.
 * Readers get their own copy of the pointer. That copy keeps the calls alive while they are in
 * use, even if the frame replaces or removes them meanwhile.
 */
#include "qrx_client/session/frame_trade_state.h"

#include "qrx_client/foundation/component/log_handle.h"

#include <mutex>
#include <utility>

namespace {

std::mutex state_mutex;
std::shared_ptr<const frame_trade_state> current_state;

}  // namespace

void set_frame_trade_state(std::shared_ptr<const frame_trade_state> state) {
    std::lock_guard guard(state_mutex);
    current_state = std::move(state);
}

std::shared_ptr<const frame_trade_state> get_frame_trade_state() {
    std::lock_guard guard(state_mutex);
    return current_state;
}

bool road_may_send(const std::string& road) {
    // One copy is taken, so the null check and the call see the same state; the mutex is not held
    // while may_send runs.
    const std::shared_ptr<const frame_trade_state> state = get_frame_trade_state();
    // Three cases let the road send: no frame installed, an empty may_send, or may_send answering
    // true.
    if (state == nullptr || !state->may_send || state->may_send()) {
        return true;
    }
    vex::tt::log_write(vex::tt::get_logger(), vex::tt::LOG_LEVEL_INFO, __FILE__, __LINE__,
                       "%s: not sent, the session is ending or the client is closing",
                       road.c_str());
    return false;
}
