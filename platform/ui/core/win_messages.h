/*
 * Constants that window code compares and combines: message numbers, notification codes, dialog
 * results, part ids, style and flag bits, ShowWindow and WM_SIZE kinds, and virtual-key codes. The
 * flag groups are bit masks to combine with | and test with &, while the command and kind groups
 * are plain values to compare with ==. Bit values repeat across groups, so a value's meaning
 * depends on the word or parameter it sits in.
 */
#pragma once

// Message numbers, notification codes, key codes, styles and results used by window code.

#include "platform/ui/core/win_types.h"

namespace ui {

// Messages.
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETREDRAW = 0x000B;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SETTINGCHANGE = 0x001A;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr UINT WM_CANCELMODE = 0x001F;
inline constexpr UINT WM_GETMINMAXINFO = 0x0024;
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_CONTEXTMENU = 0x007B;
inline constexpr UINT WM_STYLECHANGED = 0x007D;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_MOUSELEAVE = 0x02A3;
// Kept above every message named here (the highest, WM_MOUSELEAVE, is 0x02A3), so WM_USER + n,
// 0x0401 for n = 1, meets none of them.
inline constexpr UINT WM_USER = 0x0400;

// Notification codes of the controls built here.
inline constexpr UINT BN_CLICKED = 0;
inline constexpr UINT EN_CHANGE = 0x0300;

// Dialog results and standard command ids.
inline constexpr int IDOK = 1;
// DoModal answers -1 when WM_QUIT ends its loop (win_app.h), a value none of these results takes.
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Ids of a frame window's parts: the first pane (the client window or a splitter) and the
// status bar.
inline constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;
inline constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;

// Window styles.
inline constexpr DWORD WS_POPUP = 0x80000000u;
inline constexpr DWORD WS_CHILD = 0x40000000u;
inline constexpr DWORD WS_VISIBLE = 0x10000000u;
inline constexpr DWORD WS_DISABLED = 0x08000000u;
inline constexpr DWORD WS_CAPTION = 0x00C00000u;
inline constexpr DWORD WS_BORDER = 0x00800000u;
inline constexpr DWORD WS_SYSMENU = 0x00080000u;
inline constexpr DWORD WS_THICKFRAME = 0x00040000u;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000u;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000u;
// Combined from the five bits before it: 0x00C00000 | 0x00080000 | 0x00040000 | 0x00020000 |
// 0x00010000 = 0x00CF0000.
inline constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
// Same bit as WS_MAXIMIZEBOX, so a test of this bit alone cannot tell the two apart, and
// WS_OVERLAPPEDWINDOW carries it too.
inline constexpr DWORD WS_TABSTOP = 0x00010000u;
// Extended styles reuse the values of plain ones (this equals WS_SYSMENU), so they belong in a
// separate style word.
inline constexpr DWORD WS_EX_LAYERED = 0x00080000u;
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080u;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008u;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x00000001u;
inline constexpr DWORD ES_PASSWORD = 0x00000020u;
inline constexpr DWORD ES_READONLY = 0x00000800u;
inline constexpr DWORD ES_NUMBER = 0x00002000u;
// Control bits overlap as well: DS_CENTER equals ES_READONLY, so which one a set bit means depends
// on the kind of window it styles.
inline constexpr DWORD DS_CENTER = 0x00000800u;

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
// Plain command values, not bits: SW_SHOWMAXIMIZED (3) is also SW_SHOWNORMAL | SW_SHOWMINIMIZED,
// so compare them with ==.
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

// WM_SIZE kinds.
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;

// WM_SYSCOMMAND codes (the low four bits carry the hit-test area and are ignored).
inline constexpr WPARAM SC_MINIMIZE = 0xF020;
// Mask with 0xFFF0 before comparing: SC_MOVE | HTCAPTION is 0xF012, which masks back to SC_MOVE's
// 0xF010.
inline constexpr WPARAM SC_MOVE = 0xF010;
inline constexpr WPARAM SC_CLOSE = 0xF060;
inline constexpr WPARAM HTCAPTION = 2;

// Mouse-message key states.
inline constexpr WPARAM MK_LBUTTON = 0x0001;
// Bits that combine in one WPARAM: the left button held with Shift is MK_LBUTTON | MK_SHIFT =
// 0x0005.
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;

// TrackMouseEvent flags.
inline constexpr DWORD TME_LEAVE = 0x00000002u;
// The high bit, so it joins any other flag: TME_LEAVE | TME_CANCEL = 0x80000002.
inline constexpr DWORD TME_CANCEL = 0x80000000u;

// WM_GETDLGCODE answers.
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
// An answer may combine bits: arrows and characters together are DLGC_WANTARROWS | DLGC_WANTCHARS
// = 0x0081.
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;

// Layered-window attributes.
inline constexpr DWORD LWA_COLORKEY = 0x00000001u;
inline constexpr DWORD LWA_ALPHA = 0x00000002u;

// RedrawWindow flags.
inline constexpr UINT RDW_INVALIDATE = 0x0001;
inline constexpr UINT RDW_ERASE = 0x0004;
inline constexpr UINT RDW_UPDATENOW = 0x0100;

// Virtual-key codes.
inline constexpr UINT VK_BACK = 0x08;
inline constexpr UINT VK_TAB = 0x09;
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_SHIFT = 0x10;
inline constexpr UINT VK_CONTROL = 0x11;
inline constexpr UINT VK_MENU = 0x12;
inline constexpr UINT VK_CAPITAL = 0x14;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_SPACE = 0x20;
inline constexpr UINT VK_PRIOR = 0x21;
inline constexpr UINT VK_NEXT = 0x22;
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
// The arrow keys run in order left, up, right, down from 0x25, so VK_LEFT + 3 is VK_DOWN.
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_INSERT = 0x2D;
inline constexpr UINT VK_DELETE = 0x2E;
inline constexpr UINT VK_F1 = 0x70;
// Function keys are consecutive from VK_F1: F4 is 0x70 + 3 and F12 is 0x70 + 11 = 0x7B.
inline constexpr UINT VK_F4 = 0x73;
inline constexpr UINT VK_F12 = 0x7B;
inline constexpr UINT VK_DECIMAL = 0x6E;

}  // namespace ui
