#pragma once

// WM_ACTIVATEAPP: when the program becomes active or inactive (the user switches to it or to
// another program), every top-level window of the program gets WM_ACTIVATEAPP sent, wParam
// TRUE when the program is becoming active and FALSE when it is becoming inactive.

#include "platform/ui/core/win_types.h"

namespace ui {

// Sends WM_ACTIVATEAPP to every top-level window, as a change of the desktop's activation
// does. The layer calls it when the desktop reports one; tests call it to stand in for the
// user switching programs. User-interface thread.
void SendActivateApp(BOOL bActive);

namespace detail {
// Follows the desktop's activation of the running application object from now on (once per
// application object). The layer calls it whenever it makes a top-level window.
void watch_app_activation();
}  // namespace detail

}  // namespace ui
