#pragma once

// What a window needs before it tears down windows whose members may still be running: a
// message it handles inside another window's handler (a session's end or a close request
// that arrives while a dialog's modal loop runs) must not free that window under its loop,
// nor end a worker's request that may have changed the bank's state before its outcome is
// told. The window ends the open modals as cancelled and acts once every handler has
// returned and every worker's road (worker_tie.h) has ended. A modal the window shows for
// itself (its own message or question) is not a member's: ending the members' modals leaves
// it to the user.

#include <functional>

namespace ui {

class CWnd;

// Whether windows torn down now could be freed under a member that is still running: a
// handler of a window other than `self` is on this thread's stack (its modal loop or serving
// wait resumes into it once the running handler returns), a modal loop runs on this thread
// (it returns into the member that started it, which may use its dialog's owner), or a
// worker's road runs (its receipt is still to come). Handlers of `self` alone, with no modal
// loop, do not count: they may tear down what `self` owns. User-interface thread.
bool members_running_beneath(const CWnd& self);

// Runs `work` on the user-interface thread once no window handler is on its stack and no
// worker's road runs: when the outermost handler has returned or the last road has ended,
// from the loop (at once, from the loop, when neither runs now). Work that the loop hands
// over while a handler or a road runs waits again. Dropped when the application is going
// away. User-interface thread.
void after_handlers_return(std::function<void()> work);

// Ends every open modal dialog and message box as the user's Escape would, whether its loop
// runs on this thread or a worker waits for it: a box gives its Escape answer, a dialog ends
// with IDCANCEL (a dialog may wait for a request it already sent, and end once that has
// returned). The loops themselves return once control reaches them. User-interface thread.
// Modals that are a window's own are left open.
void dismiss_modals();

// While it lives, the modals that the calling thread opens (message boxes and dialogs, on the
// user-interface thread or for a worker) are its window's own: dismiss_modals leaves them to
// the user. Any thread.
class own_modals {
public:
    own_modals();
    ~own_modals();
    own_modals(const own_modals&) = delete;
    own_modals& operator=(const own_modals&) = delete;

private:
    bool outer_;
};

// Ends the modals opened as their windows' own as the user's Escape would. User-interface
// thread.
void dismiss_own_modals();

}  // namespace ui
