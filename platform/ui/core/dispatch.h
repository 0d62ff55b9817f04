#pragma once

// How a message reaches a window object on the user-interface thread (internal).

#include "platform/ui/core/win_types.h"

namespace ui {
class CWnd;
namespace detail {

struct dispatch_frame {
    CWnd* wnd = nullptr;
    MSG msg;
    bool reached_default = false;  // the window's default processing ran for it
    // Translated from an input event, which the native control goes on to handle itself when
    // the default processing runs; otherwise the default processing must act for it.
    bool from_input = false;
    dispatch_frame* outer = nullptr;
};

// The message being handled on this thread, innermost first; null outside handlers.
dispatch_frame* current_frame();

// A sent message: straight to the window procedure. `reached_default`, when given, tells
// whether the default processing ran.
LRESULT dispatch(CWnd& wnd, const MSG& msg, bool* reached_default = nullptr,
                 bool from_input = false);

struct queued_outcome {
    bool taken = false;            // a PreTranslateMessage took it out of the loop
    bool reached_default = false;  // the window's default processing ran for it
};

// A queued or input message: PreTranslateMessage of the target and of its ancestors up to
// its top-level window, then the window procedure unless one of them took it.
queued_outcome dispatch_queued(CWnd& target, MSG msg, bool from_input);

// A posted message or a timer, which no caller waits for: as dispatch_queued, with an
// exception that leaves the handler logged as an error (message and window class) instead
// of ending the program.
void dispatch_unsent(CWnd& target, const MSG& msg);

}  // namespace detail
}  // namespace ui
