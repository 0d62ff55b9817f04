#pragma once

// The main frame's resources: its title and status-bar texts in the string table, and menu 128.

#include "platform/ui/core/win_messages.h"
#include "platform/ui/views/frame_wnd.h"

// An overlapped window with the application's title, to which the active child's title is
// added (it has none).
inline constexpr ui::DWORD MAIN_FRAME_STYLE = ui::WS_OVERLAPPEDWINDOW | ui::FWS_ADDTOTITLE;

// Registers them; later calls do nothing. Any thread.
void register_main_frame_resources();
