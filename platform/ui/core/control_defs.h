/*
 * Declares the Windows-style message numbers, notification codes, style bits, owner-draw records
 * and scroll records the standard controls share with their parents, plus message-map macros for
 * control notifications. Style values are either single bits tested with a mask or kinds compared
 * after masking with a type mask. Notification codes from newer controls are negative numbers
 * stored as UINT.
 */
#pragma once

// Messages, notification codes, styles and records of the standard controls: buttons,
// statics, edits, combo and list boxes, scroll bars, spin buttons, progress bars, date
// pickers and tooltips.

#include "platform/ui/core/message_map.h"
#include "platform/ui/core/win_messages.h"
#include "platform/ui/core/win_types.h"

namespace ui {

// Only declared here; records hold a pointer to it.
class dc_device;

using DWORD_PTR = std::uintptr_t;

// Messages between controls and their parent.
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_MEASUREITEM = 0x002C;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
// WINDOWPOS flags.
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_NOOWNERZORDER = 0x0200;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_CTLCOLOREDIT = 0x0133;
inline constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
inline constexpr UINT WM_CTLCOLORBTN = 0x0135;
inline constexpr UINT WM_CTLCOLORDLG = 0x0136;
inline constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138;

// OnCtlColor kinds (WM_CTLCOLORxxx - WM_CTLCOLORMSGBOX).
inline constexpr UINT CTLCOLOR_EDIT = 1;
inline constexpr UINT CTLCOLOR_LISTBOX = 2;
inline constexpr UINT CTLCOLOR_BTN = 3;
inline constexpr UINT CTLCOLOR_DLG = 4;
inline constexpr UINT CTLCOLOR_SCROLLBAR = 5;
inline constexpr UINT CTLCOLOR_STATIC = 6;

// Buttons.
inline constexpr DWORD BS_PUSHBUTTON = 0x0000u;
inline constexpr DWORD BS_CHECKBOX = 0x0002u;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x0003u;
inline constexpr DWORD BS_RADIOBUTTON = 0x0004u;
inline constexpr DWORD BS_3STATE = 0x0005u;
inline constexpr DWORD BS_AUTO3STATE = 0x0006u;
inline constexpr DWORD BS_GROUPBOX = 0x0007u;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x0009u;
// Kinds share bits (0x000B & BS_CHECKBOX is nonzero), so a kind is checked by comparing the masked
// style, not by testing a bit.
inline constexpr DWORD BS_OWNERDRAW = 0x000Bu;
// Example: BS_AUTORADIOBUTTON | WS_GROUP is 0x00020009, and masking with BS_TYPEMASK leaves 0x9.
inline constexpr DWORD BS_TYPEMASK = 0x000Fu;
inline constexpr DWORD WS_GROUP = 0x00020000u;
inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;
inline constexpr int BST_INDETERMINATE = 2;
// Bit flags combined with a check value: BST_CHECKED | BST_PUSHED is 5.
inline constexpr UINT BST_PUSHED = 0x0004;
inline constexpr UINT BST_FOCUS = 0x0008;

// Statics.
inline constexpr DWORD SS_LEFT = 0x0000u;
inline constexpr DWORD SS_CENTER = 0x0001u;
inline constexpr DWORD SS_RIGHT = 0x0002u;
inline constexpr DWORD SS_ETCHEDHORZ = 0x0010u;
// SS_ETCHEDHORZ lies inside the mask, so it is a kind; SS_CENTER | SS_NOTIFY (0x101) masks to 0x1.
inline constexpr DWORD SS_TYPEMASK = 0x001Fu;
inline constexpr DWORD SS_NOPREFIX = 0x0080u;  // "&" is shown, not a mnemonic mark
inline constexpr DWORD SS_NOTIFY = 0x0100u;
inline constexpr DWORD SS_CENTERIMAGE = 0x0200u;
inline constexpr UINT STN_CLICKED = 0;
inline constexpr UINT STN_DBLCLK = 1;

// Edits.
inline constexpr DWORD ES_LEFT = 0x0000u;
inline constexpr DWORD ES_CENTER = 0x0001u;
inline constexpr DWORD ES_RIGHT = 0x0002u;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080u;
inline constexpr UINT EN_SETFOCUS = 0x0100;
inline constexpr UINT EN_KILLFOCUS = 0x0200;

// Combo boxes.
inline constexpr DWORD CBS_DROPDOWN = 0x0002u;
// Testing the CBS_DROPDOWN bit is also true for a drop-down list, since 0x3 & 0x2 is 0x2.
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003u;
inline constexpr DWORD CBS_OWNERDRAWFIXED = 0x0010u;
inline constexpr DWORD CBS_AUTOHSCROLL = 0x0040u;
inline constexpr DWORD CBS_SORT = 0x0100u;
inline constexpr DWORD CBS_HASSTRINGS = 0x0200u;
inline constexpr UINT CBN_SELCHANGE = 1;
inline constexpr UINT CBN_DROPDOWN = 7;
inline constexpr UINT CBN_CLOSEUP = 8;
inline constexpr int CB_ERR = -1;

// List boxes.
inline constexpr DWORD LBS_NOTIFY = 0x0001u;
inline constexpr DWORD LBS_SORT = 0x0002u;
inline constexpr UINT LBN_SELCHANGE = 1;
inline constexpr UINT LBN_DBLCLK = 2;
inline constexpr int LB_ERR = -1;

// Owner draw: control kinds, actions and item states.
inline constexpr UINT ODT_LISTBOX = 2;
inline constexpr UINT ODT_COMBOBOX = 3;
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODT_LISTVIEW = 102;
inline constexpr UINT ODA_DRAWENTIRE = 0x0001;
inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_DISABLED = 0x0004;
inline constexpr UINT ODS_FOCUS = 0x0010;
inline constexpr UINT ODS_COMBOBOXEDIT = 0x1000;

// What a control gives its owner to draw with: the device context is valid during the call.
struct DRAWITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    // Compare with static_cast<UINT>(-1).
    UINT itemID = 0;  // -1 as unsigned: no item (an empty list or field)
    UINT itemAction = ODA_DRAWENTIRE;
    UINT itemState = 0;
    HWND hwndItem = 0;
    dc_device* hDC = nullptr;
    RECT rcItem;
    UINT_PTR itemData = 0;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

// The owner answers itemHeight (itemID -1: a combo box's selection field).
struct MEASUREITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemWidth = 0;
    UINT itemHeight = 0;
    UINT_PTR itemData = 0;
};
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT*;

// Scroll bars: WM_HSCROLL / WM_VSCROLL codes (low word of wParam; the high word is the
// position for SB_THUMBTRACK and SB_THUMBPOSITION; lParam the scroll bar's handle).
inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr DWORD SBS_HORZ = 0x0000u;
inline constexpr DWORD SBS_VERT = 0x0001u;
inline constexpr DWORD SBS_BOTTOMALIGN = 0x0004u;
inline constexpr UINT SB_LINEUP = 0;
// Vertical and horizontal names share each value, so one handler can read codes from either bar.
inline constexpr UINT SB_LINELEFT = 0;
inline constexpr UINT SB_LINEDOWN = 1;
inline constexpr UINT SB_LINERIGHT = 1;
inline constexpr UINT SB_PAGEUP = 2;
inline constexpr UINT SB_PAGELEFT = 2;
inline constexpr UINT SB_PAGEDOWN = 3;
inline constexpr UINT SB_PAGERIGHT = 3;
inline constexpr UINT SB_THUMBPOSITION = 4;
// Example: wParam 0x00280005 is SB_THUMBTRACK at position 40; the word holds only 16 bits, so
// larger positions need nTrackPos.
inline constexpr UINT SB_THUMBTRACK = 5;
inline constexpr UINT SB_TOP = 6;
inline constexpr UINT SB_LEFT = 6;
inline constexpr UINT SB_BOTTOM = 7;
inline constexpr UINT SB_RIGHT = 7;
inline constexpr UINT SB_ENDSCROLL = 8;
inline constexpr UINT SIF_RANGE = 0x0001;
inline constexpr UINT SIF_PAGE = 0x0002;
inline constexpr UINT SIF_POS = 0x0004;
inline constexpr UINT SIF_TRACKPOS = 0x0010;
// 0x0017.
inline constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

struct SCROLLINFO {
    // Set by default, so a record built here already carries its size.
    UINT cbSize = sizeof(SCROLLINFO);
    UINT fMask = 0;
    int nMin = 0;
    int nMax = 0;
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};

// Spin buttons (up-down controls).
inline constexpr DWORD UDS_WRAP = 0x0001u;
inline constexpr DWORD UDS_SETBUDDYINT = 0x0002u;
inline constexpr DWORD UDS_ALIGNRIGHT = 0x0004u;
inline constexpr DWORD UDS_ARROWKEYS = 0x0020u;
inline constexpr DWORD UDS_HORZ = 0x0040u;
// Compare with the code field of NMHDR, which is unsigned.
inline constexpr UINT UDN_DELTAPOS = static_cast<UINT>(-722);

// Starts with NMHDR, so a pointer to the header can be cast to the whole record.
struct NMUPDOWN {
    NMHDR hdr;
    int iPos = 0;
    int iDelta = 0;
};

// Date pickers.
inline constexpr DWORD DTS_SHORTDATEFORMAT = 0x0000u;
inline constexpr DWORD DTS_SHORTDATECENTURYFORMAT = 0x000Cu;
inline constexpr DWORD DTS_RIGHTALIGN = 0x0020u;
inline constexpr UINT DTN_DATETIMECHANGE = static_cast<UINT>(-759);
inline constexpr UINT DTN_CLOSEUP = static_cast<UINT>(-753);
inline constexpr DWORD GDT_VALID = 0;
// Every bit set.
inline constexpr DWORD GDT_ERROR = static_cast<DWORD>(-1);

// Tooltips.
inline constexpr DWORD TTS_ALWAYSTIP = 0x01u;
inline constexpr DWORD TTS_NOPREFIX = 0x02u;
inline constexpr DWORD TTS_BALLOON = 0x40u;

}  // namespace ui

// Each entry ends with a comma so it can stand in a message-map list; ThisClass must name the
// class in scope where the macro is used.
#define ON_EN_KILLFOCUS(id, fn) ::ui::map::control<ThisClass>(::ui::EN_KILLFOCUS, id, fn),
#define ON_EN_SETFOCUS(id, fn) ::ui::map::control<ThisClass>(::ui::EN_SETFOCUS, id, fn),
#define ON_STN_CLICKED(id, fn) ::ui::map::control<ThisClass>(::ui::STN_CLICKED, id, fn),
#define ON_CBN_SELCHANGE(id, fn) ::ui::map::control<ThisClass>(::ui::CBN_SELCHANGE, id, fn),
#define ON_CBN_DROPDOWN(id, fn) ::ui::map::control<ThisClass>(::ui::CBN_DROPDOWN, id, fn),
#define ON_CBN_CLOSEUP(id, fn) ::ui::map::control<ThisClass>(::ui::CBN_CLOSEUP, id, fn),
#define ON_LBN_SELCHANGE(id, fn) ::ui::map::control<ThisClass>(::ui::LBN_SELCHANGE, id, fn),
#define ON_LBN_DBLCLK(id, fn) ::ui::map::control<ThisClass>(::ui::LBN_DBLCLK, id, fn),
