#include "qrx_client/session/frame_trade_state.h"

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

bool frame_may_send() {
    const std::shared_ptr<const frame_trade_state> state = get_frame_trade_state();
    return state == nullptr || !state->may_send || state->may_send();
}
