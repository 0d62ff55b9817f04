#pragma once

// Messages the login worker posts to the login dialog.

#include "platform/ui/win_messages.h"

// The server demands a password change; wParam: the kind (1 login, 2 communication, 3 both,
// 0 a change text the client does not know).
inline constexpr ui::UINT WM_FORCE_PASSWORD_CHANGE = ui::WM_USER + 10;
// The login succeeded: the dialog ends with IDOK.
inline constexpr ui::UINT WM_WORKER_DONE = ui::WM_USER + 11;
