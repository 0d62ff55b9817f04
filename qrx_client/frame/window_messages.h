#pragma once

// Window messages of the main window, the login and the settings dialogs.

#include "platform/ui/win_messages.h"

// A dialog's worker has finished its work: the dialog ends with IDOK.
inline constexpr ui::UINT WM_WORKER_DONE = ui::WM_USER + 11;

// To the bottom view: select the tab whose caption is the text. wParam is a std::string the
// sender allocated; the message owns it (post_select_bottom_tab).
inline constexpr ui::UINT WM_SELECT_BOTTOM_TAB = ui::WM_USER + 12;
// To the bottom view: the renminbi account's figures were recomputed. No parameters.
inline constexpr ui::UINT WM_ACCOUNT_RECOMPUTED = ui::WM_USER + 17;
