#pragma once

// FindWindow: a top-level window of this process by its window text.

#include "platform/ui/core/wnd.h"

namespace ui {

// The first top-level window object whose text equals `window_name` regardless of case (GBK),
// or null. Class names are not kept here: `class_name` must be null. User-interface thread,
// or any thread (the search then runs there).
CWnd* FindWindow(const char* class_name, const char* window_name);

}  // namespace ui
