#pragma once

// CXBalloonMsg: a balloon tip with an icon, a title and a text, pointing at a control. One
// balloon shows at a time: a new one replaces the one showing.
//
// A balloon closes after its lifetime, at the next key press other than Shift, Ctrl or Alt, at
// the next mouse-button press or wheel turn anywhere in the program, with its close button,
// and with its owner window. The input that closes it still goes where it was going.

#include <string>

#include "platform/ui/core/win_types.h"

namespace ui {

inline constexpr UINT TTI_NONE = 0;
inline constexpr UINT TTI_INFO = 1;
inline constexpr UINT TTI_WARNING = 2;
inline constexpr UINT TTI_ERROR = 3;

class CXBalloonMsg {
public:
    // Shows `message` under `title` (both GBK, shown as plain text) with the icon nIcon, the
    // tip at the middle of the lower edge of pRect (client coordinates of hCtrl; its whole
    // client area when null), above the owner window hParent. nTimeOutSeconds 0: no lifetime.
    // FALSE, showing nothing, when hCtrl is no window. From any thread.
    static BOOL Show(const std::string& title, const std::string& message, HWND hCtrl, HWND hParent,
                     UINT nIcon = TTI_INFO, UINT nTimeOutSeconds = 0, const RECT* pRect = nullptr,
                     BOOL bCloseButton = FALSE);
};

}  // namespace ui
