#include "platform/ui/core/worker_tie.h"

#include <atomic>

#include "platform/ui/core/modal_owner.h"
#include "platform/ui/core/ui_thread.h"

namespace ui {
namespace detail {

struct tie_state {
    std::atomic<bool> going{false};
    std::atomic<int> running{0};
};

namespace {

thread_local tie_state* bound = nullptr;

std::atomic<int> roads{0};

}  // namespace

const tie_state* bound_tie() { return bound; }

bool tie_going(const tie_state* tie) { return tie->going.load(); }

bool worker_cut_off() { return bound != nullptr && bound->going.load(); }

}  // namespace detail

worker_tie::worker_tie() : state_(std::make_shared<detail::tie_state>()) {}

bool worker_tie::going() const { return state_->going.load(); }

void worker_tie::end() const {
    if (!state_->going.exchange(true)) {
        detail::dismiss_tie_modals(state_.get());
    }
}

bool worker_tie::wait_ended(int timeout_ms) const {
    return wait_serving([state = state_] { return state->running.load() == 0; }, timeout_ms);
}

bound_worker::bound_worker(const worker_tie& tie) : state_(tie.state_) {
    ++state_->running;
    detail::bound = state_.get();
}

bound_worker::~bound_worker() {
    detail::bound = nullptr;
    --state_->running;
}

bool bound_window_stands() { return !detail::worker_cut_off(); }

worker_road::worker_road() { ++detail::roads; }

worker_road::~worker_road() {
    if (--detail::roads == 0) {
        post_to_ui(detail::roads_ended);
    }
}

bool worker_roads_running() { return detail::roads.load() > 0; }

}  // namespace ui
