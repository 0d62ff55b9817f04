#pragma once

// The caret: the blinking bar that marks where typed text goes. As on the system the client
// was written for there is one caret, owned by one window at a time: creating a caret ends
// the one before, and a caret ends with its window.
//
// A new caret is hidden; ShowCaret and HideCaret nest (a caret hidden twice needs two
// ShowCaret calls). While shown it blinks at the desktop's cursor flash rate, and it is drawn
// solid at every move and every ShowCaret, so it is seen at once where it lands. A flash time
// of 0 or less keeps it on without blinking.
//
// User-interface thread only; from any other thread every call fails.

#include "platform/ui/core/win_types.h"

namespace ui {

// A solid black caret of nWidth x nHeight pixels in hWnd, at (0, 0) and hidden. A width of 0
// takes the system's caret width (1 pixel).
BOOL CreateCaret(HWND hWnd, int nWidth, int nHeight);
// Ends the caret, whichever window owns it.
BOOL DestroyCaret();
// hWnd must own the caret (0 stands for whichever window does).
BOOL ShowCaret(HWND hWnd);
BOOL HideCaret(HWND hWnd);
// Client coordinates of the owner; the caret's top-left corner.
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(POINT* lpPoint);
// Half a blink period in milliseconds; 0 when the caret does not blink.
UINT GetCaretBlinkTime();

}  // namespace ui
