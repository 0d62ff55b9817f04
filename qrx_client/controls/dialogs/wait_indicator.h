#pragma once

// The wait indicator: while workers wait for the server, a small translucent window with an
// animated picture, modal over the window whose action started the work. Brackets of
// begin_wait and end_wait are counted across all threads: overlapping brackets share one
// window, which closes when the last one ends.
//
// Any thread. The window lives on the user-interface thread; begin_wait only asks for it.
// end_wait returns once the window has gone: a worker waits for the user-interface thread's
// word, the user-interface thread keeps serving while it waits; neither waits without end. Only end_wait closes the
// window; should it end otherwise (its owner went), brackets still open show no window and
// their end_wait returns at once.

namespace ui {
class CWnd;
}

// Opens a bracket; `parent` is the window whose action started the work (its top-level
// window is what the indicator covers). Returns at once.
void begin_wait(ui::CWnd* parent);

// Closes a bracket; after the last one, closes the window and returns once it has gone, or
// after `timeout_ms` (the user-interface thread may itself be inside a long wait), the
// window then closing on its own. A call without an open bracket does nothing.
void end_wait(int timeout_ms = 120000);

// A bracket that closes on every way out of its scope, an exception included, or earlier by
// end().
class wait_bracket {
public:
    explicit wait_bracket(ui::CWnd* parent) { begin_wait(parent); }
    ~wait_bracket() { end(); }
    wait_bracket(const wait_bracket&) = delete;
    wait_bracket& operator=(const wait_bracket&) = delete;
    void end() {
        if (open_) {
            open_ = false;
            end_wait();
        }
    }

private:
    bool open_ = true;
};
