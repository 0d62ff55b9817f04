#pragma once

// Mouse cursors: the system's shapes by id. The cursor a window shows is the one set while
// it handled the mouse's last message (SetCursor from a WM_MOUSEMOVE handler); it stays
// until the window sets another.

#include "platform/ui/core/win_types.h"

namespace ui {

struct cursor_shape;
using HCURSOR = const cursor_shape*;

inline constexpr int IDC_ARROW = 32512;
inline constexpr int IDC_IBEAM = 32513;
inline constexpr int IDC_WAIT = 32514;
inline constexpr int IDC_HAND = 32649;

// The system cursor `id` (hInstance null); null for an id it does not know.
HCURSOR LoadCursor(const void* hInstance, int id);

// Shows `cursor` over the window whose message is being handled (outside a handler, the
// window under the mouse); null hides it. Returns the cursor set before. Any thread.
HCURSOR SetCursor(HCURSOR cursor);
// The cursor SetCursor set last; the arrow before any call.
HCURSOR GetCursor();

// The id LoadCursor gave `cursor`; 0 for null.
int cursor_id(HCURSOR cursor);

// Shows the hourglass while it lives, unless given back earlier by Restore; the cursor shown
// before then comes back. Any thread.
class CWaitCursor {
public:
    CWaitCursor() : m_before(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
    ~CWaitCursor() { Restore(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore() {
        if (!m_restored) {
            m_restored = true;
            SetCursor(m_before);
        }
    }

private:
    HCURSOR m_before;
    bool m_restored = false;
};

}  // namespace ui
