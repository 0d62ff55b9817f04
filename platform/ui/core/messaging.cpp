/*
 * Delivers messages to window objects on the user-interface thread. Each delivery pushes a frame
 * onto a thread-local stack, so nested handlers see the whole chain, and work deferred during
 * handlers runs only once the outermost frame ends and no worker road runs. Posted messages become
 * queued events counted against their window's queue, and an event frees its owned parameter
 * unless a window received it. Sent messages run through call_on_ui while the caller waits.
 */
#include "platform/ui/core/messaging.h"

#include <cxxabi.h>

#include <QtGlobal>
#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/ui/core/dispatch.h"
#include "platform/ui/core/teardown.h"
#include "platform/ui/core/ui_thread.h"
#include "platform/ui/core/win_app.h"
#include "platform/ui/core/wnd.h"
#include "platform/ui/core/worker_tie.h"

namespace ui {
namespace detail {
namespace {

// This is the top of a linked stack of frames, each one living inside a frame_scope on the call
// stack of a dispatch.
thread_local dispatch_frame* innermost = nullptr;

// Work waiting for the outermost handler to return (ui::after_handlers_return).
thread_local std::vector<std::function<void()>> after_handlers;
// Work waiting for the last worker's road to end.
thread_local std::vector<std::function<void()>> after_roads;

// The work goes back to after_handlers if a handler is running, waits in after_roads if a worker
// road is running, and otherwise runs at once. It is moved out of `work`, so the caller's copy is
// left empty.
void run_or_wait(std::function<void()>& work) {
    if (innermost != nullptr) {
        after_handlers.push_back(std::move(work));
        return;
    }
    if (worker_roads_running()) {
        after_roads.push_back(std::move(work));
        return;
    }
    work();
}

// Hands the waiting work to the loop, which runs it after the handler that just returned.
void release_after_handlers() {
    std::vector<std::function<void()>> due = std::move(after_handlers);
    // Clearing after the move leaves a definitely empty vector for any work pushed while `due` is
    // being posted.
    after_handlers.clear();
    for (std::function<void()>& work : due) {
        // Each item is posted rather than run, so it runs from the loop and not inside the ending
        // frame's destructor.
        post_to_ui([work = std::move(work)]() mutable { run_or_wait(work); });
    }
}

class frame_scope {
public:
    frame_scope(CWnd& wnd, const MSG& msg, bool from_input) {
        frame_.wnd = &wnd;
        frame_.msg = msg;
        frame_.from_input = from_input;
        frame_.outer = innermost;
        innermost = &frame_;
    }
    ~frame_scope() {
        innermost = frame_.outer;
        // Only the end of the outermost frame releases the waiting work; a nested frame leaves it
        // waiting.
        if (innermost == nullptr && !after_handlers.empty()) {
            release_after_handlers();
        }
    }
    frame_scope(const frame_scope&) = delete;
    frame_scope& operator=(const frame_scope&) = delete;
    bool reached_default() const { return frame_.reached_default; }

private:
    dispatch_frame frame_;
};

}  // namespace

dispatch_frame* current_frame() { return innermost; }

// An item may be queued again if a handler is running or a road has started meanwhile.
void roads_ended() {
    std::vector<std::function<void()>> due = std::move(after_roads);
    after_roads.clear();
    for (std::function<void()>& work : due) {
        run_or_wait(work);
    }
}

}  // namespace detail

// The result is true when a modal loop or worker road runs, or when any frame on the stack belongs
// to another window. A window that only handles its own nested messages gets false.
bool members_running_beneath(const CWnd& self) {
    if (detail::modal_loops_running() || worker_roads_running()) {
        return true;
    }
    for (const detail::dispatch_frame* f = detail::innermost; f != nullptr; f = f->outer) {
        if (f->wnd != &self) {
            return true;
        }
    }
    return false;
}

void after_handlers_return(std::function<void()> work) {
    if (detail::innermost != nullptr) {
        detail::after_handlers.push_back(std::move(work));
        return;
    }
    // With no handler running, the work is still posted, so it never runs inside the caller.
    post_to_ui([work = std::move(work)]() mutable { detail::run_or_wait(work); });
}

namespace detail {

LRESULT dispatch(CWnd& wnd, const MSG& msg, bool* reached_default, bool from_input) {
    frame_scope scope(wnd, msg, from_input);
    const LRESULT result = wnd.WindowProc(msg.message, msg.wParam, msg.lParam);
    if (reached_default != nullptr) {
        *reached_default = scope.reached_default();
    }
    return result;
}

void dispatch_unsent(CWnd& target, const MSG& msg) {
    // Read before the handler runs: it may destroy the object.
    const std::type_info& window_class = typeid(target);
    const auto report = [&](const char* what) {
        int status = 0;
        // A nonzero status or a null result falls back to the raw type name; unique_ptr releases
        // the buffer with std::free.
        std::unique_ptr<char, void (*)(void*)> name(
            abi::__cxa_demangle(window_class.name(), nullptr, nullptr, &status), &std::free);
        qCritical("Handler of message 0x%04X in a window of class %s failed: %s", msg.message,
                  status == 0 && name ? name.get() : window_class.name(), what);
    };
    try {
        dispatch_queued(target, msg, false);
    } catch (const std::exception& e) {
        report(e.what());
    } catch (...) {
        report("an exception of no standard class");
    }
}

}  // namespace detail

namespace {

class message_event final : public queued_event {
public:
    message_event(const MSG& msg, param_deleter owned, std::shared_ptr<detail::window_queue> queue)
        : msg_(msg), owned_(owned), queue_(std::move(queue)) {}
    ~message_event() override {
        // leave_queue resets `queue_`, so the count drops once whether the event is delivered or
        // destroyed.
        leave_queue();
        if (owned_ != nullptr) {
            owned_(msg_.wParam, msg_.lParam);
        }
    }
    message_event(const message_event&) = delete;
    message_event& operator=(const message_event&) = delete;

    void deliver() override {
        leave_queue();
        CWnd* wnd = detail::window_from_handle(msg_.hwnd);
        if (wnd == nullptr) {
            return;
        }
        // When the window is gone, `owned_` is kept, and the destructor frees the parameter
        // instead.
        owned_ = nullptr;  // the window's handler owns the parameter now
        detail::dispatch_unsent(*wnd, msg_);
    }

private:
    void leave_queue() {
        if (queue_ != nullptr) {
            queue_->posted.fetch_sub(1, std::memory_order_relaxed);
            queue_.reset();
        }
    }

    MSG msg_;
    param_deleter owned_;
    std::shared_ptr<detail::window_queue> queue_;
};

void free_owned(param_deleter owned, WPARAM wParam, LPARAM lParam) {
    if (owned != nullptr) {
        owned(wParam, lParam);
    }
}

}  // namespace

LRESULT deliver_message(CWnd& wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return detail::dispatch(wnd, MSG{wnd.GetSafeHwnd(), message, wParam, lParam});
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, param_deleter owned) {
    std::shared_ptr<detail::window_queue> queue = detail::queue_of(hwnd);
    // fetch_add returns the count before this message, so with 10000 already waiting the message
    // is refused and the increment is undone.
    if (queue == nullptr ||
        queue->posted.fetch_add(1, std::memory_order_relaxed) >= max_posted_messages) {
        if (queue != nullptr) {
            queue->posted.fetch_sub(1, std::memory_order_relaxed);
        }
        free_owned(owned, wParam, lParam);
        return FALSE;
    }
    return post_queued(std::make_unique<message_event>(MSG{hwnd, message, wParam, lParam}, owned,
                                                       std::move(queue)))
               ? TRUE
               : FALSE;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, param_deleter owned) {
    // Set on the user-interface thread when the window took the message; read by this thread
    // only after that call has finished or was dropped.
    bool taken = false;
    // `taken` distinguishes a window that got the message from every other case, and only in those
    // other cases is the parameter freed.
    const LRESULT result = call_on_ui(
        [&]() -> LRESULT {
            CWnd* wnd = detail::window_from_handle(hwnd);
            if (wnd == nullptr) {
                return 0;
            }
            taken = true;
            return detail::dispatch(*wnd, MSG{hwnd, message, wParam, lParam});
        },
        LRESULT{0});
    if (!taken) {
        free_owned(owned, wParam, lParam);
    }
    return result;
}

BOOL coalesced_post::post() {
    // The exchange returns the earlier flag; while a wake-up is pending, nothing more is posted.
    if (pending_.exchange(true, std::memory_order_acq_rel)) {
        return IsWindow(target_);
    }
    if (!PostMessage(target_, message_)) {
        // When the post fails, the flag is cleared so that a later post() tries again.
        pending_.store(false, std::memory_order_release);
        return FALSE;
    }
    return TRUE;
}

}  // namespace ui
