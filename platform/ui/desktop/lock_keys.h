#pragma once

// The keyboard's lock keys (Caps Lock, Num Lock, Scroll Lock) as the keyboard's lights show
// them. On an X server they are the keyboard extension's named indicators of the core
// keyboard, read over the application's own connection; where the window system offers no
// such reading (Qt's offscreen platform, Wayland) there is none.

#include <functional>
#include <optional>

class QObject;

namespace ui {

struct lock_keys {
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

// The lock keys as they stand; nullopt where they cannot be read, and off the user-interface
// thread. Each call asks the X server (a round trip per key).
std::optional<lock_keys> read_lock_keys();

// Calls `changed` on the user-interface thread each time the X server reports that a light of
// the keyboard went on or off, until `context` is destroyed. The lights change with key presses
// in any application, so they are watched rather than read while the application rests: it
// asks the server nothing until they change. Nothing is watched where they cannot be read.
// User-interface thread only.
void watch_lock_keys(QObject& context, std::function<void()> changed);

}  // namespace ui
