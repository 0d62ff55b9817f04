#pragma once

// The user-interface thread: the one thread that touches widgets. Work for it from other
// threads is queued to it; the user-interface thread itself never blocks on a worker.

#include <QEvent>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

namespace ui {

// True on the thread of the running application object.
bool is_ui_thread();

// Something queued for the user-interface thread. `deliver` runs there; an event destroyed
// without having been delivered (the application went away first) must release whatever
// it owns and wake whoever waits for it in its destructor.
class queued_event : public QEvent {
public:
    queued_event();
    virtual void deliver() = 0;
};

// Queues `event` in order after everything queued before it. False, with the event
// destroyed undelivered, when there is no application or it is shutting down.
bool post_queued(std::unique_ptr<queued_event> event, int priority = 0);

// Queues `work` for the user-interface thread; false when it cannot be queued. Nothing waits
// for it: an exception it throws is written to the program's warning output.
bool post_to_ui(std::function<void()> work);

namespace detail {
// Whether the calling thread is a worker whose window is going (worker_tie.h).
bool worker_cut_off();

template <class R>
class call_event final : public queued_event {
public:
    explicit call_event(std::packaged_task<R()> task) : task_(std::move(task)) {}
    void deliver() override { task_(); }

private:
    // Destroyed unrun, the task leaves its future with a broken promise.
    std::packaged_task<R()> task_;
};
}  // namespace detail

// Runs `work` on the user-interface thread and returns its result: a direct call there, a
// queued call plus a wait from any other thread. An exception thrown by `work` reaches the
// caller. `none` comes back when the call could not run (no application, or it went away
// before the call was served), and at once to a worker whose window is going: its tear-down
// may be waiting for it.
template <class F, class R = std::invoke_result_t<F&>>
R call_on_ui(F&& work, R none) {
    if (is_ui_thread()) {
        return work();
    }
    if (detail::worker_cut_off()) {
        return none;
    }
    std::packaged_task<R()> task(std::forward<F>(work));
    std::future<R> done = task.get_future();
    if (!post_queued(std::make_unique<detail::call_event<R>>(std::move(task)))) {
        return none;
    }
    try {
        return done.get();
    } catch (const std::future_error& e) {
        if (e.code() != std::future_errc::broken_promise) {
            throw;
        }
        return none;
    }
}

// The one way the user-interface thread waits for another thread: a local event loop that
// keeps serving queued calls (and input) until `done` holds or `timeout_ms` passed (a
// negative timeout waits without limit). Returns whether `done` held. On any other thread
// it simply polls.
bool wait_serving(const std::function<bool()>& done, int timeout_ms);

// How the user-interface thread ends a worker: serves queued calls (and input) until
// `thread` has finished, then joins it. On any other thread a plain join.
void join_serving(std::thread& thread);

// Runs `hook` on the user-interface thread while the application object is destroyed,
// after queued work was discarded; used to wake waiters that queued work no longer will.
void on_ui_shutdown(std::function<void()> hook);

namespace detail {
// Makes sure the shutdown hooks run when the running application goes, whether or not
// anything was queued for it.
void watch_application();
}  // namespace detail

}  // namespace ui
