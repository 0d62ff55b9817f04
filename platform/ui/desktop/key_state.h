#pragma once

// The state of the modifier keys as the user-interface thread's input stands: while a key or
// mouse message is handled, the state at the moment that input happened.

#include <cstdint>

#include "platform/ui/core/win_types.h"

namespace ui {

using SHORT = std::int16_t;

// VK_SHIFT, VK_CONTROL and VK_MENU: the high bit is set (the value is negative) while the key
// is down. Other keys, and any call off the user-interface thread, give 0.
SHORT GetKeyState(int nVirtKey);

}  // namespace ui
