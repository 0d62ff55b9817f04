#include "qrx_client/controls/dialogs/wait_indicator.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/ui/core/ui_thread.h"
#include "platform/ui/core/worker_tie.h"
#include "platform/ui/core/wnd.h"
#include "qrx_client/controls/dialogs/loading_dlg.h"

namespace {

// One life of the window: asked for, being made, shown, and gone again.
enum class phase { idle, requested, making, shown };

// The indicator's state, all under `lock`. The lock is never held while the window is made,
// closed or waited for.
struct indicator {
    std::mutex lock;
    std::condition_variable changed;
    int count = 0;
    phase state = phase::idle;
    // The last bracket has ended: the window of this life closes as soon as it exists.
    bool closing = false;
    // A bracket began while the window was closing: a new window follows the old one.
    bool reopen = false;
    ui::HWND parent = 0;
    ui::HWND reopen_parent = 0;
    ui::HWND window = 0;
    // Lives begun and lives ended; end_wait waits until the life it closed has ended.
    std::uint64_t lives = 0;
    std::uint64_t ended = 0;
};

indicator& state() {
    static indicator* s = new indicator;  // outlives the static destructors that may end waits
    return *s;
}

void request_window(std::uint64_t life);

// Ends the current life (lock held) and answers whether a new one must be asked for.
bool end_life(indicator& s) {
    s.state = phase::idle;
    s.closing = false;
    s.window = 0;
    s.ended = s.lives;
    s.changed.notify_all();
    if (!s.reopen) {
        return false;
    }
    s.reopen = false;
    s.parent = s.reopen_parent;
    s.state = phase::requested;
    ++s.lives;
    return true;
}

// User-interface thread: the window of the current life, or an older one, is gone.
void window_gone(ui::HWND window) {
    indicator& s = state();
    std::uint64_t next = 0;
    {
        std::lock_guard held(s.lock);
        if (s.state != phase::shown || s.window != window) {
            return;
        }
        if (!s.closing) {
            // Ended by something else than end_wait (its owner went): the brackets still
            // open go on without a window.
            s.count = 0;
            s.reopen = false;
        }
        if (!end_life(s)) {
            return;
        }
        next = s.lives;
    }
    request_window(next);
}

void close_window(ui::HWND window) {
    if (ui::CWnd* w = ui::CWnd::FromHandle(window)) {
        w->DestroyWindow();
    }
}

// The top-level window that `parent` lies in; none when it is gone.
ui::CWnd* top_level_of(ui::HWND parent) {
    ui::CWnd* w = ui::CWnd::FromHandle(parent);
    while (w != nullptr && (w->GetStyle() & ui::WS_CHILD)) {
        w = w->GetParent();
    }
    return w;
}

// User-interface thread: makes the window of life `life`, unless that life is over.
void make_window(std::uint64_t life) {
    indicator& s = state();
    ui::HWND parent = 0;
    {
        std::lock_guard held(s.lock);
        if (s.state != phase::requested || s.lives != life) {
            return;
        }
        s.state = phase::making;
        parent = s.parent;
    }
    // The dialog deletes itself once its window is gone.
    auto* dialog = new CLoadingDlg(top_level_of(parent), &window_gone);
    const bool made = dialog->Open();
    const ui::HWND window = made ? dialog->GetSafeHwnd() : 0;
    if (!made) {
        delete dialog;
    }
    bool close_now = false;
    {
        std::lock_guard held(s.lock);
        if (!made) {
            // No window to show: the brackets go on without one.
            s.count = 0;
            s.reopen = false;
            end_life(s);
            return;
        }
        s.state = phase::shown;
        s.window = window;
        close_now = s.closing;
    }
    if (close_now) {
        close_window(window);
    }
}

void request_window(std::uint64_t life) {
    if (ui::post_to_ui([life] { make_window(life); })) {
        return;
    }
    // No user-interface thread to show it: the brackets go on without a window.
    indicator& s = state();
    std::lock_guard held(s.lock);
    if (s.state == phase::requested && s.lives == life) {
        s.count = 0;
        s.reopen = false;
        end_life(s);
    }
}

// Waits that the application's end never leaves behind: nothing will close the window then.
void end_every_life_at_shutdown() {
    static std::once_flag once;
    std::call_once(once, [] {
        ui::on_ui_shutdown([] {
            indicator& s = state();
            std::lock_guard held(s.lock);
            s.count = 0;
            s.reopen = false;
            end_life(s);
        });
    });
}

}  // namespace

void begin_wait(ui::CWnd* parent) {
    end_every_life_at_shutdown();
    const ui::HWND parent_window = parent != nullptr ? parent->GetSafeHwnd() : 0;
    indicator& s = state();
    std::uint64_t life = 0;
    {
        std::lock_guard held(s.lock);
        ++s.count;
        if (s.closing) {
            s.reopen = true;
            s.reopen_parent = parent_window;
            return;
        }
        if (s.state != phase::idle) {
            return;  // the window on its way or shown serves this bracket too
        }
        s.state = phase::requested;
        s.parent = parent_window;
        life = ++s.lives;
    }
    request_window(life);
}

void end_wait(int timeout_ms) {
    indicator& s = state();
    std::uint64_t life = 0;
    ui::HWND window = 0;
    {
        std::lock_guard held(s.lock);
        if (s.count < 1) {
            return;
        }
        if (--s.count > 0) {
            return;
        }
        life = s.lives;
        s.reopen = false;
        switch (s.state) {
            case phase::idle: return;
            case phase::requested:
                // Not made yet: it never will be.
                end_life(s);
                return;
            case phase::making: s.closing = true; break;
            case phase::shown:
                if (!s.closing) {
                    s.closing = true;
                    window = s.window;
                }
                break;
        }
    }
    if (window != 0) {
        if (ui::is_ui_thread()) {
            close_window(window);
        } else {
            // Should the application be going away instead, its shutdown hook ends the life.
            ui::post_to_ui([window] { close_window(window); });
        }
    }
    const auto life_ended = [&s, life] { return s.ended >= life; };
    if (ui::is_ui_thread()) {
        ui::wait_serving(
            [&] {
                std::lock_guard held(s.lock);
                return life_ended();
            },
            timeout_ms);
    } else if (ui::bound_window_stands()) {
        // A worker whose window is going does not wait: the tear-down may be waiting for it.
        std::unique_lock held(s.lock);
        s.changed.wait_for(held, std::chrono::milliseconds(timeout_ms), life_ended);
    }
}
