#pragma once

// A worker's wait for a modal window that the user-interface thread shows for it without a
// loop of its own (internal to the window and drawing layers).

#include <atomic>
#include <functional>
#include <future>
#include <memory>

#include "platform/ui/core/modal_owner.h"
#include "platform/ui/core/ui_thread.h"
#include "platform/ui/core/win_types.h"
#include "platform/ui/core/worker_tie.h"

namespace ui {
namespace detail {

// Finished once: by the window's end, or with -1 when the application goes away first.
struct modal_wait {
    std::promise<INT_PTR> result;
    std::atomic<bool> finished{false};
    void finish(INT_PTR value) {
        if (!finished.exchange(true)) {
            result.set_value(value);
        }
    }
};

// Shows `dialog`, one that Qt makes for a worker (a file or print dialog), made on the heap
// without a loop of its own, over `owner` (modal_owner), which alone it disables while it
// runs. It finishes the worker's `wait` with IDOK or IDCANCEL and deletes itself; `finished`
// copies out what it chose as it finishes, before the worker wakes, and is kept, with what it
// holds, as long as the dialog. Until it finishes it is dismissable as its Escape would end
// it, and it ends so whenever it leaves the screen: hidden by the program, closed with its
// window, or destroyed with its owner. Cancelled, it wakes the worker at once, whatever loop
// runs then: a tear-down that waits for the worker from a loop of its own does not wait for
// the dialog's deletion, which only the loop that ended it performs. Accepted, once it is
// deleted, as what it chose stays in its hands until then. User-interface thread.
void show_for_worker(QDialog& dialog, HWND owner, const std::shared_ptr<modal_wait>& wait,
                     std::function<void(int result)> finished);

// Waits that the application's shutdown finishes with -1.
void track_modal(const std::shared_ptr<modal_wait>& wait);
void untrack_modal(const std::shared_ptr<modal_wait>& wait);

// From a worker: `start(wait)` runs on the user-interface thread and shows the window
// (open() or show(), never exec()), arranging for `wait->finish` when it ends; it answers
// false when it could not. The modals it opens belong to the worker's tie and, when the
// worker asks for its window's own, are its own (modal_request). Returns the value the
// window finished with, or -1 when it could not be started, the worker's window is going or
// the application went away.
template <class Start>
INT_PTR wait_for_modal(Start&& start) {
    const tie_state* tie = bound_tie();
    const bool own = asking_own_modals();
    auto wait = std::make_shared<modal_wait>();
    std::future<INT_PTR> result = wait->result.get_future();
    track_modal(wait);
    // The window may go between the worker's asking and the call: its tie, ended by then,
    // refuses the modal there too.
    const bool started = call_on_ui(
        [&start, wait, tie, own] {
            if (tie != nullptr && tie_going(tie)) {
                return false;
            }
            const modal_request request(tie, own);
            return start(wait);
        },
        false);
    if (!started) {
        untrack_modal(wait);
        return -1;
    }
    const INT_PTR value = result.get();
    untrack_modal(wait);
    return value;
}

}  // namespace detail
}  // namespace ui
