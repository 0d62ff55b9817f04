#pragma once

// Window messages of the main window, the login and the settings dialogs.

#include "platform/ui/core/win_messages.h"

// To the main frame. The quote connection's state (lParam 1 up, 0 down).
inline constexpr ui::UINT WM_QUOTE_NET_STATE = ui::WM_USER + 5;
// To the main frame. The trade server's state, as the notice poll found it (lParam 1 / 0).
inline constexpr ui::UINT WM_TRADE_NET_STATE = ui::WM_USER + 6;
// To the main frame. Log out and start the client again for a new login.
inline constexpr ui::UINT WM_RELOGIN = ui::WM_USER + 7;
// To the main frame. wParam: a heap std::string, the server's session-ending text; the frame
// frees it.
inline constexpr ui::UINT WM_SESSION_ERROR = ui::WM_USER + 8;
// To the main frame from the notice poll: the positions were closed by force. wParam: a heap
// std::string, the closing notice's time; the frame frees it.
inline constexpr ui::UINT WM_CLOSING_NOTICE = ui::WM_USER + 9;
// To the login dialog: the server demands a password change; wParam: the kind (1 login,
// 2 communication, 3 both, 0 a change text the client does not know).
inline constexpr ui::UINT WM_FORCE_PASSWORD_CHANGE = ui::WM_USER + 10;
// A dialog's worker has finished its work: the dialog ends with IDOK.
inline constexpr ui::UINT WM_WORKER_DONE = ui::WM_USER + 11;

// To the bottom view: select the tab whose caption is the text. wParam is a std::string the
// sender allocated; the message owns it (post_select_bottom_tab).
inline constexpr ui::UINT WM_SELECT_BOTTOM_TAB = ui::WM_USER + 12;
// To the bottom view: the renminbi account's figures were recomputed. No parameters.
inline constexpr ui::UINT WM_ACCOUNT_RECOMPUTED = ui::WM_USER + 17;
