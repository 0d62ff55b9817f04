#include "platform/ui/core/worker_tie.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/ui/core/modal_owner.h"
#include "platform/ui/core/ui_thread.h"

namespace ui {
namespace detail {

struct tie_state {
    std::atomic<bool> going{false};
    std::mutex lock;  // guards running's last step and idle
    std::atomic<int> running{0};
    std::vector<std::function<void()>> idle;  // waiting for the last worker to end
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

bool worker_tie::workers_running() const { return state_->running.load() > 0; }

void worker_tie::after_workers(std::function<void()> work) const {
    {
        std::lock_guard lock(state_->lock);
        if (state_->running.load() > 0) {
            state_->idle.push_back(std::move(work));
            return;
        }
    }
    post_to_ui(std::move(work));
}

bound_worker::bound_worker(const worker_tie& tie) : state_(tie.state_) {
    std::lock_guard lock(state_->lock);
    ++state_->running;
    detail::bound = state_.get();
}

bound_worker::~bound_worker() {
    detail::bound = nullptr;
    std::vector<std::function<void()>> due;
    {
        std::lock_guard lock(state_->lock);
        if (--state_->running == 0) {
            due.swap(state_->idle);
        }
    }
    for (std::function<void()>& work : due) {
        post_to_ui(std::move(work));
    }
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
