#pragma once

// MessageBox: the system's plain message box over QMessageBox, for the companion programs,
// which show their few messages without the client's own message box. A caption, a text, the
// picture and the buttons the style names (MB_OK or MB_YESNO with MB_ICONERROR or
// MB_ICONQUESTION among them); the answer is IDOK, IDYES or IDNO.
//
// Any thread: from a worker the box is shown on the user-interface thread and the worker
// waits for the answer. While it is open its owner (without one, the main window) is
// disabled, as every modal of this layer does. A box with Yes and No has no Cancel: Escape
// and its close box do nothing, and only a button ends it. Destroying the owner given, or a
// window it lies in, ends the box first as its Escape would; a box with Yes and No then
// answers -1.

#include <functional>
#include <string>

#include "platform/ui/core/win_types.h"
#include "platform/ui/desktop/message_beep.h"

namespace ui {

class CWnd;

// What a box was asked to show; texts in GBK.
struct message_box_request {
    HWND owner = 0;
    std::string text;
    std::string caption;
    UINT style = MB_OK;
};

// Shows the box and returns the button pressed; -1 when it could not be shown (no
// application, or it went away meanwhile).
int MessageBox(CWnd* owner, const std::string& text, const std::string& caption,
               UINT style = MB_OK);
// The same over the owner's handle, for a worker that may outlive the owner's object.
int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT style = MB_OK);

// Tests: while set, MessageBox shows nothing and answers what the hook answers, on the
// caller's thread. An empty hook shows boxes again. Returns the hook before. Any thread.
using message_box_hook = std::function<int(const message_box_request& request)>;
message_box_hook set_message_box_hook(message_box_hook hook);

}  // namespace ui
