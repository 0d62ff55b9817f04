#pragma once

// What a window needs before it tears down windows whose members may still be running: a
// message it handles inside another window's handler (a session's end or a close request
// that arrives while a dialog's modal loop runs) must not free that window under its loop.
// The window ends the open modals as cancelled and acts once every handler has returned.

#include <functional>

namespace ui {

class CWnd;

// Whether windows torn down now could be freed under a member that is still running: a
// handler of a window other than `self` is on this thread's stack (its modal loop or serving
// wait resumes into it once the running handler returns), or a modal loop runs on this thread
// (it returns into the member that started it, which may use its dialog's owner). Handlers of
// `self` alone, with no modal loop, do not count: they may tear down what `self` owns. User-
// interface thread.
bool members_running_beneath(const CWnd& self);

// Runs `work` on the user-interface thread once no window handler is on its stack: when the
// outermost handler has returned, from the loop that called it (at once, from the loop, when
// none runs now). Work that the loop hands over while a handler runs waits again. Dropped
// when the application is going away. User-interface thread.
void after_handlers_return(std::function<void()> work);

// Ends every open modal dialog and message box as the user's Escape would, whether its loop
// runs on this thread or a worker waits for it: a box gives its Escape answer, a dialog ends
// with IDCANCEL (a dialog may wait for a request it already sent, and end once that has
// returned). The loops themselves return once control reaches them. User-interface thread.
void dismiss_modals();

}  // namespace ui
