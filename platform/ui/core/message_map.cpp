/*
 * Walks a class's message map chain to find the handler entry for a message, and supplies the
 * parameter decoders that the map templates share.
 */
#include "platform/ui/core/message_map.h"

#include "platform/ui/core/wnd.h"

namespace ui {

const msg_entry* find_entry(const message_map* map, UINT message, UINT code, UINT id,
                            bool reflected) {
    // Only commands and notifications also match on code and id; reflected entries skip the id,
    // because the control itself handles its own notification.
    const bool command = message == WM_COMMAND || message == WM_NOTIFY;
    // The derived map is searched before its base, and within one map the earliest matching entry
    // wins.
    for (; map != nullptr; map = map->base) {
        for (const msg_entry& e : map->entries) {
            if (e.message != message || e.reflected != reflected) {
                continue;
            }
            if (!command || (e.code == code && (reflected || e.id == id))) {
                return &e;
            }
        }
    }
    return nullptr;
}

namespace map {

CWnd* window_from_wparam(WPARAM w) { return CWnd::FromHandle(static_cast<HWND>(w)); }

// GET_X_LPARAM and GET_Y_LPARAM keep the coordinates signed, so a point left of or above the
// window stays negative.
CPoint point_from_lparam(LPARAM l) { return {GET_X_LPARAM(l), GET_Y_LPARAM(l)}; }

}  // namespace map
}  // namespace ui
