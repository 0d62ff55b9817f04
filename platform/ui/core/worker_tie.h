#pragma once

// The workers a window starts for itself, tied to the window's life. While the window
// stands, what they ask of the user-interface thread (a dialog, a box, a sent message) is
// served as always. Once the window is going, its tear-down must not wait for a worker that
// waits for the user-interface thread: the modals its workers opened end as their Escape
// would, and what they ask from then on returns at once as "no window" (a modal with -1, a
// call with its "none" answer). A worker holds the tie, not the window, so the tie outlives
// the window for as long as a worker uses it.
//
// Also here: a worker's road, the stretch from a request that may change the bank's state to
// the receipt or message that tells its outcome, which the end of a session lets finish.

#include <functional>
#include <memory>

namespace ui {
namespace detail {
struct tie_state;
struct start_state;
}  // namespace detail

class worker_tie {
public:
    // A tie of a window that stands.
    worker_tie();

    // Whether the window is going or gone. Any thread.
    bool going() const;
    // Marks the window as going: the modals its workers opened end as their Escape would, and
    // its workers' later requests to the user-interface thread return at once. Once only.
    // User-interface thread.
    void end() const;
    // Waits, serving queued calls, until no worker of the tie runs (a started one not yet
    // bound included) or `timeout_ms` passed; true when none runs. User-interface thread
    // (elsewhere it polls).
    bool wait_ended(int timeout_ms) const;
    // Whether a worker of the tie is on its road (worker_road) now. Any thread.
    bool roads_running() const;
    // Runs `work` on the user-interface thread, from its loop, once no worker of the tie is on
    // its road (at once, from the loop, when none is now). Any thread.
    void after_roads(std::function<void()> work) const;

private:
    friend class worker_start;
    friend class bound_worker;
    std::shared_ptr<detail::tie_state> state_;
};

// What a worker is started for: work that its window's end simply cuts off (a query, a
// refill), or a request that may change the bank's state, whose road (worker_road) holds a
// dismissal of the window and the tear-down of others until its outcome is told.
enum class worker_kind { plain, road };

// A worker as its starter counts it, before its thread starts: on its window's tie and, for a
// road, on the road. From then on the window's end finds it running and a dismissal finds its
// road, however late its thread gets to run. Its thread adopts the count (bound_worker) and
// holds it, the road included, until it ends. Copies share the one count, as a thread's body
// is copied; dropped by all of them unadopted (the thread could not be started), it is
// given back. Any thread, usually the user-interface thread.
class worker_start {
public:
    explicit worker_start(const worker_tie& tie, worker_kind kind = worker_kind::plain);

private:
    friend class bound_worker;
    std::shared_ptr<detail::start_state> state_;
};

// Binds the calling worker thread to a tie while it lives (one binding a thread at a time).
class bound_worker {
public:
    // Counted from now on.
    explicit bound_worker(const worker_tie& tie);
    // Takes over the count (and the road) its starter took. Throws std::logic_error when that
    // start was adopted already.
    explicit bound_worker(const worker_start& started);
    ~bound_worker();
    bound_worker(const bound_worker&) = delete;
    bound_worker& operator=(const bound_worker&) = delete;

private:
    std::shared_ptr<detail::tie_state> state_;
    bool road_ = false;
};

// On a bound worker: whether its window still stands. A worker asks before it touches its
// window's object after a request (a refill, a reload), since a tear-down that waited for it
// in vain keeps the object but no window. True on a thread that is not bound.
bool bound_window_stands();

// A worker's road while it lives: a request already sent that may have changed the bank's
// state, and the receipt or message that tells its outcome. Windows that tear down others
// wait for every road to end (teardown.h); on a bound worker it counts on the worker's tie
// too, where it holds the dismissal of the worker's dialog. A worker started for a road takes
// it with its start instead (worker_start). Any thread.
class worker_road {
public:
    worker_road();
    ~worker_road();
    worker_road(const worker_road&) = delete;
    worker_road& operator=(const worker_road&) = delete;

private:
    std::shared_ptr<detail::tie_state> tie_;  // null off a bound worker
};

// Whether a worker's road runs now. Any thread.
bool worker_roads_running();

namespace detail {

// The calling worker's tie: its identity for the modals it opens, null when it is not bound.
const tie_state* bound_tie();

// Whether the window of `tie` is going. Any thread.
bool tie_going(const tie_state* tie);

// Whether the calling thread is a worker whose window is going: its requests to the
// user-interface thread return at once.
bool worker_cut_off();

// Hands the work that waited for the roads to the loop (messaging.cpp). User-interface
// thread.
void roads_ended();

}  // namespace detail
}  // namespace ui
