#pragma once

// Window messages of the main window, the login and the settings dialogs.

#include "platform/ui/win_messages.h"

// A dialog's worker has finished its work: the dialog ends with IDOK.
inline constexpr ui::UINT WM_WORKER_DONE = ui::WM_USER + 11;
