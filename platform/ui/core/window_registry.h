#pragma once

// The table of live windows: handle -> window object. Any thread may ask whether a handle is
// live; only the user-interface thread resolves a handle to its object. The table empties
// when the application object goes: a window object that outlives it has no live handle.

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/ui/core/win_types.h"

namespace ui {

class CWnd;

namespace detail {

// What waits in the queue for one window, shared with the queued work, which may outlive
// the window.
struct window_queue {
    std::atomic<int> posted{0};  // posted messages not yet handed over or dropped
    // One repaint at most is queued per window; requests made meanwhile merge into it.
    std::mutex repaint_lock;
    bool repaint_queued = false;
    bool repaint_whole = false;
    RECT repaint_area{0, 0, 0, 0};
};

// User-interface thread only.
HWND register_window(CWnd* wnd);
void unregister_window(HWND hwnd);
// The same window, now served by another object.
void rebind_window(HWND hwnd, CWnd* wnd);
CWnd* window_from_handle(HWND hwnd);

// Any thread: the queue of a live window, null for a dead handle.
std::shared_ptr<window_queue> queue_of(HWND hwnd);
}  // namespace detail

// A snapshot: the window may be gone by the time the caller acts on the answer.
BOOL IsWindow(HWND hwnd);

}  // namespace ui
