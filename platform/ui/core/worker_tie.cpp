/*
 * Counts, for each window's tie and for the whole process, the workers running and the roads open.
 * The shared tie_state is held by worker_tie, start_state, bound_worker and worker_road, so the
 * counts stay valid after the window is gone. A starter's start_state takes a worker's running
 * count, and its road, up front. A bound_worker on the worker thread either adopts that count or
 * takes its own, and sets the thread-local binding that bound_tie and worker_cut_off read. Closing
 * a tie's last road hands the work queued by after_roads to the user-interface thread, and closing
 * the last road anywhere posts roads_ended.
 */
#include "platform/ui/core/worker_tie.h"

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/ui/core/modal_owner.h"
#include "platform/ui/core/ui_thread.h"

namespace ui {
namespace detail {

struct tie_state {
    std::atomic<bool> going{false};
    std::atomic<int> running{0};
    std::mutex lock;  // guards roads' last step and idle
    std::atomic<int> roads{0};
    std::vector<std::function<void()>> idle;  // waiting for the tie's last road to end
};

namespace {

thread_local std::shared_ptr<tie_state> bound;

std::atomic<int> roads{0};

void open_road(tie_state* tie) {
    ++roads;
    if (tie != nullptr) {
        ++tie->roads;
    }
}

// The decrement and the swap happen under the lock that after_roads holds while it checks. No work
// can then be queued after the last road ended and be left behind. Posting happens after the lock
// is released.
void close_road(tie_state* tie) {
    std::vector<std::function<void()>> due;
    if (tie != nullptr) {
        std::lock_guard lock(tie->lock);
        if (--tie->roads == 0) {
            due.swap(tie->idle);
        }
    }
    for (std::function<void()>& work : due) {
        post_to_ui(std::move(work));
    }
    if (--roads == 0) {
        post_to_ui(roads_ended);
    }
}

}  // namespace

// A worker counted by its starter and not yet adopted by its thread.
struct start_state {
    std::shared_ptr<tie_state> tie;
    bool road;
    // Set by the adopting bound_worker. The destructor gives the counts back only when no thread
    // took them.
    std::atomic<bool> adopted{false};

    start_state(std::shared_ptr<tie_state> started_tie, bool on_road)
        : tie(std::move(started_tie)), road(on_road) {
        ++tie->running;
        if (road) {
            open_road(tie.get());
        }
    }
    start_state(const start_state&) = delete;
    start_state& operator=(const start_state&) = delete;
    ~start_state() {
        if (!adopted.load()) {
            if (road) {
                close_road(tie.get());
            }
            --tie->running;
        }
    }
};

const tie_state* bound_tie() { return bound.get(); }

bool tie_going(const tie_state* tie) { return tie->going.load(); }

bool worker_cut_off() { return bound != nullptr && bound->going.load(); }

}  // namespace detail

worker_tie::worker_tie() : state_(std::make_shared<detail::tie_state>()) {}

bool worker_tie::going() const { return state_->going.load(); }

void worker_tie::end() const {
    // The exchange lets only the first call dismiss the modals.
    if (!state_->going.exchange(true)) {
        detail::dismiss_tie_modals(state_.get());
    }
}

bool worker_tie::wait_ended(int timeout_ms) const {
    return wait_serving([state = state_] { return state->running.load() == 0; }, timeout_ms);
}

bool worker_tie::roads_running() const { return state_->roads.load() > 0; }

void worker_tie::after_roads(std::function<void()> work) const {
    {
        std::lock_guard lock(state_->lock);
        if (state_->roads.load() > 0) {
            state_->idle.push_back(std::move(work));
            return;
        }
    }
    post_to_ui(std::move(work));
}

worker_start::worker_start(const worker_tie& tie, worker_kind kind)
    : state_(std::make_shared<detail::start_state>(tie.state_, kind == worker_kind::road)) {}

bound_worker::bound_worker(const worker_tie& tie) : state_(tie.state_) {
    ++state_->running;
    detail::bound = state_;
}

bound_worker::bound_worker(const worker_start& started)
    : state_(started.state_->tie), road_(started.state_->road) {
    // The exchange makes a second adoption throw. Running is not counted again, because the start
    // already counted it.
    if (started.state_->adopted.exchange(true)) {
        throw std::logic_error("a worker's start is adopted by one thread only");
    }
    detail::bound = state_;
}

bound_worker::~bound_worker() {
    detail::bound.reset();
    if (road_) {
        detail::close_road(state_.get());
    }
    --state_->running;
}

bool bound_window_stands() { return !detail::worker_cut_off(); }

// Off a bound worker the tie is null, and the road counts only in the process-wide total.
worker_road::worker_road() : tie_(detail::bound) { detail::open_road(tie_.get()); }

worker_road::~worker_road() { detail::close_road(tie_.get()); }

bool worker_roads_running() { return detail::roads.load() > 0; }

}  // namespace ui
