#pragma once

// Asking the bottom view for a tab from any thread: WM_SELECT_BOTTOM_TAB carries a heap copy
// of the caption that the message owns. The view's handler takes it over; when the message
// never reaches the view (the view is gone, its queue is full, the program is ending) the
// window layer frees it. Either way it is freed exactly once.

#include <memory>
#include <string>

#include "platform/ui/core/win_types.h"

// FALSE when the message could not be queued (the text is already freed then).
ui::BOOL post_select_bottom_tab(ui::HWND view, const std::string& caption);

// The handler's side: the message's text, now the handler's to free.
std::unique_ptr<std::string> take_bottom_tab_caption(ui::WPARAM wParam);
