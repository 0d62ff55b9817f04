#pragma once

// Messages to windows by handle, from any thread.

#include <atomic>

#include "platform/ui/core/win_types.h"

namespace ui {

// Frees the heap parameter a message owns. It runs when the message is not handed to the
// window (the window is gone, or the application shut down first); a window that receives
// the message takes the parameter over, and its handler frees it.
using param_deleter = void (*)(WPARAM, LPARAM);

template <class T>
void delete_wparam(WPARAM w, LPARAM) {
    delete reinterpret_cast<T*>(w);
}
template <class T>
void delete_lparam(WPARAM, LPARAM l) {
    delete reinterpret_cast<T*>(l);
}

// How many posted messages may wait for one window, as the system the window code was
// written for allows.
inline constexpr int max_posted_messages = 10000;

// Queues the message; it is handled on the user-interface thread after everything the
// calling thread posted before. FALSE when the window is gone, already has
// max_posted_messages waiting, or the application is shutting down (the owned parameter is
// then freed). TRUE does not promise delivery: a window that dies before its turn drops the
// message and frees the owned parameter. An exception that leaves the handler is logged as
// an error, with the message and the window's class, and the program goes on.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
                 param_deleter owned = nullptr);

// Handles the message on the user-interface thread and returns the handler's result; the
// calling thread waits. 0 when the window is gone (the owned parameter is then freed). An
// exception that leaves the handler reaches the caller.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
                    param_deleter owned = nullptr);

// One wake-up per batch for a high-rate feed: the producer stores the newest values where
// the handler will find them, then calls post(); a wake-up is queued only when none is
// pending. The handler calls handled() before it reads the values, so that values stored
// after that bring a new wake-up.
class coalesced_post {
public:
    coalesced_post(HWND target, UINT message) : target_(target), message_(message) {}
    // FALSE when the window is gone.
    BOOL post();
    void handled() { pending_.store(false, std::memory_order_release); }

private:
    HWND target_;
    UINT message_;
    std::atomic<bool> pending_{false};
};

}  // namespace ui
