#include "platform/ui/core/window_registry.h"

#include <unordered_map>

#include "platform/ui/core/ui_thread.h"

namespace ui {
namespace {

struct entry {
    CWnd* wnd;
    std::shared_ptr<detail::window_queue> queue;
};

struct registry {
    std::mutex lock;
    HWND next = 0x10000;
    std::unordered_map<HWND, entry> live;
};

registry& windows() {
    static registry* r = new registry;  // windows may be destroyed during static destruction
    return *r;
}

// Window objects may outlive the application (tests make one after another in a process):
// their handles die with it, so nothing reaches them through the table afterwards.
void forget_windows_with_the_application() {
    static const bool hooked = [] {
        on_ui_shutdown([] {
            registry& r = windows();
            std::lock_guard guard(r.lock);
            r.live.clear();
        });
        return true;
    }();
    (void)hooked;
    detail::watch_application();
}

}  // namespace

namespace detail {

HWND register_window(CWnd* wnd) {
    forget_windows_with_the_application();
    registry& r = windows();
    std::lock_guard guard(r.lock);
    const HWND h = r.next++;
    r.live.emplace(h, entry{wnd, std::make_shared<window_queue>()});
    return h;
}

void unregister_window(HWND hwnd) {
    registry& r = windows();
    std::lock_guard guard(r.lock);
    r.live.erase(hwnd);
}

void rebind_window(HWND hwnd, CWnd* wnd) {
    registry& r = windows();
    std::lock_guard guard(r.lock);
    const auto it = r.live.find(hwnd);
    if (it != r.live.end()) {
        it->second.wnd = wnd;
    }
}

CWnd* window_from_handle(HWND hwnd) {
    registry& r = windows();
    std::lock_guard guard(r.lock);
    const auto it = r.live.find(hwnd);
    return it == r.live.end() ? nullptr : it->second.wnd;
}

std::shared_ptr<window_queue> queue_of(HWND hwnd) {
    registry& r = windows();
    std::lock_guard guard(r.lock);
    const auto it = r.live.find(hwnd);
    return it == r.live.end() ? nullptr : it->second.queue;
}

}  // namespace detail

BOOL IsWindow(HWND hwnd) {
    registry& r = windows();
    std::lock_guard guard(r.lock);
    return r.live.count(hwnd) != 0 ? TRUE : FALSE;
}

}  // namespace ui
