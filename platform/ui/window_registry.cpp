/*
 * Hands out window handles and maps each to its window object in one process-wide table;
 * registering, removing, rebinding and every lookup all take the table's mutex.
 */
#include "platform/ui/window_registry.h"

#include <mutex>
#include <unordered_map>

namespace ui {
namespace {

struct registry {
    std::mutex lock;
    HWND next = 0x10000;
    std::unordered_map<HWND, CWnd*> live;
};

registry& windows() {
    static registry* r = new registry;  // windows may be destroyed during static destruction
    return *r;
}

}  // namespace

namespace detail {

HWND register_window(CWnd* wnd) {
    registry& r = windows();
    std::lock_guard guard(r.lock);
    // Handles only count up from 0x10000, so a destroyed window's handle is not given to the next
    // window that registers.
    const HWND h = r.next++;
    r.live.emplace(h, wnd);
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
    // An unknown handle is left alone rather than added to the table.
    if (it != r.live.end()) {
        it->second = wnd;
    }
}

CWnd* window_from_handle(HWND hwnd) {
    registry& r = windows();
    std::lock_guard guard(r.lock);
    const auto it = r.live.find(hwnd);
    return it == r.live.end() ? nullptr : it->second;
}

}  // namespace detail

BOOL IsWindow(HWND hwnd) {
    registry& r = windows();
    std::lock_guard guard(r.lock);
    return r.live.count(hwnd) != 0 ? TRUE : FALSE;
}

}  // namespace ui
