/*
 * Posts WM_SELECT_BOTTOM_TAB with a heap copy of the caption in wParam, and turns that wParam back
 * into an owning pointer for the handler.
 */
#include "qrx_client/frame/select_bottom_tab.h"

#include "platform/ui/core/messaging.h"
#include "qrx_client/session/window_messages.h"

ui::BOOL post_select_bottom_tab(ui::HWND view, const std::string& caption) {
    auto text = std::make_unique<std::string>(caption);
    // The message owns the text from here on, delivered or not.
    return ui::PostMessage(view, WM_SELECT_BOTTOM_TAB, reinterpret_cast<ui::WPARAM>(text.release()),
                           0, &ui::delete_wparam<std::string>);
}

// Take each message's wParam only once: the returned unique_ptr frees the text, so a second take
// would free it twice.
std::unique_ptr<std::string> take_bottom_tab_caption(ui::WPARAM wParam) {
    return std::unique_ptr<std::string>(reinterpret_cast<std::string*>(wParam));
}
