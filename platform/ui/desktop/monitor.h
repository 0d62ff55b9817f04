#pragma once

// Monitors: the screens of the desktop, and which one a window is on.

#include <cstdint>

#include "platform/ui/core/win_types.h"

namespace ui {

using HMONITOR = std::uintptr_t;

inline constexpr DWORD MONITOR_DEFAULTTONULL = 0x00000000u;
inline constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 0x00000001u;
inline constexpr DWORD MONITOR_DEFAULTTONEAREST = 0x00000002u;

struct MONITORINFO {
    DWORD cbSize = sizeof(MONITORINFO);
    RECT rcMonitor;  // the whole screen, in desktop coordinates
    RECT rcWork;     // less what the desktop keeps for its panels
    DWORD dwFlags = 0;
};
inline constexpr DWORD MONITORINFOF_PRIMARY = 0x00000001u;

// The monitor the window is on (the one it overlaps most). A window on none gives the nearest
// or the primary one, as dwFlags asks, or 0 with MONITOR_DEFAULTTONULL; a dead handle gives 0.
// Any thread.
HMONITOR MonitorFromWindow(HWND hwnd, DWORD dwFlags);
// FALSE for a monitor that is no longer there.
BOOL GetMonitorInfo(HMONITOR hMonitor, MONITORINFO* lpmi);

}  // namespace ui
