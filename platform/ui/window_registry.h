#pragma once

// The table of live windows: handle -> window object. Any thread may ask whether a handle is
// live; only the user-interface thread resolves a handle to its object.

#include "platform/ui/win_types.h"

namespace ui {

class CWnd;

namespace detail {
// User-interface thread only.
HWND register_window(CWnd* wnd);
void unregister_window(HWND hwnd);
// The same window, now served by another object.
void rebind_window(HWND hwnd, CWnd* wnd);
CWnd* window_from_handle(HWND hwnd);
}  // namespace detail

// A snapshot: the window may be gone by the time the caller acts on the answer.
BOOL IsWindow(HWND hwnd);

}  // namespace ui
