#pragma once

// The keyboard's lock keys (Caps Lock, Num Lock, Scroll Lock) as the keyboard's lights show
// them. On an X server they are the keyboard extension's named indicators of the core
// keyboard, read over the application's own connection; where the window system offers no
// such reading (Qt's offscreen platform, Wayland) there is none.

#include <optional>

namespace ui {

struct lock_keys {
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

// The lock keys as they stand; nullopt where they cannot be read, and off the user-interface
// thread. Each call asks the X server (a round trip per key).
std::optional<lock_keys> read_lock_keys();

}  // namespace ui
